/*
 * Extends SettingsFixture with simulated desktop, accessibility, login items, clipboard, HTTP,
 * user defaults and installed applications, plus real SwitchStats and UpdateChecker built over
 * them. Members initialise in declaration order, so each one can take those above it. The
 * constructor runs after them and wires them into the inherited services. answerCheck runs one
 * update check from request to delivered reply.
 */
#pragma once

#include "core/apps/SystemPermissions.h"
#include "core/stats/SwitchStats.h"
#include "core/updates/UpdateChecker.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimUserDefaults.h"
#include "ui/settings/SettingsFixture.h"

#include <memory>
#include <string>

namespace ovrik::test {

// The settings fixture with every service the Home and General panes use, all simulated.
struct PaneServicesFixture : SettingsFixture {
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(runtime);
    // Built from the desktop above, which must therefore be declared first.
    std::shared_ptr<sim::SimAccessibility> accessibility = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimLoginItems> loginItems = std::make_shared<sim::SimLoginItems>();
    std::shared_ptr<sim::SimClipboard> clipboard = std::make_shared<sim::SimClipboard>();
    std::shared_ptr<sim::SimHttpClient> http = std::make_shared<sim::SimHttpClient>(*runtime);
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    // Declared after defaults and installed, which it is built from.
    std::shared_ptr<SwitchStats> stats = std::make_shared<SwitchStats>(defaults, installed);
    std::shared_ptr<UpdateChecker> updater = std::make_shared<UpdateChecker>(
        *runtime, http, defaults,
        UpdateChecker::Environment{"1.0.0", "https://downloads.example/latest.json", "", "Linux 6.1"});
    // Counts calls to the showOnboarding hook wired in the constructor.
    int onboardingShown = 0;

    explicit PaneServicesFixture(const Config& initial = Config{}) : SettingsFixture(initial) {
        services.stats = stats;
        services.updates = updater;
        services.permissions = std::make_shared<SystemPermissions>(accessibility);
        services.loginItems = loginItems;
        services.installedApplications = installed;
        services.clipboard = clipboard;
        // A raw pointer; the fixture's own runtime member must outlive every service that uses it.
        services.runtime = runtime.get();
        services.showOnboarding = [this] { ++onboardingShown; };
    }

    // One update check answered with `body` (a manifest) or a transport error.
    void answerCheck(const std::string& body) {
        // The check sends a request, respond answers it, and runDue runs the queued work that
        // delivers the reply.
        updater->check();
        http->respond(sim::SimHttpClient::ok(body));
        runtime->runDue();
    }
};

} // namespace ovrik::test
