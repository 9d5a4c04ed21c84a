#pragma once

#include "core/shell/OnboardingController.h"
#include "core/shell/ShellUi.h"

#include <QString>

#include <memory>

namespace ovrik {

class StatusMenu;

// The application delegate's windowing layer on a Linux desktop: the tray icon with its menu and
// the onboarding window.
class TrayShellUi : public ShellUi {
public:
    // `version` is shown in the menu header.
    explicit TrayShellUi(QString version);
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

private:
    QString version_;
    std::unique_ptr<StatusMenu> menu_;
    StatusMenuActions actions_;
    OnboardingController onboarding_;
};

} // namespace ovrik
