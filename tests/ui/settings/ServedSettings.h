/*
 * Builds a whole simulated desktop and every settings service the panes need, over a
 * SettingsFixture seeded with showcase(). The members share one SimDesktop and the fixture's
 * runtime, so each is declared after whatever it is built from. The constructor then adds one
 * display with four desktops, installs three applications and records nine switches. Finally it
 * wires the services into `fixture.services`, where views built from those services find them.
 */
#pragma once

#include "core/apps/SystemPermissions.h"
#include "core/config/Config.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/updates/UpdateChecker.h"
#include "core/windows/ElementSearch.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimUserDefaults.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

#include "SettingsFixture.h"

#include <memory>
#include <string>
#include <utility>

namespace ovrik::test {

// The paths come from the id: "xterm" gives /usr/share/applications/xterm.desktop and
// /usr/bin/xterm. The icon pair is left empty.
inline platform::InstalledApplication entry(std::string id, std::string name) {
    return {id,    name, "/usr/share/applications/" + id + ".desktop", {"", ""}, {"/usr/bin/" + id}, "",
            false, false};
}

// Three applications bound (one off), three desktops and an excluded application: every kind of
// row the panes have.
inline Config showcase() {
    Config c;
    c.applications["Files"] = {"org.gnome.Nautilus", {"option", "f"}, true};
    c.applications["Firefox"] = {"firefox-esr", {"control", "option", "w"}, true};
    // The Terminal binding is the one turned off.
    c.applications["Terminal"] = {"xterm", {"option", "t"}, false};
    // Position 7 lies past the four desktops the constructor adds, so it gives a row for a desktop
    // that is not there.
    c.spaces = {{1, {"control", "option", "1"}, true},
                {2, {"control", "option", "2"}, true},
                {7, {"control", "option", "7"}, true}};
    // Files is both bound and excluded, so one application shows in both kinds of list.
    c.palette.excludedBundleIds = {"org.gnome.Nautilus"};
    return c;
}

// Every pane's services over a simulated desktop with four desktops, the showcase's bindings and a
// few switches counted, so that every kind of row shows.
struct ServedSettings {
    // Declared first because every member below uses `fixture.runtime`.
    SettingsFixture fixture{showcase()};
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimHttpClient> http = std::make_shared<sim::SimHttpClient>(*fixture.runtime);
    // Built from `defaults` and `installed`, so it must follow them.
    std::shared_ptr<SwitchStats> stats = std::make_shared<SwitchStats>(defaults, installed);

    ServedSettings() {
        desktop->addDisplay("display-main", {11, 12, 13, 14});
        // XTerm's installed name differs from its binding's name, Terminal.
        for (auto [id, name] : {std::pair{"org.gnome.Nautilus", "Files"}, std::pair{"firefox-esr", "Firefox"},
                                std::pair{"xterm", "XTerm"}})
            installed->add(entry(id, name));
        // Indices 0–4 count firefox-esr (5), 5–7 count xterm (3), and 8 counts Nautilus (1).
        for (int i = 0; i < 9; ++i)
            stats->record(i < 5 ? "firefox-esr" : i < 8 ? "xterm" : "org.gnome.Nautilus");
        // `s` is a reference into the fixture's services, so each assignment below changes what
        // later views receive.
        auto& s = fixture.services;
        s.stats = stats;
        s.updates = std::make_shared<UpdateChecker>(
            *fixture.runtime, http, defaults,
            UpdateChecker::Environment{"1.0.0", "https://downloads.example/latest.json", "", "Linux 6.1"});
        s.permissions = std::make_shared<SystemPermissions>(ax);
        s.loginItems = std::make_shared<sim::SimLoginItems>();
        s.installedApplications = installed;
        s.workspace = workspace;
        s.desktops = std::make_shared<SpaceManager>(
            std::make_shared<sim::SimWindowServer>(desktop), std::make_shared<sim::SimDisplays>(desktop),
            workspace, std::make_shared<ElementSearch>(ax, fixture.runtime->clock()),
            fixture.runtime->clock(), 1);
        s.spaceNotices = std::make_shared<sim::SimSpaceNotices>(desktop);
        s.localKeys = std::make_shared<sim::SimLocalKeyMonitor>();
        s.clipboard = std::make_shared<sim::SimClipboard>();
        s.systemAppearance = std::make_shared<qt::QtSystemAppearance>();
        // A raw pointer; the fixture keeps the runtime alive through its shared_ptr for as long as
        // this object lives.
        s.runtime = fixture.runtime.get();
    }
};

} // namespace ovrik::test
