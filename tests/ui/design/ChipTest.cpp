/*
 * Checks that a Chip's measurements scale with the factor passed as its last argument, and that
 * its three styles differ in colour but not in size; the Palette supplies the secondary, accent
 * and warning colours that the styles draw from.
 */
#include "ui/design/Chip.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(Chip, SizesFollowTheScale) {
    // Text is 11.5 points at scale 1, 23 at scale 2; hinting keeps its width from doubling
    // exactly, so the padding is checked around it: 6 on each side and 2 above and below.
    EXPECT_NEAR(Chip::textFont(2).pointSizeF(), 2 * Chip::textFont(1).pointSizeF(), 1e-9);
    for (double k : {1.0, 2.0}) {
        const QFontMetricsF text(Chip::textFont(k));
        const QSizeF size = Chip::measure("12 windows", std::nullopt, k);
        EXPECT_DOUBLE_EQ(size.width(), 12 * k + text.horizontalAdvance("12 windows"));
        EXPECT_DOUBLE_EQ(size.height(), 4 * k + text.height());
    }
    const QSizeF one = Chip::measure("12 windows", std::nullopt, 1);
    // Passing a second string as well as the text adds more than 4 points of width at scale 1.
    EXPECT_GT(Chip::measure("12 windows", QString("checkmark"), 1).width(), one.width() + 4);
}

TEST(Chip, StylesDifferOnlyInColour) {
    const Chip::Palette palette{QColor(0, 0, 0, 128), QColor(0, 122, 255), QColor(255, 149, 0)};
    EXPECT_EQ(Chip::foreground(Chip::Style::neutral, palette), palette.secondary);
    EXPECT_EQ(Chip::foreground(Chip::Style::accent, palette), palette.accent);
    EXPECT_EQ(Chip::foreground(Chip::Style::warning, palette), palette.warning);
    // The neutral fill's alpha is 0.15 times the secondary colour's own alpha (128/255), about
    // 0.075, whereas the accent and warning fills come from opaque colours.
    EXPECT_NEAR(Chip::fill(Chip::Style::neutral, palette).alphaF(), 0.15 * 128 / 255, 0.01);
    EXPECT_NEAR(Chip::fill(Chip::Style::accent, palette).alphaF(), 0.18, 0.01);
    EXPECT_NEAR(Chip::fill(Chip::Style::warning, palette).alphaF(), 0.15, 0.01);
    EXPECT_EQ(Chip::fill(Chip::Style::warning, palette).rgb(), palette.warning.rgb());
    // Each style gives the same size hint as a chip built from its text alone, so a change of
    // style never moves the layout.
    for (auto style : {Chip::Style::neutral, Chip::Style::accent, Chip::Style::warning})
        EXPECT_EQ(Chip("1 window", std::nullopt, style, 1).sizeHint(), Chip("1 window").sizeHint());
}

} // namespace
} // namespace ovrik
