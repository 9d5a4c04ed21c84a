#pragma once

#include "core/support/Signal.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ovrik {

class SettingsCard;

class GradientSwitch;
class InlineShortcutEditor;
class SettingsStore;
class UnavailableShortcuts;

// How the search switcher behaves: on or off, its chord, where it opens, how its list is
// ordered, matched and limited, and which applications it leaves out. Every control stores its
// change at once.
class SearchSwitchSettingsView : public CardPaneView {
public:
    explicit SearchSwitchSettingsView(const PaneContext& context, QWidget* parent = nullptr);
    ~SearchSwitchSettingsView() override;

    GradientSwitch* enabledSwitch() const { return enabled_; }
    InlineShortcutEditor* recorder() const { return recorder_; }
    QComboBox* placementPicker() const { return placement_; }
    QComboBox* orderPicker() const { return order_; }
    QComboBox* matchPicker() const { return match_; }
    QLabel* limitLabel() const { return limit_; }
    QToolButton* limitUp() const { return up_; }
    QToolButton* limitDown() const { return down_; }
    // The excluded applications' names as listed, or the empty text when there are none.
    QStringList excludedRows() const;
    // Removes the excluded application of the row at `index`, as its button does.
    void clickRemove(int index);
    QPushButton* excludeButton() const { return exclude_; }
    // Whether the note that another program holds the chord is shown.
    bool showsUnavailableNote() const;
    DesktopEntryPicker* entryPicker() const { return entryPicker_; }

private:
    void refresh();
    void rebuildExcluded();

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<platform::InstalledApplications> installed_;
    std::shared_ptr<platform::Workspace> workspace_;
    AppIconProvider& icons_;
    GradientSwitch* enabled_;
    InlineShortcutEditor* recorder_;
    QComboBox* placement_;
    QComboBox* order_;
    QComboBox* match_;
    QLabel* limit_;
    QToolButton* up_;
    QToolButton* down_;
    QWidget* unavailable_;
    SettingsCard* switching_ = nullptr;
    QWidget* excluded_;
    QVBoxLayout* excludedLayout_;
    QPushButton* exclude_;
    // Guarded: it may close (and go) on its own, or go with this view.
    QPointer<DesktopEntryPicker> entryPicker_;
    std::vector<std::string> shownExcluded_;
    bool refreshing_ = false;
    Connection configConnection_;
    Connection unavailableConnection_;
    std::shared_ptr<UnavailableShortcuts> unavailableShortcuts_;
};

} // namespace ovrik
