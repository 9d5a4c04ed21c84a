#pragma once

#include "core/config/ApplicationConfig.h"
#include "core/support/Signal.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace ovrik {

class InlineShortcutEditor;
struct EditorContext;

// The application shortcuts: one row per binding, sorted by name, with its icon, name and
// identifier, an inline recorder, a switch, and buttons to edit it in the sheet or delete it after
// a confirmation. Every change is stored at once. Without bindings, an empty state offers the
// first one. The rows are made as they scroll into view.
class ApplicationsSettingsView : public ListPaneView {
public:
    explicit ApplicationsSettingsView(const PaneContext& context, QWidget* parent = nullptr);
    ~ApplicationsSettingsView() override;

    bool showsEmptyState() const { return emptyState_ != nullptr; }
    // The binding names in the order the rows show them (those made so far).
    QStringList rowNames() const;
    // The row of a binding, if it is shown.
    QWidget* row(const std::string& name) const;
    InlineShortcutEditor* recorder(const std::string& name) const;
    // The notes under a row (conflict, unavailable chord), top to bottom.
    QStringList notes(const std::string& name) const;
    QString footerText() const;
    // The open sheet and the pending confirmation, if any.
    AppBindingEditorView* editorSheet() const { return sheet_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }

    void openEditor(const EditorContext& context);
    void confirmDeletion(const std::string& name);

private:
    void rebuild();
    QWidget* makeRow(const std::string& name, const ApplicationConfig& app, bool last);

    const SettingsServices& services_;
    AppIconProvider& icons_;
    RequestFlag& addRequested_;
    QWidget* emptyState_ = nullptr;
    QLabel* footer_ = nullptr;
    // Guarded: they may close (and go) on their own, or go with this view.
    QPointer<AppBindingEditorView> sheet_;
    QPointer<QMessageBox> confirmation_;
    Connection configConnection_;
    Connection addConnection_;
    Connection unavailableConnection_;
};

} // namespace ovrik
