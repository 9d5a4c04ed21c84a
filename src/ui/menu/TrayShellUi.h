#pragma once

#include "core/settings/DesktopFacts.h"
#include "core/shell/OnboardingController.h"
#include "core/shell/ShellUi.h"
#include "platform/TrayPresence.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

class StatusMenu;

// The application delegate's windowing layer on a Linux desktop: the tray icon with its menu and
// the onboarding window.
class TrayShellUi : public ShellUi {
public:
    // `version` is shown in the menu header; `tray` tells whether a tray takes the icon.
    explicit TrayShellUi(QString version, std::shared_ptr<platform::TrayPresence> tray = nullptr);
    ~TrayShellUi() override;

    void createStatusItem(StatusMenuActions actions) override;
    void updateStatusItem(const MenuRenderState& state) override;

    void wireOnboarding(OnboardingCallbacks callbacks) override;
    void showOnboarding() override;
    void closeOnboarding() override;
    bool isOnboardingVisible() const override;
    bool onboardingAccessibilityGranted() const override;
    void setOnboardingAccessibilityGranted(bool granted) override;
    void tellUser(const std::string& title, const std::string& text) override;

    StatusMenu* statusMenu() const { return menu_.get(); }
    // Names the running EWMH window manager for the onboarding window; absent when none runs.
    void setWindowManagerName(std::function<std::optional<std::string>()> name) {
        windowManagerName_ = std::move(name);
    }
    // Told when a tray appears or goes, for the settings panes that name the tray menu.
    void setDesktopFacts(std::shared_ptr<DesktopFacts> facts) { desktopFacts_ = std::move(facts); }

private:
    // The window manager's name and whether a tray takes our icon, read afresh.
    void refreshOnboardingFacts();
    // A tray appeared or went: what names the tray follows at once.
    void trayChanged(bool available);

    std::function<std::optional<std::string>()> windowManagerName_;
    std::shared_ptr<DesktopFacts> desktopFacts_;
    QString version_;
    std::shared_ptr<platform::TrayPresence> tray_;
    std::unique_ptr<StatusMenu> menu_;
    StatusMenuActions actions_;
    OnboardingController onboarding_;
};

} // namespace ovrik
