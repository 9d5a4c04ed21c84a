#pragma once

#include "core/updates/UpdateChecker.h"
#include "core/updates/UpdatePresenterUi.h"
#include "platform/Runtime.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <functional>
#include <memory>
#include <string>

namespace ovrik {

// When update checks run and how their outcome reaches the user; offers the release notes once
// after the program was updated. Owned by the application delegate; main thread only.
class UpdatePresenter : public std::enable_shared_from_this<UpdatePresenter> {
public:
    struct Dependencies {
        std::shared_ptr<UpdateChecker> updater;
        std::shared_ptr<platform::UserDefaults> defaults;
        std::shared_ptr<platform::UrlOpener> opener;
        std::shared_ptr<UpdatePresenterUi> ui;
        // Whether the user allows update checks, read each time a check is due.
        std::function<bool()> checksAllowed;
        // The running version as shown to the user; empty reads as an em dash.
        std::string appVersion;
    };

    static constexpr const char* kLastShownWhatsNewKey = "ovrik.lastShownWhatsNewVersion";
    static constexpr const char* kBrewCommand = "brew upgrade --cask ovrik";
    static constexpr platform::Duration kCheckInterval = std::chrono::hours(24);
    static constexpr platform::Duration kCheckTolerance = std::chrono::seconds(8640);
    static constexpr platform::Duration kWhatsNewDelay = std::chrono::seconds(2);

    UpdatePresenter(platform::Runtime& runtime, Dependencies deps);

    // Called after every check, automatic or manual, so the status item can refresh.
    std::function<void()> onCheckFinished;

    // Starts the first check and the daily timer, once, when checks are allowed.
    void startUpdateChecking();
    // The menu's manual check: always checks, then shows the outcome in an alert.
    void checkForUpdates();
    void presentUpdateResult();
    void openLatestRelease();
    // Offers the release notes two seconds from now when this is the first launch of a newer
    // version that heads them.
    void presentWhatsNewIfUpdated();
    void showWhatsNewWindow();
    // At termination.
    void stop();

    const std::string& appVersion() const { return appVersion_; }
    bool isPresentingUpdateAlert() const { return isPresentingUpdateAlert_; }
    bool hasUpdateTimer() const { return updateTimer_ != nullptr; }

private:
    void runAutomaticCheck();

    platform::Runtime& runtime_;
    Dependencies deps_;
    std::string appVersion_;
    platform::TimerPtr updateTimer_;
    bool isPresentingUpdateAlert_ = false;
};

} // namespace ovrik
