/*
 * Tests Color's hex parsing and printing, WCAG luminance and contrast, blending, hue rotation and
 * equality. Parsing runs as a parameterized suite over a table of inputs; the other tests loop
 * over local case arrays and stream the case on failure so the failing row can be found.
 */
#include "core/theming/Color.h"
#include "core/theming/ColorPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ovrik;

namespace {

using Bytes = std::array<std::uint8_t, 3>;

// Leaving bytes empty marks text that fromHex must reject; opacity stays 1 unless the text carries
// an alpha pair.
struct HexCase {
    const char* text;
    std::optional<Bytes> bytes = std::nullopt;
    double opacity = 1.0;
};

class ColorFromHex : public testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHex, ParsesExactlyTheAcceptedForms) {
    const auto& c = GetParam();
    auto color = Color::fromHex(c.text);
    ASSERT_EQ(color.has_value(), c.bytes.has_value());
    if (!color)
        return;
    EXPECT_EQ(color->sRGBBytes(), *c.bytes);
    EXPECT_DOUBLE_EQ(color->opacity(), c.opacity);
    EXPECT_EQ(color->kind(), Color::Kind::srgb);
}

// Accepted rows show that surrounding whitespace is trimmed, the hash is optional, three digits
// double each nibble (abc gives 170, 187, 204), eight digits add opacity (80 gives 128/255), and a
// sign before five digits reads them with a leading zero, minus only for zero; the rejected rows
// cover wrong lengths, non-hex digits, doubled prefixes, inner spaces and non-ASCII text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorFromHex,
    testing::Values(HexCase{"  #0e9f6e\n", Bytes{14, 159, 110}}, HexCase{"abc", Bytes{170, 187, 204}},
                    HexCase{"#F0a", Bytes{255, 0, 170}},
                    HexCase{"1A2B3C80", Bytes{26, 43, 60}, 128.0 / 255.0},
                    HexCase{"+ABCDE", Bytes{10, 188, 222}}, HexCase{"-00000", Bytes{0, 0, 0}},
                    HexCase{"\t#FFFFFF\u2003", Bytes{255, 255, 255}}, HexCase{""}, HexCase{"#"},
                    HexCase{"12345"}, HexCase{"1234567"}, HexCase{"12345G"}, HexCase{"##abc"},
                    HexCase{"-00001"}, HexCase{"+-0000"}, HexCase{"++0000"}, HexCase{"12 456"},
                    HexCase{"\xC3\xA9\xC3\xA9\xC3\xA9"}, HexCase{"123456789"}, HexCase{"+ab"}));

TEST(Color, HexStringIsUpperCaseBytesOfClampedComponents) {
    struct Case {
        Color color;
        const char* hex;
    };
    // Components are clamped to 0...1 and rounded to the nearest byte: 0.5/255 rounds up to 01 and
    // 0.49/255 down to 00, NaN becomes 0, and opacity is never printed.
    for (const auto& c :
         {Case{*Color::fromHex("#0e9f6e"), "#0E9F6E"}, Case{Color::srgb(1.4, -0.2, 0.5), "#FF0080"},
          Case{Color::srgb(0.5 / 255, 0, 0), "#010000"}, Case{Color::srgb(0.49 / 255, 0, 0), "#000000"},
          Case{Color::srgb(NAN, INFINITY, -INFINITY), "#00FF00"}, Case{Color::white(), "#FFFFFF"},
          Case{Color::clear(), "#000000"}, Case{Color::srgb(0.2, 0.4, 0.6, 0.1), "#336699"}})
        EXPECT_EQ(c.color.hexString(), c.hex) << c.hex;
}

TEST(Color, LuminanceAndContrastFollowWcag) {
    EXPECT_DOUBLE_EQ(Color::white().relativeLuminance(), 1.0);
    EXPECT_DOUBLE_EQ(Color::black().relativeLuminance(), 0.0);
    EXPECT_DOUBLE_EQ(Color::white().contrastRatio(Color::black()), 21.0);
    // Linear below the knee, the power curve above it.
    EXPECT_DOUBLE_EQ(Color::srgb(0.03, 0, 0).relativeLuminance(), 0.2126 * 0.03 / 12.92);
    // Mid grey lies above the knee, so the power curve gives about 0.214 rather than half.
    EXPECT_NEAR(Color::srgb(0.5, 0.5, 0.5).relativeLuminance(), 0.21404, 1e-5);
    auto a = *Color::fromHex("#7AA2F7");
    auto b = *Color::fromHex("#1A1B26");
    EXPECT_DOUBLE_EQ(a.contrastRatio(b), b.contrastRatio(a));
    EXPECT_DOUBLE_EQ(a.contrastRatio(a), 1.0);
    EXPECT_NEAR(a.contrastRatio(b), 6.787, 0.001);
}

TEST(Color, BlendingClampsTheFractionAndIsAlwaysOpaque) {
    Color from = Color::srgb(0.2, 0.4, 0.6, 0.5);
    Color to = Color::srgb(1, 0, 0, 0.1);
    struct Case {
        double t;
        Color expected;
    };
    // The 1.5 case clamps to a full blend; each result is opaque whatever either input's opacity.
    for (const auto& c : {Case{0.5, Color::srgb(0.6, 0.2, 0.3)}, Case{1.5, from.blended(to, 1)},
                          Case{1.0, Color::srgb(1, 0, 0)}, Case{-0.2, Color::srgb(0.2, 0.4, 0.6)},
                          Case{0.06, Color::srgb(0.2 + 0.8 * 0.06, 0.4 - 0.4 * 0.06, 0.6 - 0.6 * 0.06)}}) {
        auto got = from.blended(to, c.t);
        EXPECT_EQ(got.kind(), Color::Kind::srgb);
        EXPECT_DOUBLE_EQ(got.opacity(), 1.0);
        auto g = got.components(), e = c.expected.components();
        EXPECT_DOUBLE_EQ(g.red, e.red) << c.t;
        EXPECT_DOUBLE_EQ(g.green, e.green) << c.t;
        EXPECT_DOUBLE_EQ(g.blue, e.blue) << c.t;
    }
}

TEST(Color, HueRotationWrapsAndKeepsTheRest) {
    struct Case {
        double hue, degrees, expectedHue;
    };
    // Degrees become a fraction of the circle and wrap: 0.05 - 0.1 gives 0.95, and 0.9 + 0.2 gives
    // 0.1.
    for (const auto& c : {Case{0.05, -36, 0.95}, Case{0.3, 360, 0.3}, Case{0.9, 72, 0.1},
                          Case{0.5, -720, 0.5}, Case{0.25, 90, 0.5}}) {
        Color start = Color::hsb(c.hue, 0.6, 0.8, 0.7);
        Color rotated = start.hueRotated(c.degrees);
        EXPECT_EQ(rotated.kind(), Color::Kind::hsb);
        auto h = rotated.hsbComponents();
        EXPECT_NEAR(h.hue, c.expectedHue, 1e-9) << c.hue << " " << c.degrees;
        EXPECT_NEAR(h.saturation, 0.6, 1e-9);
        EXPECT_NEAR(h.brightness, 0.8, 1e-9);
        EXPECT_DOUBLE_EQ(h.alpha, 0.7);
    }
    // Pure red turned by a third of the circle is pure green.
    EXPECT_EQ(Color::srgb(1, 0, 0).hueRotated(120).hexString(), "#00FF00");
    // A grey has no hue to turn, so rotation leaves it unchanged.
    EXPECT_EQ(Color::srgb(0.5, 0.5, 0.5).hueRotated(45).hexString(), "#808080");
}

TEST(Color, EqualityIsExactAndByMaking) {
    EXPECT_EQ(*Color::fromHex("#336699"), Color::fromBytes(0x33, 0x66, 0x99));
    // Equality compares how a colour was made, not how it looks, with no rounding tolerance.
    EXPECT_NE(Color::srgb(1, 1, 1), Color::white());
    EXPECT_NE(Color::srgb(0.2, 0.4, 0.6), Color::srgb(0.2, 0.4, 0.6 + 1e-12));
    EXPECT_NE(Color::srgb(0.2, 0.4, 0.6, 1), Color::srgb(0.2, 0.4, 0.6, 0.5));
    EXPECT_EQ(Color(), Color::black());
}

} // namespace
