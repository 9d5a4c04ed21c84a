/*
 * Tests the settings window. SettingsLayout clamps a saved frame into the screen's visible frame
 * and sizes the content column. SettingsPanes maps raw values to panes and groups them for the
 * sidebar. SettingsWindowController decides when to make, place, fill and front the window. The
 * fixture gives the controller shared user defaults and a factory that makes FakeSettingsWindow
 * objects, which record their calls and built content into a shared log. Tests call show(), then
 * read that log and the window's frame, and fire the window's onFramed, onFrameChanged and onClose
 * hooks by hand.
 */
#include "core/settings/SettingsWindowController.h"
#include "core/settings/SettingsLayout.h"
#include "core/settings/SettingsPane.h"
#include "platform/sim/SimUserDefaults.h"

#include "core/settings/FakeSettingsWindow.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using platform::Rect;

class SettingsWindowControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<test::FakeSettingsWindow::Log> log = std::make_shared<test::FakeSettingsWindow::Log>();
    // Each fake window gets this visible frame. The factory lambda reads it when the window is
    // made, not when the controller is built, so a test can set it to nullopt before show() to
    // mean there is no screen.
    std::optional<Rect> visible = Rect{0, 30, 1440, 840};
    // Declared after defaults, log and visible because the controller's initializer uses all
    // three.
    SettingsWindowController controller{
        defaults, [this] { return std::make_unique<test::FakeSettingsWindow>(log, visible); }};
    // Valid only after show() has made a window.
    test::FakeSettingsWindow& window() {
        return static_cast<test::FakeSettingsWindow&>(*controller.window());
    }
};

TEST(SettingsLayout, ClampsASavedFrameIntoTheVisibleFrame) {
    const Rect v{0, 25, 1440, 875};
    struct Case {
        const char* name;
        Rect saved, expected;
    };
    // The outer rows trace the rule. At {900,100,1040,720} the right edge 1940 passes 1440, so x
    // becomes 1440-1040=400. At {-300,500,1040,720}, x rises to 0 and the bottom 1220 passes
    // 25+875=900, so y becomes 900-720=180.
    const Case cases[] = {
        {"fits: unchanged", {100, 100, 1040, 720}, {100, 100, 1040, 720}},
        {"larger than the screen: shrunk and placed inside", {-50, 0, 2000, 1200}, {0, 25, 1440, 875}},
        {"behind the panel at the top: moved down", {200, 0, 1040, 720}, {200, 25, 1040, 720}},
        {"off the right edge: moved left", {900, 100, 1040, 720}, {400, 100, 1040, 720}},
        {"off the left and bottom edges", {-300, 500, 1040, 720}, {0, 180, 1040, 720}},
        {"exactly the visible frame", v, v},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsLayout::clampedFrame(c.saved, v), c.expected);
    }
}

// The cases fit cap = max(480, 0.82 × width) and inset = max(0, (width − cap) / 2). For 1000 that
// gives cap 820 and inset (1000−820)/2=90; for 400 the cap stays 480 and the negative inset
// becomes 0.
TEST(SettingsLayout, ContentCapAndInsetFollowTheColumnWidth) {
    struct Case {
        double width, cap, inset;
    };
    const Case cases[] = {
        {1000, 820, 90}, {500, 480, 10}, {585, 480, 52.5}, {400, 480, 0}, {1040 - 225, 668.3, 73.35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto column = SettingsLayout::paneColumn(c.width);
        EXPECT_NEAR(column.cap, c.cap, 1e-9);
        EXPECT_NEAR(column.inset, c.inset, 1e-9);
    }
}

TEST(SettingsPanes, RawValuesNameExactlyThePanes) {
    EXPECT_EQ(SettingsPanes::initial(std::string("desktops")), SettingsPane::desktops);
    EXPECT_EQ(SettingsPanes::initial(std::string("support")), SettingsPane::support);
    EXPECT_EQ(SettingsPanes::initial(std::nullopt), SettingsPane::home);
    // Lookup is exact: case, leading and trailing spaces all count, and an empty or unknown value
    // falls back to home in initial().
    for (const char* unknown : {"", "Desktops", "about", " home", "home "}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(SettingsPanes::fromRawValue(unknown), std::nullopt);
        EXPECT_EQ(SettingsPanes::initial(std::string(unknown)), SettingsPane::home);
    }
    // Every pane's own raw value must map back to that pane.
    for (SettingsPane pane : SettingsPanes::allCases)
        EXPECT_EQ(SettingsPanes::fromRawValue(SettingsPanes::info(pane).rawValue), pane);
}

// Titles such as Behavior and Appearance appear under more than one group, so each entry is
// checked with its group id in front.
TEST(SettingsPanes, GroupsListEveryPaneOnceUnderTheirTitles) {
    std::vector<std::string> seen;
    std::vector<std::string> ids;
    for (const auto& group : SettingsPanes::groups()) {
        ids.push_back(group.id());
        for (SettingsPane pane : group.panes)
            seen.push_back(group.id() + "/" + std::string(SettingsPanes::info(pane).title));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"home", "App Switcher", "Desktop Switcher", "Search Switcher",
                                             "Help & About"}));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "home/Home", "home/General", "App Switcher/Behavior", "App Switcher/Shortcuts",
                        "App Switcher/Appearance", "Desktop Switcher/Desktops", "Search Switcher/Behavior",
                        "Search Switcher/Appearance", "Help & About/Help", "Help & About/About"}));
}

TEST_F(SettingsWindowControllerTest, FirstOpeningWithNothingSavedCentresADefaultWindowOnHome) {
    controller.show();
    // With nothing saved, the window is centred, built, then brought forward.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"center", "content", "front"}));
    // Centring the 1040×720 default in {0,30,1440,840} gives x=(1440−1040)/2=200 and
    // y=30+(840−720)/2=90.
    EXPECT_EQ(window().frame(), (Rect{200, 90, 1040, 720}));
    // A nullopt entry records content built without a requested pane, which opens on home.
    EXPECT_EQ(log->contents, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_FALSE(controller.wasClosed());
}

TEST_F(SettingsWindowControllerTest, ASavedFrameIsRestoredClampedAndMovesAreSavedAfterwards) {
    defaults->setValue(SettingsWindowController::kFrameKey,
                       {{"x", 900}, {"y", 0}, {"width", 1040}, {"height", 720}});
    controller.show();
    // Saved {900,0}: x moves to 1440−1040=400, and y moves down from 0 to the visible top, 30.
    EXPECT_EQ(window().frame(), (Rect{400, 30, 1040, 720}));
    // Once shown, the window manager adds its title bar (24 points) above the content it placed:
    // the frame is taller and sticks out above the visible frame until it is placed again.
    window().frame_ = Rect{400, 6, 1040, 744};
    window().onFramed();
    // Clamping {400,6,1040,744} alone would keep the height of 744. The expectation is the
    // 720-high frame first placed.
    EXPECT_EQ(window().frame(), (Rect{400, 30, 1040, 720}));
    // The clamp itself is not written back; the user's next move is.
    EXPECT_EQ(SettingsWindowController::savedFrame(*defaults), (Rect{900, 0, 1040, 720}));
    window().onFrameChanged(Rect{10, 40, 800, 600});
    EXPECT_EQ(SettingsWindowController::savedFrame(*defaults), (Rect{10, 40, 800, 600}));
}

TEST_F(SettingsWindowControllerTest, AnUnreadableSavedFrameCentresTheWindow) {
    // The rejected values are a plain string, an object without width and height, and a zero
    // width.
    for (const nlohmann::json& bad : {nlohmann::json("0 0 10 10"), nlohmann::json{{"x", 1}, {"y", 2}},
                                      nlohmann::json{{"x", 1}, {"y", 2}, {"width", 0}, {"height", 5}}})
        EXPECT_EQ(SettingsWindowController::savedFrame(*[&] {
                      auto d = std::make_shared<sim::SimUserDefaults>();
                      d->setValue(SettingsWindowController::kFrameKey, bad);
                      return d;
                  }()),
                  std::nullopt)
            << bad.dump();
}

TEST_F(SettingsWindowControllerTest, WithoutAScreenTheFrameIsNotClamped) {
    visible = std::nullopt;
    defaults->setValue(SettingsWindowController::kFrameKey,
                       {{"x", -5000}, {"y", 0}, {"width", 1040}, {"height", 720}});
    controller.show();
    EXPECT_EQ(window().frame(), (Rect{-5000, 0, 1040, 720}));
}

TEST_F(SettingsWindowControllerTest, ContentIsRebuiltOnlyAfterACloseOrForAPane) {
    controller.show();
    // A second show() on an open window builds no new content.
    controller.show(); // kept: the user's place in the shell stays
    controller.show(std::string("desktops"));
    window().onClose();
    EXPECT_TRUE(controller.wasClosed());
    controller.show();
    // The entries are the first show, the desktops request, and the show after the close. The
    // plain repeat show adds none.
    EXPECT_EQ(log->contents,
              (std::vector<std::optional<std::string>>{std::nullopt, std::string("desktops"), std::nullopt}));
    // The same window object is reused after its close.
    EXPECT_EQ(log->windowsMade, 1);
}

TEST_F(SettingsWindowControllerTest, AMinimizedWindowComesBackBeforeItIsBroughtForward) {
    controller.show();
    window().minimized = true;
    log->calls.clear();
    controller.show();
    // A minimized window skips centring and content: it is only brought back, then forward.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"deminimize", "front"}));
}

} // namespace
} // namespace ovrik
