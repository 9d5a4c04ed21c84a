/*
 * Tests the settings home pane against simulated services: with the window-manager trust unset it
 * shows a three-step setup checklist, and once setup is done it shows counters, a most-switched
 * bar chart and a reset button. The fixture hands each view a PaneContext that records the pane
 * the view asks to show in `selected`, so a test can check where a button leads. Each test sets up
 * trust, configuration and switch counts first and only then calls make(), because the view reads
 * that state when it is built. After that, it only picks up changes through application activation
 * or the watched configuration file.
 */
#include "ui/settings/HomeSettingsView.h"

#include "core/settings/PaneServicesFixture.h"
#include "ui/design/GradientButton.h"
#include "ui/design/RenderToPng.h"
#include "ui/settings/AppIconProvider.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <optional>

namespace ovrik {
namespace {

// `icons` is declared after `fixture` because it is built from `fixture.installed`, and members
// are initialised in declaration order.
struct HomeSettingsViewTest : testing::Test {
    test::PaneServicesFixture fixture;
    RequestFlag addApp;
    RequestFlag refreshSpaces;
    std::optional<SettingsPane> selected;
    AppIconProvider icons{fixture.installed};

    // The lambda captures `this`, so a pane the view selects lands in this test's `selected`. The
    // fixed 640 by 700 size means every render and measured bar width comes from the same layout.
    std::unique_ptr<HomeSettingsView> make() {
        PaneContext context{fixture.services, addApp, refreshSpaces, [this](SettingsPane p) { selected = p; },
                            icons};
        auto view = std::make_unique<HomeSettingsView>(context);
        view->resize(640, 700);
        return view;
    }
    // A missing label yields "(no name)" instead of a null dereference, so a failed comparison
    // names the absent label.
    static QString text(const QWidget* parent, const char* name) {
        auto* label = parent->findChild<QLabel*>(name);
        return label ? label->text() : QString("(no %1)").arg(name);
    }
    // Rows are found by the object names step0, step1 and step2. A missing row gives null, which
    // the callers dereference.
    static QWidget* step(const HomeSettingsView& view, int i) {
        return view.checklist()->findChild<QWidget*>(QString("step%1").arg(i));
    }
    // Emits the application's state-change signal directly, as when the user returns to the app,
    // which is what makes the view read the trust again.
    static void becomeActive() { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }
};

TEST_F(HomeSettingsViewTest, UnfinishedSetupOffersEachStep) {
    fixture.accessibility->setTrusted(false);
    auto view = make();
    test::renderToPng(*view, "home_setup");
    EXPECT_EQ(text(view->hero(), "heroTitle"), "Finish setup");
    EXPECT_EQ(view->heroAction()->text(), "Show Setup");
    EXPECT_EQ(text(view->checklist(), "progress"), "0 of 3");
    EXPECT_EQ(text(step(*view, 0), "title"), "Run an EWMH window manager");

    // Both ways into the window manager step show the onboarding window, which explains it.
    view->heroAction()->click();
    step(*view, 0)->findChild<GradientButton*>("action")->click();
    // Two, because the hero button and step 0's button each showed the onboarding window once.
    EXPECT_EQ(fixture.onboardingShown, 2);

    // Step 2 turns on launch at login. Its click is checked in the saved file, and then in the
    // row: struck-out title, hidden button, and progress rising from 0 to 1.
    step(*view, 2)->findChild<GradientButton*>("action")->click();
    EXPECT_TRUE(fixture.saved().options.launchAtLogin);
    EXPECT_TRUE(step(*view, 2)->findChild<QLabel*>("title")->font().strikeOut());
    EXPECT_TRUE(step(*view, 2)->findChild<GradientButton*>("action")->isHidden());
    EXPECT_EQ(text(view->checklist(), "progress"), "1 of 3");

    // Step 1 has no state of its own; it only asks the context to show the Shortcuts pane.
    step(*view, 1)->findChild<GradientButton*>("action")->click();
    EXPECT_EQ(selected, SettingsPane::shortcuts);
}

TEST_F(HomeSettingsViewTest, BecomingActiveReadsTheTrustAgain) {
    fixture.accessibility->setTrusted(false);
    auto view = make();
    // Trust changes after the view is built, so the hero still reads "Show Setup" until
    // activation.
    fixture.accessibility->setTrusted(true);
    EXPECT_EQ(view->heroAction()->text(), "Show Setup");
    becomeActive();
    EXPECT_EQ(view->heroAction()->text(), "Add Shortcut");
    // With trust granted, the window-manager step now counts as done, giving 1 of 3.
    EXPECT_EQ(text(view->checklist(), "progress"), "1 of 3");
    view->heroAction()->click();
    EXPECT_EQ(selected, SettingsPane::shortcuts);
}

TEST_F(HomeSettingsViewTest, ReadyPageWithCountersBarsAndReset) {
    Config config;
    // One application binding and one desktop binding make the first counter read "1", with the
    // singular label.
    config.applications["Terminal"] = {"org.example.Term", {"option", "t"}, true};
    config.spaces = {{1, {"control", "1"}, true}};
    config.options.launchAtLogin = true;
    fixture.store->update([&](Config& c) { c = config; });
    // Only Terminal is installed, yet the Mail and Web counts still get bars (three widths are
    // expected).
    fixture.installed->add(
        {"org.example.Term", "Terminal", "", {"utilities-terminal", ""}, {}, "", false, false});
    // Records 40 + 20 + 10 = 70 switches, which is the value the third counter must show.
    for (auto [id, n] :
         {std::pair{"org.example.Term", 40}, {"org.example.Mail", 20}, {"org.example.Web", 10}})
        for (int i = 0; i < n; ++i)
            fixture.stats->record(std::string(id));
    auto view = make();
    test::renderToPng(*view, "home_ready");

    EXPECT_EQ(text(view->hero(), "heroTitle"), "Ovrik is active");
    EXPECT_TRUE(view->heroAction()->isHidden());
    EXPECT_TRUE(view->checklist()->isHidden());
    auto* stats = view->findChild<QWidget*>("stats");
    EXPECT_EQ(text(stats->findChild<QWidget*>("stat0"), "value"), "1");
    EXPECT_EQ(text(stats->findChild<QWidget*>("stat0"), "label"), "App shortcut");
    EXPECT_EQ(text(stats->findChild<QWidget*>("stat2"), "value"), "70");
    QList<int> widths;
    for (auto* bar : view->mostSwitched()->findChildren<QWidget*>("bar"))
        widths << bar->width();
    // The widths keep the counts' 4:2:1 ratio: 40, 20 and 10 switches give 60, 30 and 15 pixels.
    EXPECT_EQ(widths, (QList<int>{60, 30, 15}));
    EXPECT_EQ(text(view.get(), "footer"), "Ovrik 1.0.0");

    // Reset empties the counts: the chart hides and the counter reads 0 with the plural label
    // "Switches".
    view->resetButton()->click();
    EXPECT_TRUE(view->mostSwitched()->isHidden());
    EXPECT_EQ(text(stats->findChild<QWidget*>("stat2"), "value"), "0");
    EXPECT_EQ(text(stats->findChild<QWidget*>("stat2"), "label"), "Switches");
}

TEST_F(HomeSettingsViewTest, HandEditOfTheFileShowsAtOnce) {
    auto view = make();
    EXPECT_EQ(view->heroAction()->text(), "Add Shortcut");
    Config edited = fixture.saved();
    edited.applications["Mail"] = {"org.example.Mail", {"option", "m"}, true};
    // editFile only writes the file and advances simulated time. The view updates from the folder
    // watch, with no other call in between.
    fixture.editFile(edited);
    EXPECT_EQ(text(view->hero(), "heroTitle"), "Ovrik is active");
    EXPECT_EQ(text(view->findChild<QWidget*>("stat0"), "value"), "1");
}

} // namespace
} // namespace ovrik
