#include "core/switcher/PanelPlacement.h"
#include "platform/Geometry.h"

#include <gtest/gtest.h>

namespace ovrik::platform {
namespace {

// A primary screen that is not at the y-down space's origin (as in the X root window when a
// monitor on the left is taller), and a second screen beside it.
const ScreenSpace kSpace{{1280, 100, 1920, 1080}};

TEST(ScreenSpaceTest, FlipsAboutThePrimarysBottomEdgeAndShiftsByItsLeftEdge) {
    struct Case {
        Rect topDown;
        Rect screen;
    } cases[] = {
        {{1280, 100, 1920, 1080}, {0, 0, 1920, 1080}},  // the primary itself
        {{0, 0, 1280, 1024}, {-1280, 156, 1280, 1024}}, // a taller screen on its left
        {{1280, 100, 1920, 30}, {0, 1050, 1920, 30}},   // a panel along its top
        {{1500, 1180, 10, 10}, {220, -10, 10, 10}},     // just below it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kSpace.fromTopDown(c.topDown), c.screen);
        EXPECT_EQ(kSpace.toTopDown(c.screen), c.topDown);
    }
    EXPECT_EQ(kSpace.fromTopDown(Point{1280, 100}), (Point{0, 1080}));
}

// The switcher picks screens in screen space, the palette in the global display space: both
// must give a point on a shared edge to the same screen.
TEST(ScreenSpaceTest, EdgeRulesAgreeAcrossTheConversion) {
    const Rect screens[] = {{0, 0, 1280, 1024}, {1280, 100, 1920, 1080}};
    const Point points[] = {{1280, 500},  {1279.5, 500}, {1300, 100}, {1300, 1180},
                            {1300, 99.5}, {0, 0},        {3200, 500}, {1280, 1024}};
    for (const auto& p : points)
        for (const auto& s : screens) {
            const Rect f = kSpace.fromTopDown(s);
            const Point q = kSpace.fromTopDown(p);
            EXPECT_EQ(s.contains(p), (ScreenRect{f.x, f.y, f.width, f.height}.contains({q.x, q.y})))
                << p.x << "," << p.y << " in " << s.x << "," << s.y;
        }
}

} // namespace
} // namespace ovrik::platform
