/*
 * Checks the design-system lookup tables against fixed expectations. It covers the label, system
 * colour and swatch of each HUD tint, the semantic colours and their opacities, and the control
 * and brand gradients. A second palette in a dark look with its own accent and texts shows which
 * named colours change with the look and which brand colours stay fixed.
 */
#include "core/theming/DesignSystem.h"
#include "core/theming/ColorPrinting.h"
#include "core/theming/SystemPalette.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

TEST(DesignSystem, TintDisplayProperties) {
    struct Case {
        HUDTint tint;
        const char* label;
        std::optional<SystemColor> color;
    };
    // There is one row per tint. The count check below fails whenever a tint is added to the enum
    // without a row here. Graphite is the one tint whose system colour has a different name
    // (gray).
    const Case cases[] = {
        {HUDTint::system, "Follow System", std::nullopt}, {HUDTint::blue, "Blue", SystemColor::blue},
        {HUDTint::purple, "Purple", SystemColor::purple}, {HUDTint::pink, "Pink", SystemColor::pink},
        {HUDTint::red, "Red", SystemColor::red},          {HUDTint::orange, "Orange", SystemColor::orange},
        {HUDTint::green, "Green", SystemColor::green},    {HUDTint::graphite, "Graphite", SystemColor::gray},
    };
    ASSERT_EQ(std::size(cases), allCases<HUDTint>().size());
    for (const auto& c : cases) {
        EXPECT_EQ(label(c.tint), c.label);
        auto tint = color(c.tint);
        // The tint and the row must agree on whether there is a colour at all. Otherwise
        // dereferencing either optional below would be wrong.
        ASSERT_EQ(tint.has_value(), c.color.has_value()) << c.label;
        if (tint) {
            EXPECT_EQ(*tint, Color::system(*c.color));
            EXPECT_EQ(swatch(c.tint), *tint);
        } else {
            // A tint with no colour of its own (Follow System) still needs a swatch to show, and
            // that swatch is the system accent.
            EXPECT_EQ(swatch(c.tint), Color::system(SystemColor::accent));
        }
    }
}

TEST(DesignSystem, SemanticColoursAreSystemColoursAtTheirOpacities) {
    using C = DesignSystem::Colors;
    EXPECT_EQ(C::warning(), Color::system(SystemColor::orange));
    EXPECT_EQ(C::positive(), Color::system(SystemColor::green));
    EXPECT_EQ(C::fill(), Color::system(SystemColor::secondaryText, 0.15));
    EXPECT_EQ(C::warningFill(), Color::system(SystemColor::orange, 0.15));
    EXPECT_EQ(C::accentFill(), Color::system(SystemColor::accent, 0.18));
    EXPECT_EQ(C::hairline(), Color::system(SystemColor::primaryText, 0.08));
    // Each call returns a reference to the same object, so callers may compare or keep addresses.
    EXPECT_EQ(&C::warning(), &C::warning()); // made once
}

TEST(DesignSystem, NamedColoursFollowTheLookButTheBrandDoesNot) {
    const SystemPalette light(SystemPalette::Look{.dark = false});
    const SystemPalette dark(SystemPalette::Look{.dark = true,
                                                 .accent = {1, 0.5, 0, 1},
                                                 .primaryText = {1, 1, 1, 0.85},
                                                 .secondaryText = {1, 1, 1, 0.55}});
    using C = DesignSystem::Colors;
    // Comparing hex strings of the resolved colours proves that each of these follows the look
    // rather than being a fixed sRGB value.
    for (const Color* c : {&C::warning(), &C::positive(), &C::fill(), &C::accentFill(), &C::warningFill(),
                           &C::hairline(), &DesignSystem::Gradients::controlSolid()})
        EXPECT_NE(light.resolve(*c).hexString(), dark.resolve(*c).hexString());
    // The brand stops are plain colours, so resolving them in either palette gives back the same
    // value.
    for (const auto& stop : DesignSystem::Gradients::brand().stops)
        EXPECT_EQ(light.resolve(stop.color), dark.resolve(stop.color));
}

TEST(DesignSystem, Gradients) {
    using G = DesignSystem::Gradients;
    // The control gradient runs diagonally from the top-left corner (0,0) to the bottom-right
    // corner (1,1). Its solid fallback below is its first stop.
    EXPECT_EQ(G::control(), (LinearGradient{{{Color::system(SystemColor::indigo), 0},
                                             {Color::system(SystemColor::purple), 1}},
                                            {0, 0},
                                            {1, 1}}));
    EXPECT_EQ(G::controlSolid(), Color::system(SystemColor::indigo));
    const auto& brand = G::brand();
    ASSERT_EQ(brand.stops.size(), 3u);
    EXPECT_EQ(brand.start, (UnitPoint{0, 0.5}));
    EXPECT_EQ(brand.end, (UnitPoint{1, 0.5}));
    const char* hexes[] = {"#B51E9F", "#E0567A", "#F98838"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(brand.stops[i].color, *Color::fromHex(hexes[i]));
        // The three stops sit evenly at 0, 0.5 and 1, along a horizontal line through the vertical
        // middle.
        EXPECT_EQ(brand.stops[i].location, 0.5 * static_cast<double>(i));
    }
    // This confirms that fromHex maps a byte to byte/255: the first stop's red byte 0xB5 gives
    // 181/255.
    EXPECT_DOUBLE_EQ(brand.stops[0].color.components().red, 181.0 / 255.0);
}

} // namespace
