#include "ui/design/Chip.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(Chip, SizesFollowTheScale) {
    const QSizeF one = Chip::measure("12 windows", std::nullopt, 1);
    const QSizeF two = Chip::measure("12 windows", std::nullopt, 2);
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
    EXPECT_NEAR(two.height(), 2 * one.height(), 1);
    EXPECT_NEAR(Chip::textFont(2).pointSizeF(), 2 * Chip::textFont(1).pointSizeF(), 1e-9);
    // Without a symbol: only the text and its padding of 6 on each side.
    EXPECT_DOUBLE_EQ(one.width(), 12 + QFontMetricsF(Chip::textFont(1)).horizontalAdvance("12 windows"));
    EXPECT_GT(Chip::measure("12 windows", QString("checkmark"), 1).width(), one.width() + 4);
}

TEST(Chip, StylesDifferOnlyInColour) {
    const Chip::Palette palette{QColor(0, 0, 0, 128), QColor(0, 122, 255), QColor(255, 149, 0)};
    EXPECT_EQ(Chip::foreground(Chip::Style::neutral, palette), palette.secondary);
    EXPECT_EQ(Chip::foreground(Chip::Style::accent, palette), palette.accent);
    EXPECT_EQ(Chip::foreground(Chip::Style::warning, palette), palette.warning);
    EXPECT_NEAR(Chip::fill(Chip::Style::neutral, palette).alphaF(), 0.15 * 128 / 255, 0.01);
    EXPECT_NEAR(Chip::fill(Chip::Style::accent, palette).alphaF(), 0.18, 0.01);
    EXPECT_NEAR(Chip::fill(Chip::Style::warning, palette).alphaF(), 0.15, 0.01);
    EXPECT_EQ(Chip::fill(Chip::Style::warning, palette).rgb(), palette.warning.rgb());
    for (auto style : {Chip::Style::neutral, Chip::Style::accent, Chip::Style::warning})
        EXPECT_EQ(Chip("1 window", std::nullopt, style, 1).sizeHint(), Chip("1 window").sizeHint());
}

} // namespace
} // namespace ovrik
