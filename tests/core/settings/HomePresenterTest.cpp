/*
 * Checks how HomePresenter builds the Home page. The static page() call takes a Config, a trust
 * flag, a switch count, a top-app list, a version string and, optionally, held chords, and returns
 * hero text, checklist steps, counters and a footer; barWidths scales the bar lengths.
 * Table-driven cases trace each hero state and label rule. The fixture tests then drive a
 * presenter over simulated services. They expect its changed signal when stats reset, trust is
 * refreshed, the window manager comes or goes, launch at login is enabled, the file is edited or a
 * chord becomes unavailable, and not otherwise.
 */
#include "core/settings/HomePresenter.h"

#include "core/settings/DesktopFacts.h"
#include "core/settings/PaneServicesFixture.h"
#include "core/settings/UnavailableShortcuts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovrik {
namespace {

// Enabled by default, so most cases only spell out the bundle id and chord tokens.
ApplicationConfig app(std::string bundleId, std::vector<std::string> shortcut, bool enabled = true) {
    return {std::move(bundleId), std::move(shortcut), enabled};
}

// Only the count matters to barWidths; the id fills both leading fields and the optional stays
// empty.
TopApp top(std::string id, long long count) {
    return {id, id, std::nullopt, count};
}

TEST(HomePage, HeroChecklistAndCountersFollowTheSetup) {
    struct Case {
        const char* what;
        bool trusted;
        std::map<std::string, ApplicationConfig> apps;
        bool paletteEnabled;
        bool launchAtLogin;
        const char* title;
        const char* subtitle;
        HomeAction action;
        const char* progress;
        long long appCount;
        const char* appLabel;
    };
    // Each case climbs one checklist step. The first is untrusted, so it offers setup help at 0 of
    // 3. In the second, Mail is switched off and Term has a modifier with no key, so neither
    // counts: 0 apps at 1 of 3. The third binds one app but not launch at login, giving 2 of 3 and
    // a singular label. The fourth has both, giving 3 of 3, and its subtitle drops the search
    // chord because the palette is off.
    const Case cases[] = {
        {"no window manager, nothing bound",
         false,
         {},
         true,
         false,
         "Finish setup",
         "Start a window manager that supports EWMH so Ovrik can switch windows for you.",
         HomeAction::openSetupHelp,
         "0 of 3",
         0,
         "App shortcuts"},
        {"bindings switched off or unparsable",
         true,
         {{"Mail", app("mail", {"option", "m"}, false)}, {"Term", app("term", {"option"})}},
         true,
         false,
         "Finish setup",
         "Add your first app shortcut to start jumping between windows.",
         HomeAction::addShortcut,
         "1 of 3",
         0,
         "App shortcuts"},
        {"ready with the search chord",
         true,
         {{"Mail", app("mail", {"option", "m"})}},
         true,
         false,
         "Ovrik is active",
         "Your shortcuts are armed and ready. Hold a chord, or press Ctrl+Alt+Space to search.",
         HomeAction::none,
         "2 of 3",
         1,
         "App shortcut"},
        {"ready, search switcher off",
         true,
         {{"Mail", app("mail", {"option", "m"})}, {"Term", app("term", {"option", "t"})}},
         false,
         true,
         "Ovrik is active",
         "Your shortcuts are armed and ready. Hold a chord to jump between windows.",
         HomeAction::none,
         "3 of 3",
         2,
         "App shortcuts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Config config;
        config.applications = c.apps;
        config.palette.enabled = c.paletteEnabled;
        // This chord is shown as Ctrl+Alt+Space in the ready subtitle whenever the palette is
        // enabled.
        config.palette.shortcut = {"control", "option", "space"};
        config.options.launchAtLogin = c.launchAtLogin;
        // The arguments after config are the trust flag, a switch count of 0, an empty top-app
        // list and the version.
        const HomePage page = HomePresenter::page(config, c.trusted, 0, {}, "1.0.0");
        EXPECT_EQ(page.hero.title, c.title);
        EXPECT_EQ(page.hero.subtitle, c.subtitle);
        EXPECT_EQ(page.hero.action, c.action);
        // The hero counts as ready exactly when it offers no action.
        EXPECT_EQ(page.hero.ready, c.action == HomeAction::none);
        EXPECT_EQ(page.progress, c.progress);
        // The checklist hides only once all three steps are done.
        EXPECT_EQ(page.showsChecklist, std::string(c.progress) != "3 of 3");
        EXPECT_EQ(page.stats[0].value, c.appCount);
        EXPECT_EQ(page.stats[0].label, c.appLabel);
        // Step 0 follows trust and step 2 follows launch at login; the bound-shortcut step shows
        // only through the progress text.
        EXPECT_EQ(page.steps[0].done, c.trusted);
        EXPECT_EQ(page.steps[2].done, c.launchAtLogin);
    }
}

TEST(HomePage, UnparsableSearchChordFallsBackToTheFourthSubtitle) {
    Config config;
    config.applications = {{"Mail", app("mail", {"option", "m"})}};
    // A lone key with no modifier does not parse, so the ready subtitle leaves out the search
    // chord, as it does when the palette is off.
    config.palette.shortcut = {"space"};
    EXPECT_EQ(HomePresenter::page(config, true, 0, {}, "1.0.0").hero.subtitle,
              "Your shortcuts are armed and ready. Hold a chord to jump between windows.");
}

TEST(HomePage, HeroNamesTheBoundChordsAnotherProgramHolds) {
    Config config;
    // Off is disabled, so a program holding its chord does not count as a conflict; see the third
    // case below.
    config.applications = {{"Mail", app("mail", {"option", "m"})},
                           {"Term", app("term", {"control", "option", "t"})},
                           {"Off", app("off", {"option", "o"}, false)}};
    config.spaces = {{1, {"control", "option", "1"}, true}};
    config.palette.shortcut = {"control", "option", "space"};
    // Dereferenced without a check, so every chord passed here must parse.
    auto chord = [](std::vector<std::string> t) { return *ParsedShortcut::parse(t); };
    struct Case {
        std::vector<ParsedShortcut> held;
        const char* subtitle;
    };
    // One held chord gives the singular wording ("it"). Three give a plural list joined by commas
    // and "and", in an order different from the held order. Chords that no enabled binding uses
    // leave the normal ready subtitle.
    const Case cases[] = {
        {{chord({"control", "option", "space"})},
         "Ctrl+Alt+Space does not work: another program, often the window manager, already uses it. Choose "
         "another shortcut, or free it in that program's settings."},
        {{chord({"control", "option", "space"}), chord({"option", "m"}), chord({"control", "option", "1"})},
         "Alt+M, Ctrl+Alt+1 and Ctrl+Alt+Space do not work: another program, often the window manager, "
         "already "
         "uses them. Choose other shortcuts, or free them in that program's settings."},
        // A held chord nothing enabled binds changes nothing.
        {{chord({"option", "o"}), chord({"shift", "command", "x"})},
         "Your shortcuts are armed and ready. Hold a chord, or press Ctrl+Alt+Space to search."},
    };
    for (const auto& c : cases) {
        const HomeHero hero = HomePresenter::page(config, true, 0, {}, "1.0.0", c.held).hero;
        EXPECT_EQ(hero.subtitle, c.subtitle);
        EXPECT_EQ(hero.title, "Ovrik is active");
        // Only the third case has two held chords, and it is the one with no conflict, so its tint
        // is green; conflicts turn the tint orange while the title stays the same.
        EXPECT_EQ(hero.tint, Color::system(c.held.size() == 2 ? SystemColor::green : SystemColor::orange));
    }
}

TEST(HomePage, CounterLabelsAreSingularForOneOnly) {
    struct Case {
        long long count;
        const char* desktops;
        const char* switches;
    };
    for (const auto& c : {Case{0, "Desktop shortcuts", "Switches"}, Case{1, "Desktop shortcut", "Switch"},
                          Case{2, "Desktop shortcuts", "Switches"}}) {
        Config config;
        // Desktops 1 to count are bound and enabled; the disabled desktop 9 added below must not
        // raise the counter.
        for (long long p = 1; p <= c.count; ++p)
            config.spaces.push_back({p, {"control", std::to_string(p)}, true});
        config.spaces.push_back({9, {"control", "9"}, false}); // switched off: not counted
        // The switch count is passed as the same number, so stats[2] can be checked against the
        // same singular/plural rule.
        const HomePage page = HomePresenter::page(config, true, c.count, {}, "1.0.0");
        EXPECT_EQ(page.stats[1].value, c.count);
        EXPECT_EQ(page.stats[1].label, c.desktops);
        EXPECT_EQ(page.stats[2].value, c.count);
        EXPECT_EQ(page.stats[2].label, c.switches);
    }
}

TEST(HomePage, BarsAreProportionalToTheLargestCount) {
    struct Case {
        const char* what;
        std::vector<long long> counts;
        std::vector<double> widths;
    };
    // The largest count gets width 60 and the others count*60/max, so 40, 20, 10 give 60, 30, 15.
    // When the largest count is 0 the width is 0, not a 0/0 NaN.
    const Case cases[] = {
        {"proportional", {40, 20, 10}, {60, 30, 15}},
        {"ties", {7, 7}, {60, 60}},
        {"a stored zero", {0}, {0}},
        {"zeros after", {5, 0}, {60, 0}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TopApp> list;
        for (long long n : c.counts)
            list.push_back(top("app" + std::to_string(list.size()), n));
        const auto widths = HomePresenter::barWidths(list);
        EXPECT_EQ(widths, c.widths);
        for (double w : widths)
            EXPECT_FALSE(std::isnan(w));
    }
}

TEST(HomePage, FooterShowsTheVersionOrAHyphen) {
    // The footer prefixes "Ovrik " to the version; an empty version or a lone em dash both show as
    // a hyphen.
    EXPECT_EQ(HomePresenter::page({}, true, 0, {}, "2.1.0").footer, "Ovrik 2.1.0");
    EXPECT_EQ(HomePresenter::page({}, true, 0, {}, "").footer, "Ovrik -");
    EXPECT_EQ(HomePresenter::page({}, true, 0, {}, "\u2014").footer, "Ovrik -");
}

struct HomePresenterTest : testing::Test {
    test::PaneServicesFixture fixture;
};

TEST_F(HomePresenterTest, ListsTheFiveMostSwitchedWithNamesFromTheInstalledApplications) {
    // Only Terminal is installed, with an icon name, so it alone gets a display name and an icon.
    fixture.installed->add(
        {"org.example.Term", "Terminal", "", {"utilities-terminal", ""}, {}, "", false, false});
    // Six apps switched 6 down to 1 times, 21 in all; only the top five are listed, so "e" drops
    // out.
    const std::vector<std::pair<std::string, int>> switches = {
        {"org.example.Term", 6}, {"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}};
    for (const auto& [id, n] : switches)
        for (int i = 0; i < n; ++i)
            fixture.stats->record(id);
    HomePresenter presenter(fixture.services);
    const HomePage page = presenter.page();
    ASSERT_EQ(page.mostSwitched.size(), 5u);
    EXPECT_EQ(page.mostSwitched[0].app.name, "Terminal");
    EXPECT_TRUE(page.mostSwitched[0].app.icon.has_value());
    EXPECT_EQ(page.mostSwitched[1].app.name, "a"); // not installed: its identifier, no icon
    EXPECT_FALSE(page.mostSwitched[1].app.icon.has_value());
    EXPECT_EQ(page.mostSwitched[4].app.bundleId, "d");
    // "c" has 3 switches against a maximum of 6, so its bar is 3*60/6 = 30.
    EXPECT_DOUBLE_EQ(page.mostSwitched[3].width, 30);
    // The switch counter adds every recorded switch, 6+5+4+3+2+1 = 21, including the app left off
    // the list.
    EXPECT_EQ(page.stats[2].value, 21);

    int changes = 0;
    // Holding the connection in a local keeps the counter attached for the rest of the test.
    auto watch = presenter.changed.connect([&] { ++changes; });
    presenter.resetStats();
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(presenter.page().mostSwitched.empty());
    EXPECT_EQ(presenter.page().stats[2].value, 0);
}

TEST_F(HomePresenterTest, TrustIsReadAgainOnlyWhenAsked) {
    fixture.accessibility->setTrusted(false);
    HomePresenter presenter(fixture.services);
    EXPECT_FALSE(presenter.page().steps[0].done);
    fixture.accessibility->setTrusted(true);
    // The presenter keeps the trust it read at construction; a change in accessibility stays
    // unseen until refreshTrust.
    EXPECT_FALSE(presenter.trusted());
    int changes = 0;
    auto watch = presenter.changed.connect([&] { ++changes; });
    presenter.refreshTrust();
    EXPECT_TRUE(presenter.page().steps[0].done);
    EXPECT_EQ(changes, 1);
    // A refresh that finds the same value emits nothing.
    presenter.refreshTrust(); // unchanged: nothing to redraw
    EXPECT_EQ(changes, 1);
}

// The shell hears a window manager go while Home is open: the hero and the first step say so at
// once, without another pane opened in between, and its return is followed the same way.
TEST_F(HomePresenterTest, FollowsAWindowManagerThatGoesAndComesBackAtOnce) {
    auto facts = std::make_shared<DesktopFacts>();
    // The facts must be in services before the presenter is built for it to follow them.
    fixture.services.desktopFacts = facts;
    facts->setWindowManager(true);
    HomePresenter presenter(fixture.services);
    ASSERT_TRUE(presenter.page().steps[0].done);
    // A window manager is present but no app is bound, so the hero asks for a first shortcut.
    ASSERT_EQ(presenter.page().hero.action, HomeAction::addShortcut);
    int changes = 0;
    auto watch = presenter.changed.connect([&] { ++changes; });

    // Trust drops before the window-manager notice, so the page read after that single notice
    // shows both gone.
    fixture.accessibility->setTrusted(false);
    facts->setWindowManager(false);
    EXPECT_EQ(changes, 1);
    const HomePage gone = presenter.page();
    EXPECT_FALSE(gone.steps[0].done);
    EXPECT_EQ(gone.hero.action, HomeAction::openSetupHelp);
    EXPECT_EQ(gone.hero.subtitle,
              "Start a window manager that supports EWMH so Ovrik can switch windows for you.");
    EXPECT_EQ(gone.progress, "0 of 3");

    fixture.accessibility->setTrusted(true);
    facts->setWindowManager(true);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(presenter.page().steps[0].done);
    // A tray coming says nothing new to Home.
    facts->setTray(true);
    // A tray change emits nothing, so the count stays at the two window-manager changes.
    EXPECT_EQ(changes, 2);
}

TEST_F(HomePresenterTest, EnableSavesLaunchAtLoginAndHandEditsShow) {
    HomePresenter presenter(fixture.services);
    int changes = 0;
    auto watch = presenter.changed.connect([&] { ++changes; });
    // Both the saved file and the page's step 2 must reflect the enable.
    presenter.enableLaunchAtLogin();
    EXPECT_TRUE(fixture.saved().options.launchAtLogin);
    EXPECT_TRUE(presenter.page().steps[2].done);

    Config edited = fixture.saved();
    edited.applications["Mail"] = app("mail", {"option", "m"});
    const int before = changes;
    // The edit goes through the file, not the presenter, so the rise in changes shows the
    // presenter follows outside writes.
    fixture.editFile(edited);
    EXPECT_GT(changes, before);
    EXPECT_EQ(presenter.page().stats[0].value, 1);
}

// Stub whose list the test sets directly; the test announces changes by emitting
// unavailableShortcutsChanged itself.
struct HeldChords : UnavailableShortcuts {
    std::vector<ParsedShortcut> held;
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return held; }
};

TEST_F(HomePresenterTest, AChordTakenLaterRedrawsTheHero) {
    auto held = std::make_shared<HeldChords>();
    fixture.services.unavailableShortcuts = held;
    Config edited = fixture.saved();
    edited.applications["Mail"] = app("mail", {"option", "m"});
    // Mail is bound in the file before the presenter exists, so a later hold of Alt+M conflicts
    // with a live binding.
    fixture.editFile(edited);
    HomePresenter presenter(fixture.services);
    int changes = 0;
    auto watch = presenter.changed.connect([&] { ++changes; });
    EXPECT_EQ(presenter.page().hero.subtitle.find("Alt+M"), std::string::npos);
    held->held = {*ParsedShortcut::parse({"option", "m"})};
    held->unavailableShortcutsChanged.emit();
    EXPECT_EQ(changes, 1);
    // rfind with position 0 only matches at the start, so this checks the subtitle begins with the
    // conflict text.
    EXPECT_EQ(presenter.page().hero.subtitle.rfind("Alt+M does not work", 0), 0u)
        << presenter.page().hero.subtitle;
}

TEST_F(HomePresenterTest, EnableWhoseSaveFailsLeavesTheStepOpen) {
    // Mode 0500 removes write permission from the config directory, so the save fails; neither the
    // page nor the file may show the option on.
    fixture.fs->setPermissions("/home/user/.config/ovrik", 0500);
    HomePresenter presenter(fixture.services);
    presenter.enableLaunchAtLogin();
    EXPECT_FALSE(presenter.page().steps[2].done);
    EXPECT_FALSE(fixture.saved().options.launchAtLogin);
}

} // namespace
} // namespace ovrik
