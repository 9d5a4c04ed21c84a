/*
 * Tests CubicTimingCurve and EntranceAnimation, which maps a presented or hidden state and the
 * time it changed to a Frame of scale and opacity at any later time. Presenting springs scale up
 * from 0.96 while fading in; with reduce motion, only opacity changes. isAnimatingAt and shownAt
 * take the content's extent in device pixels, so the motion counts as over once no frame would
 * differ visibly from rest.
 */
#include "core/switcher/EntranceAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ovrik {
namespace {

using platform::seconds;

TEST(TimingCurve, EasesAtTheRightEnd) {
    const auto in = CubicTimingCurve::easeIn(), out = CubicTimingCurve::easeOut();
    EXPECT_NEAR(in.value(0), 0, 1e-9);
    EXPECT_NEAR(out.value(1), 1, 1e-9);
    EXPECT_LT(in.value(0.5), 0.5);
    EXPECT_GT(out.value(0.5), 0.5);
    EXPECT_NEAR(CubicTimingCurve::linear().value(0.3), 0.3, 1e-9);
}

TEST(EntranceAnimation, SpringsInFromSlightlySmaller) {
    EntranceAnimation a;
    // A default animation starts hidden, at opacity 0.
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(0)).opacity, 0);
    a.setPresented(true, seconds(1), false);
    auto start = a.frameAt(seconds(1));
    EXPECT_DOUBLE_EQ(start.scale, 0.96);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    auto mid = a.frameAt(seconds(1.1));
    EXPECT_GT(mid.opacity, 0.5);
    EXPECT_LT(mid.opacity, 1);
    EXPECT_TRUE(a.isAnimatingAt(seconds(1.1), 400));
    // The slightly under-damped spring overshoots its size a little before it settles.
    double largest = 0;
    // Scale is sampled every 10 ms over half a second to find the overshoot's peak, which must
    // stay between 1 and 1.002.
    for (double t = 0; t < 0.5; t += 0.01)
        largest = std::max(largest, a.frameAt(seconds(1 + t)).scale);
    EXPECT_GT(largest, 1.0);
    EXPECT_LT(largest, 1.002);
    EXPECT_FALSE(a.isAnimatingAt(seconds(1.5), 400));
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(1.5)).scale, 1);
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(1.5)).opacity, 1);
}

TEST(EntranceAnimation, ReduceMotionOnlyFades) {
    EntranceAnimation a;
    a.setPresented(true, seconds(0), true);
    for (double t : {0.0, 0.06, 0.12})
        EXPECT_DOUBLE_EQ(a.frameAt(seconds(t)).scale, 1);
    EXPECT_GT(a.frameAt(seconds(0.06)).opacity, 0.5); // ease-out: past half way at half time
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(0.12)).opacity, 1);
    EXPECT_FALSE(a.isAnimatingAt(seconds(0.12), 400));
}

TEST(EntranceAnimation, StopsOnceNoFrameCanBeToldFromRest) {
    // Content reaching `extent` device pixels from its centre; the frames after the motion counts
    // as over differ from rest by less than half an opacity level and half a pixel, the frame
    // before by more.
    struct Case {
        bool presented;
        bool reduceMotion;
        double extent;
    };
    const Case cases[] = {
        {true, false, 450}, {true, false, 5000}, {true, true, 450}, {false, false, 450}, {false, true, 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.presented << c.reduceMotion << " " << c.extent);
        // Built in the opposite state, so that setPresented at time 0 starts a real transition.
        EntranceAnimation a(!c.presented, EntranceAnimation::switcherMotion);
        a.setPresented(c.presented, seconds(0), c.reduceMotion);
        const auto rest = a.frameAt(seconds(10));
        // A frame differs from rest if opacity is off by more than half of one 8-bit level,
        // 0.5/255. It also differs if, while any of it is visible, the scale change times extent
        // exceeds half a pixel.
        auto differs = [&](EntranceAnimation::Frame f) {
            return std::abs(f.opacity - rest.opacity) > 0.5 / 255 ||
                   (std::max(f.opacity, rest.opacity) > 0 && std::abs(f.scale - rest.scale) * c.extent > 0.5);
        };
        double end = 0;
        // end becomes the first 1 ms sample at which the motion counts as over.
        while (a.isAnimatingAt(seconds(end), c.extent))
            end += 0.001;
        // The frame 2 ms before end must still be visibly moving, so the motion is not declared
        // over later than that.
        EXPECT_TRUE(differs(a.frameAt(seconds(end - 0.002))));
        for (double t = end; t < 1; t += 0.001) {
            ASSERT_FALSE(differs(a.frameAt(seconds(t)))) << t;
            // From end on, shownAt returns the rest values exactly instead of the spring's tiny
            // tail.
            ASSERT_EQ(a.shownAt(seconds(t), c.extent).scale, rest.scale);
            ASSERT_EQ(a.shownAt(seconds(t), c.extent).opacity, rest.opacity);
        }
        if (!c.reduceMotion && c.extent < 1000) {
            // The spring's tail, a fraction of a pixel, is not drawn.
            EXPECT_LT(end, 0.25);
        }
    }
}

TEST(EntranceAnimation, AReversalStartsFromWhereTheContentIs) {
    EntranceAnimation a;
    a.setPresented(true, seconds(0), true);
    // Reversing at 0.03 s continues from the opacity reached then, with no jump, and fades to 0 by
    // 0.2 s.
    const double halfway = a.frameAt(seconds(0.03)).opacity;
    a.setPresented(false, seconds(0.03), true);
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(0.03)).opacity, halfway);
    EXPECT_DOUBLE_EQ(a.frameAt(seconds(0.2)).opacity, 0);
}

} // namespace
} // namespace ovrik
