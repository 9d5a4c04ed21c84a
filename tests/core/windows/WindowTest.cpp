/*
 * Tests Window's accessibility operations (axElement, close, minimize, isMinimized, frame) against
 * the simulated desktop. A Window is built from its number, pid, title, known bounds and an
 * optional cached element; it uses the cached element as is, and otherwise looks one up through
 * ElementSearch. The simulator's journal records each attribute write and action, so the tests can
 * check which changes reached the desktop and in what order.
 */
#include "WindowsTestDesktop.h"

#include "core/windows/Window.h"

#include <gtest/gtest.h>

using namespace ovrik;
using sim::SimDesktop;
using sim::SimWindow;

// Window 42 does not exist, but its element is passed in, so axElement returns it without copying
// AXWindows; close and isMinimized then find nothing behind it and answer false.
TEST(Window, CachedElementIsUsedWithoutAnyQuery) {
    test::WindowsTestDesktop t;
    auto stale = SimDesktop::windowElement(t.pid, 42);
    Window w(42, t.pid, "Gone", std::nullopt, stale);
    EXPECT_EQ(w.axElement(*t.elements), stale);
    EXPECT_EQ(t.desktop->callCount("copy:AXWindows"), 0);
    EXPECT_FALSE(w.close(*t.elements)); // the window is gone: quietly false
    EXPECT_FALSE(w.isMinimized(*t.elements));
}

// Window 5 is on desktop 12, not the current one, and has no cached element, so nothing can reach
// it. frame falls back to the bounds given to the constructor, no change reaches the journal, and
// no token attempts are made.
TEST(Window, WithoutAReachableElementEverythingAnswersNo) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(5, t.pid, 12, "Other desktop");
    const platform::Rect bounds{10, 20, 300, 200};
    // Run once without known bounds and once with them, to show frame returns exactly what it was
    // given.
    for (auto known : {std::optional<platform::Rect>{}, std::optional(bounds)}) {
        Window w(5, t.pid, "Other desktop", known, std::nullopt);
        EXPECT_FALSE(w.axElement(*t.elements));
        EXPECT_FALSE(w.close(*t.elements));
        EXPECT_FALSE(w.minimize(*t.elements));
        EXPECT_FALSE(w.isMinimized(*t.elements));
        EXPECT_EQ(w.frame(*t.elements), known);
    }
    EXPECT_TRUE(t.desktop->journal().empty());
    EXPECT_EQ(t.desktop->tokenAttempts(), 0u);
}

TEST(Window, LookupSkipsElementsWithoutANumber) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "First");
    t.desktop->addWindow(2, t.pid, 11, "Second");
    t.desktop->injectFailure("windowNumber"); // the first element does not answer
    // Title, bounds and cached element are all left empty, so the element has to be found by
    // search.
    EXPECT_EQ(Window(2, t.pid, {}, {}, {}).axElement(*t.elements), SimDesktop::windowElement(t.pid, 2));
}

// Minimize writes AXMinimized and close presses the close button, in that order in the journal,
// and the window is gone afterwards.
TEST(Window, CloseMinimizeAndState) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Doc");
    Window w(1, t.pid, "Doc", std::nullopt, std::nullopt);
    EXPECT_FALSE(w.isMinimized(*t.elements));
    EXPECT_TRUE(w.minimize(*t.elements));
    EXPECT_TRUE(w.isMinimized(*t.elements));
    EXPECT_TRUE(w.close(*t.elements));
    EXPECT_FALSE(t.desktop->window(1));
    EXPECT_EQ(t.desktop->journal(),
              (std::vector<std::string>{"set AXMinimized=true wid=1", "action AXPress close-button wid=1"}));
}

// Attribute values of the wrong type answer no: a close button that is not an element, or is
// missing, makes close fail, and a non-Boolean AXMinimized reads as not minimized.
TEST(Window, OddAttributeValuesAnswerNo) {
    struct Case {
        const char* name;
        std::function<void(SimWindow&)> shape;
        bool closes;
        bool minimized;
    };
    const std::vector<Case> cases{
        {"close button is not an element",
         [](SimWindow& w) { w.overrides["AXCloseButton"] = std::string("x"); }, false, false},
        {"no close button", [](SimWindow& w) { w.hasCloseButton = false; }, false, false},
        {"minimized is not a Boolean", [](SimWindow& w) { w.overrides["AXMinimized"] = std::string("yes"); },
         true, false},
        {"minimized", [](SimWindow& w) { w.minimized = true; }, true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        SimWindow sw;
        sw.number = 1;
        sw.pid = t.pid;
        sw.space = 11;
        c.shape(sw);
        t.desktop->addWindow(sw);
        Window w(1, t.pid, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(w.isMinimized(*t.elements), c.minimized);
        EXPECT_EQ(w.close(*t.elements), c.closes);
        // Only a failed close must leave the journal empty; a successful one records its press.
        if (!c.closes) {
            EXPECT_TRUE(t.desktop->journal().empty());
        }
    }
}

// frame needs both position and size readable; with the size unreadable it is absent, since no
// known bounds were given to fall back on.
TEST(Window, FrameNeedsBothPositionAndSize) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Doc");
    t.desktop->updateWindow(1, [](SimWindow& w) { w.bounds = {5, 6, 700, 500}; });
    Window w(1, t.pid, "Doc", std::nullopt, std::nullopt);
    EXPECT_EQ(w.frame(*t.elements), (platform::Rect{5, 6, 700, 500}));
    t.desktop->updateWindow(1, [](SimWindow& x) { x.sizeReadable = false; });
    EXPECT_FALSE(w.frame(*t.elements));
}
