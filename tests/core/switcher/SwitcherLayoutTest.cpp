/*
 * Checks the pure switcher layout helpers with direct calls and no runtime or window.
 * SwitcherLayout::compute turns a scale, a row count and a maximum panel height into point sizes
 * and a cap on the list area. Free functions give the count and title texts, keep a selection
 * within the rows, and pick a scroll offset that reveals a row.
 */
#include "core/switcher/SwitcherLayout.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

// One row of the cap table: the inputs to compute, then the expected cap, whether the list
// scrolls, and the height of the scrolled area, which is checked only when it scrolls.
struct CapCase {
    double scale;
    double maxPanelHeight;
    size_t rows;
    double cap;
    bool scrolls;
    double scrollHeight;
};

class SwitcherLayoutCap : public testing::TestWithParam<CapCase> {};

TEST_P(SwitcherLayoutCap, CapsTheListToWholeRows) {
    const auto c = GetParam();
    const auto l = SwitcherLayout::compute(c.scale, c.rows, c.maxPanelHeight);
    EXPECT_DOUBLE_EQ(l.rowsAreaCap, c.cap);
    EXPECT_EQ(l.needsScroll, c.scrolls);
    // scrollAreaHeight is compared only in the scrolling cases, so the 0 given for the others
    // never matters.
    if (c.scrolls) {
        EXPECT_DOUBLE_EQ(l.scrollAreaHeight, c.scrollHeight);
    }
}

// In these expectations the cap is the maximum panel height less 120 × scale (776 − 120 = 656, 776
// − 240 = 536, 10000 − 60 = 9940), raised to at least three rows (3 × 34 + 2 × 2 = 106 at scale
// one). A longer list scrolls and shows the most whole rows that fit: 19 rows need 682 > 656, so
// 18 rows taking 646 are shown.
INSTANTIATE_TEST_SUITE_P(Cases, SwitcherLayoutCap,
                         testing::Values(CapCase{1, 776, 18, 656, false, 0},  // 646 points fit
                                         CapCase{1, 776, 19, 656, true, 646}, // 682 points: 18 rows shown
                                         CapCase{1, 200, 3, 106, false, 0},
                                         CapCase{1, 200, 4, 106, true, 106},
                                         CapCase{1, 10, 4, 106, true, 106}, // never below three rows
                                         CapCase{2, 776, 7, 536, false, 0}, // 7 × 68 + 6 × 4 = 500
                                         CapCase{2, 776, 8, 536, true, 500},
                                         CapCase{0.5, 10000, 0, 9940, false, 0}));

// Every listed size must be exactly twice its scale-one value, while the hairline stays at 1 point
// at both scales. A maximum height of 10000 keeps five rows far below the cap.
TEST(SwitcherLayout, DoublesEverySizeButTheHairlineAtScaleTwo) {
    const auto one = SwitcherLayout::compute(1, 5, 10000);
    const auto two = SwitcherLayout::compute(2, 5, 10000);
    const std::vector<double SwitcherLayout::*> sizes = {
        &SwitcherLayout::cardWidth,           &SwitcherLayout::cardRadius,
        &SwitcherLayout::contentPadding,      &SwitcherLayout::sectionSpacing,
        &SwitcherLayout::edgeInset,           &SwitcherLayout::iconSize,
        &SwitcherLayout::headerSpacing,       &SwitcherLayout::appNameFontSize,
        &SwitcherLayout::headerMinGap,        &SwitcherLayout::rowRadius,
        &SwitcherLayout::rowHeight,           &SwitcherLayout::rowSpacing,
        &SwitcherLayout::rowMinContentHeight, &SwitcherLayout::rowPaddingH,
        &SwitcherLayout::rowPaddingV,         &SwitcherLayout::rowItemSpacing,
        &SwitcherLayout::titleFontSize,       &SwitcherLayout::returnGlyphSize,
        &SwitcherLayout::markerFrame,         &SwitcherLayout::markerDot,
        &SwitcherLayout::markerRingWidth,     &SwitcherLayout::markerRingOutset,
        &SwitcherLayout::markerShadowRadius,  &SwitcherLayout::emptyFontSize,
        &SwitcherLayout::emptyPadding,        &SwitcherLayout::emptySpacing,
        &SwitcherLayout::hintSpacing,         &SwitcherLayout::hintInnerSpacing,
        &SwitcherLayout::capSpacing,          &SwitcherLayout::hintLabelFontSize,
        &SwitcherLayout::capFontSize,         &SwitcherLayout::capMinWidth,
        &SwitcherLayout::capPaddingH,         &SwitcherLayout::capPaddingV,
        &SwitcherLayout::capRadius,           &SwitcherLayout::estimatedRowsHeight};
    for (auto size : sizes)
        EXPECT_DOUBLE_EQ(two.*size, 2 * (one.*size));
    // So the card is 400 points wide at scale one.
    EXPECT_DOUBLE_EQ(two.cardWidth, 800);
    EXPECT_DOUBLE_EQ(one.rowHeight, 34); // 22 + 2 × 6
    EXPECT_DOUBLE_EQ(one.hairline, 1);
    EXPECT_DOUBLE_EQ(two.hairline, 1);
}

// Only a count of exactly one takes the singular. An empty title reads as Untitled, also in the
// accessibility label, where the current window gains a suffix.
TEST(SwitcherLayout, Texts) {
    EXPECT_EQ(windowCountText(0), "0 windows");
    EXPECT_EQ(windowCountText(1), "1 window");
    EXPECT_EQ(windowCountText(2), "2 windows");
    EXPECT_EQ(SwitcherLayout::compute(1, 12, 800).windowCountText, "12 windows");
    EXPECT_EQ(displayTitle(""), "Untitled");
    EXPECT_EQ(displayTitle("notes.txt"), "notes.txt");
    EXPECT_EQ(rowAccessibilityLabel("", false), "Untitled");
    EXPECT_EQ(rowAccessibilityLabel("Inbox", true), "Inbox, current window");
}

// selectedRow keeps an index only when 0 ≤ index < count, so an empty list selects nothing
// whatever the index.
TEST(SwitcherLayout, SelectionOutsideTheRowsSelectsNothing) {
    EXPECT_EQ(selectedRow(0, 3), 0u);
    EXPECT_EQ(selectedRow(2, 3), 2u);
    EXPECT_EQ(selectedRow(3, 3), std::nullopt);
    EXPECT_EQ(selectedRow(-1, 3), std::nullopt);
    EXPECT_EQ(selectedRow(0, 0), std::nullopt);
}

// The viewport is 100 points high in every case. A row from 108 to 142 lies below it, so the
// offset becomes 142 − 100 = 42. A row at 36 lies above an offset of 100, so the offset drops to
// 36. A 150-point row cannot fit, so its top is aligned.
TEST(SwitcherLayout, RevealsARowWithTheLeastScrolling) {
    struct Case {
        double offset, top, height, expected;
    } cases[] = {
        {0, 36, 34, 0},     // already visible
        {0, 108, 34, 42},   // below: its bottom edge meets the viewport's
        {100, 36, 34, 36},  // above: its top edge meets the viewport's
        {0, 200, 150, 200}, // taller than the viewport: its top
    };
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(offsetRevealing(c.offset, 100, c.top, c.height), c.expected);
}

} // namespace
} // namespace ovrik
