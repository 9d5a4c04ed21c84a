#pragma once

#include "core/settings/AppBindingEditor.h"
#include "core/support/Signal.h"
#include "ui/settings/DesktopEntryPicker.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ovrik {

class AppIconProvider;
class GradientSwitch;
class InlineShortcutEditor;
class SettingsStore;
struct SettingsServices;

// The sheet in which an application shortcut is added or edited. Its edits stay in the sheet
// until "Save"; "Cancel" and Escape discard them.
class AppBindingEditorView : public QDialog {
public:
    AppBindingEditorView(const SettingsServices& services, AppIconProvider& icons, EditorContext context,
                         QWidget* parent = nullptr);
    ~AppBindingEditorView() override;

    const AppBindingEditor& editor() const { return editor_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* bundleIdField() const { return bundleId_; }
    QPushButton* pickerButton() const { return picker_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    GradientSwitch* enabledSwitch() const { return enabled_; }
    InlineShortcutEditor* recorder() const { return recorder_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // The warnings shown, top to bottom.
    QStringList warningTexts() const;
    // Whether the header shows the application's icon (else the keyboard tile).
    bool showsAppIcon() const;
    // The running applications the picker offers, as its menu lists them.
    QStringList pickerItems() const;
    // Chooses the picker's item at `index`, as a click on it does.
    void choosePickerItem(int index);
    // The open "Browse…" picker, if any.
    DesktopEntryPicker* entryPicker() const { return entryPicker_; }

protected:
    // Tab follows the sheet as it is read, top to bottom and left to right.
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void refreshHeader();
    void browse();
    void chooseApp(const AppBindingEditor::RunningApp& app);

    AppBindingEditor editor_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<platform::InstalledApplications> installed_;
    AppIconProvider& icons_;
    QWidget* iconSlot_;
    QWidget* icon_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* picker_;
    QPushButton* browse_;
    QLineEdit* name_;
    QLineEdit* bundleId_;
    InlineShortcutEditor* recorder_;
    GradientSwitch* enabled_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    QPushButton* cancel_;
    QPushButton* save_;
    // Guarded: it may close (and go) on its own, or go with this view.
    QPointer<DesktopEntryPicker> entryPicker_;
    std::vector<AppBindingEditor::RunningApp> menuApps_;
    std::string shownIconFor_;
    Connection configConnection_;
};

} // namespace ovrik
