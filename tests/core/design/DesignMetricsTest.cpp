/*
 * Checks the fixed sizes, opacities and pane width that DesignMetrics computes, each test
 * comparing a function's output with literal values, with a tolerance wherever the result is
 * scaled.
 */
#include "core/design/DesignMetrics.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using namespace DesignMetrics;

// The values fit a cap of 0.82 × width with a floor of 480: 585 × 0.82 = 479.7 stays at 480, 586 ×
// 0.82 = 480.52 and 1000 × 0.82 = 820.
TEST(DesignMetrics, PaneCap) {
    EXPECT_EQ(paneCap(0), 480);
    EXPECT_EQ(paneCap(585), 480);
    EXPECT_NEAR(paneCap(586), 480.52, 1e-9);
    EXPECT_NEAR(paneCap(1000), 820, 1e-9);
}

TEST(DesignMetrics, Tiles) {
    struct Case {
        double size, radius, shadow, offset;
    };
    // Both tile kinds share geometry scaled from size: radius is size × 7/30, shadow is size/10
    // and offset is size × 0.04. So 30 gives 7, 3 and 1.2, and 44 gives 4.4 and 1.76.
    for (auto c : {Case{30, 7, 3, 1.2}, Case{44, 44 * 7.0 / 30, 4.4, 1.76}}) {
        for (auto t : {accentTile(c.size), brandTile(c.size)}) {
            EXPECT_NEAR(t.cornerRadius, c.radius, 1e-9);
            EXPECT_NEAR(t.shadowRadius, c.shadow, 1e-9);
            EXPECT_NEAR(t.shadowOffsetY, c.offset, 1e-9);
        }
    }
    EXPECT_EQ(brandTile(30).shadowOpacity, 0.22);
    EXPECT_EQ(accentTile(30).shadowOpacity, 0.25);
}

TEST(DesignMetrics, ControlSizes) {
    struct Case {
        ControlSize size;
        double font, hpad, vpad, track, trackHeight, knob, travel;
    };
    // Mini and small share the compact metrics, while regular, large and extraLarge share the
    // larger ones. Every size keeps corner radius 9.
    for (auto c : {Case{ControlSize::mini, 12, 10, 4, 30, 18, 14, 6},
                   Case{ControlSize::small, 12, 10, 4, 30, 18, 14, 6},
                   Case{ControlSize::regular, 13, 14, 6, 38, 22, 18, 8},
                   Case{ControlSize::large, 13, 14, 6, 38, 22, 18, 8},
                   Case{ControlSize::extraLarge, 13, 14, 6, 38, 22, 18, 8}}) {
        const auto b = button(c.size);
        const auto s = toggleSwitch(c.size);
        EXPECT_EQ(b.fontSize, c.font);
        EXPECT_EQ(b.horizontalPadding, c.hpad);
        EXPECT_EQ(b.verticalPadding, c.vpad);
        EXPECT_EQ(b.cornerRadius, 9);
        EXPECT_EQ(s.trackWidth, c.track);
        EXPECT_EQ(s.trackHeight, c.trackHeight);
        EXPECT_EQ(s.knob, c.knob);
        EXPECT_EQ(s.travel, c.travel);
    }
}

TEST(DesignMetrics, DisabledLookWinsOverPressed) {
    EXPECT_EQ(primaryButtonOpacity(true, false), 1.0);
    EXPECT_EQ(primaryButtonOpacity(true, true), 0.9);
    // Disabled gives 0.5 whether pressed or not. The secondary fill likewise drops to 0.07 when
    // disabled and pressed, and its border depends only on being enabled.
    EXPECT_EQ(primaryButtonOpacity(false, false), 0.5);
    EXPECT_EQ(primaryButtonOpacity(false, true), 0.5);
    EXPECT_EQ(secondaryFillOpacity(true, false), 0.13);
    EXPECT_EQ(secondaryFillOpacity(true, true), 0.24);
    EXPECT_EQ(secondaryFillOpacity(false, true), 0.07);
    EXPECT_EQ(secondaryBorderOpacity(true), 0.5);
    EXPECT_EQ(secondaryBorderOpacity(false), 0.12);
}

} // namespace
} // namespace ovrik
