/*
 * Declares the General settings pane. It owns a presenter built from the pane context's services
 * and shares the settings store and the backup dialogs. It exposes each switch, button, row and
 * card through const getters, so callers can reach single controls. State reaches the widgets only
 * through the private refresh.
 */
#pragma once

#include "core/settings/GeneralPresenter.h"
#include "ui/settings/BackupFileDialogs.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <memory>

class QLabel;

namespace ovrik {

class GradientButton;
class GradientSwitch;
class PaneSymbol;
class SettingsCard;

// The General pane: the configuration file's hot reload and launch at login, the update check,
// anonymous diagnostics and the settings backup. Every switch saves at once through the
// settings store; the login item is read again when the pane appears and whenever the program
// becomes active, and the option follows it.
class GeneralSettingsView : public CardPaneView {
public:
    // When no dialogs object is passed, the default one comes from makeBackupFileDialogs.
    explicit GeneralSettingsView(const PaneContext& context,
                                 std::shared_ptr<BackupFileDialogs> dialogs = makeBackupFileDialogs(),
                                 QWidget* parent = nullptr);
    ~GeneralSettingsView() override;

    // Returns a reference into the shared presenter; it stays valid while the view holds it.
    GeneralPresenter& presenter() const { return *presenter_; }

    GradientSwitch* hotReloadSwitch() const { return hotReload_; }
    GradientSwitch* launchAtLoginSwitch() const { return launchAtLogin_; }
    GradientSwitch* checkForUpdatesSwitch() const { return checkForUpdates_; }
    GradientSwitch* analyticsSwitch() const { return analytics_; }
    QWidget* approvalRow() const { return approvalRow_; }
    GradientButton* turnOnButton() const { return turnOn_; }
    QLabel* versionLabel() const { return version_; }
    QWidget* badge() const { return badge_; }
    QLabel* badgeText() const { return badgeText_; }
    GradientButton* checkButton() const { return check_; }
    QWidget* releaseRow() const { return releaseRow_; }
    GradientButton* viewReleaseButton() const { return viewRelease_; }
    GradientButton* copyButton() const { return copy_; }
    GradientButton* exportButton() const { return export_; }
    GradientButton* importButton() const { return import_; }
    SettingsCard* configurationCard() const { return configuration_; }
    SettingsCard* updatesCard() const { return updates_; }
    SettingsCard* backupCard() const { return backup_; }

protected:
    // Reconciles the login item each time the pane becomes visible.
    void showEvent(QShowEvent* event) override;

private:
    // Re-reads the store and the presenter and updates every state-dependent widget; it is
    // connected to the presenter's changed signal.
    void refresh();

    // The settings store from the context's services, shared with other owners; the switches'
    // bindings write to it.
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<GeneralPresenter> presenter_;
    std::shared_ptr<BackupFileDialogs> dialogs_;
    // Widget pointers stay null until the constructor builds them. The getters return them as they
    // are.
    SettingsCard* configuration_ = nullptr;
    SettingsCard* updates_ = nullptr;
    SettingsCard* backup_ = nullptr;
    GradientSwitch* hotReload_ = nullptr;
    GradientSwitch* launchAtLogin_ = nullptr;
    GradientSwitch* checkForUpdates_ = nullptr;
    GradientSwitch* analytics_ = nullptr;
    QWidget* approvalRow_ = nullptr;
    GradientButton* turnOn_ = nullptr;
    QLabel* version_ = nullptr;
    QWidget* badge_ = nullptr;
    PaneSymbol* badgeSymbol_ = nullptr;
    QLabel* badgeText_ = nullptr;
    GradientButton* check_ = nullptr;
    QWidget* releaseRow_ = nullptr;
    GradientButton* viewRelease_ = nullptr;
    GradientButton* copy_ = nullptr;
    GradientButton* export_ = nullptr;
    GradientButton* import_ = nullptr;
    // Holds the presenter's changed subscription made in the constructor.
    Connection changed_;
};

} // namespace ovrik
