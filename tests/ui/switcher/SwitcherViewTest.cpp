/*
 * Drives SwitcherView over the shared switcher fixture. Each test sets up the model, the fake
 * runtime and the system state, builds a view, then reads back its layout, row geometry, scroll
 * offset, card choice, accessibility tree or entrance animation. Time only moves when a test calls
 * runtime->advanceSeconds, so animated values are checked at fixed instants. Several tests also
 * write renders to files for people to compare by eye. One test on its own exercises
 * SwitcherPictures, which caches drawn cards and reuses content pixmaps.
 */
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/SwitcherFixture.h"

#include <QAccessible>
#include <QPainter>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

class SwitcherViewTest : public testing::Test, public test::SwitcherFixture {
protected:
    // Builds a view on the fixture's model, runtime and system. isPreview selects preview
    // behaviour: the scheme test shows a preview follows the host's dark setting instead of the
    // theme's.
    std::unique_ptr<SwitcherView> makeView(bool isPreview = false) {
        return std::make_unique<SwitcherView>(model, *runtime, system, isPreview);
    }
    // Gives titles numbered from 1, "Window 1" to "Window n", so each row has distinct text.
    static std::vector<std::string> titles(size_t n) {
        std::vector<std::string> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back("Window " + std::to_string(i + 1));
        return out;
    }
};

// At scale 1 with no rows, the card keeps its 400-point width and the count text reads "0
// windows", in the plural even for zero.
TEST_F(SwitcherViewTest, AFreshModelShowsTheEmptyState) {
    model->setIsPresented(true);
    model->setAppearance(appearance(ThemePreset::solarizedDark));
    auto view = makeView();
    EXPECT_EQ(view->rowCount(), 0u);
    EXPECT_EQ(view->layout().windowCountText, "0 windows");
    EXPECT_EQ(view->sizeHint().width(), 400);
    const QImage image = test::writeRender(*view, "switcher-empty");
    EXPECT_EQ(image.width(), 400);
}

// Each dimension scales linearly. At scale 1 a row is 34 high in a 400-wide card, with 2 between
// rows. Scale 2 gives 68, 800 and 4, and scale 0.5 gives 17, 200 and 1.
TEST_F(SwitcherViewTest, RowsAreOneRowHighAndTheCardFollowsTheScale) {
    struct Case {
        double scale;
        int width;
        double rowHeight;
    } cases[] = {{1, 400, 34}, {2, 800, 68}, {0.5, 200, 17}};
    for (auto c : cases) {
        SCOPED_TRACE(c.scale);
        fill("Files", titles(3));
        model->setAppearance(appearance(ThemePreset::tokyoNight, c.scale));
        auto view = makeView();
        EXPECT_EQ(view->sizeHint().width(), c.width);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(view->rowRect(i).height(), c.rowHeight);
        EXPECT_DOUBLE_EQ(view->rowRect(1).top() - view->rowRect(0).bottom(), 2 * c.scale);
    }
}

// With a 776-point cap, 18 rows fit and a 19th starts scrolling. The scroll area then holds
// exactly 18 rows: 18 × 34 + 17 × 2 = 646. So the panel height is the same for 18, 19 or 40
// titles.
TEST_F(SwitcherViewTest, LongListsScrollInAreaOfWholeRows) {
    model->setMaxPanelHeight(776);
    fill("Terminal", titles(18));
    auto view = makeView();
    EXPECT_FALSE(view->layout().needsScroll);
    const int natural = view->sizeHint().height();
    fill("Terminal", titles(19));
    EXPECT_TRUE(view->layout().needsScroll);
    EXPECT_DOUBLE_EQ(view->layout().scrollAreaHeight, 646);
    EXPECT_EQ(view->sizeHint().height(), natural); // 18 rows either way
    fill("Terminal", titles(40));
    EXPECT_EQ(view->sizeHint().height(), natural);
}

// The knob is drawn at the list's right edge, 3 points wide and a point in from it: a scrolling
// list's rows, the selected one with its return glyph included, end clear of it.
TEST_F(SwitcherViewTest, AScrollingListsRowsEndClearOfTheScrollKnob) {
    // At scale 1 the knob starts 4 points inside the list's right edge, and rows must end at least
    // 2 more points to its left, so at listRight − 6 or less. At scale 1.5 the limit is listRight
    // − 9.
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        model->setMaxPanelHeight(500);
        model->setAppearance(appearance(ThemePreset::tokyoNight, scale));
        fill("Terminal", titles(3), 1);
        auto view = makeView();
        ASSERT_FALSE(view->layout().needsScroll);
        const double listRight = view->layout().cardWidth - view->layout().contentPadding;
        EXPECT_DOUBLE_EQ(view->rowRect(1).right(), listRight); // nothing to keep clear of
        fill("Terminal", titles(30), 1);
        ASSERT_TRUE(view->layout().needsScroll);
        const double knobLeft = listRight - 4 * scale;
        for (size_t i : {0u, 1u, 2u})
            EXPECT_LE(view->rowRect(i).right(), knobLeft - 2 * scale) << i;
    }
}

// The 200-point cap shows three rows, a viewport of 3 × 34 + 2 × 2 = 106, with rows 36 apart. Row
// 3's bottom is at 3 × 36 + 34 = 142. The least scroll that brings it into view puts that bottom
// at the viewport's bottom: 142 − 106 = 36.
TEST_F(SwitcherViewTest, ScrollsTheSelectionIntoViewWithTheLeastMovement) {
    model->setMaxPanelHeight(200); // three rows are shown
    fill("Terminal", titles(10));
    model->setAppearance(appearance(ThemePreset::rosePineDawn));
    model->setIsPresented(true);
    auto view = makeView();
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 0);

    model->setSelection(3); // one row below: move by one row
    // 0.06 s is partway through the scroll animation, and 0.16 s in total is past its end.
    runtime->advanceSeconds(0.06);
    const double midway = view->scrollOffset();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 36);
    runtime->advanceSeconds(0.1);
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 36);

    model->setSelection(2); // visible already: nothing moves
    runtime->advanceSeconds(0.2);
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 36);

    // Selection 10 is one past the last of ten rows, and the offset stays where it was.
    model->setSelection(10); // out of range: nothing moves
    runtime->advanceSeconds(0.2);
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 36);

    // With reduceMotion set, the offset jumps inside setSelection itself, with no time advanced.
    // Row 9's bottom is 9 × 36 + 34 = 358, and 358 − 106 = 252.
    auto state = system->state();
    state.reduceMotion = true;
    system->setState(state);
    model->setSelection(9); // without animation: at once
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 9 * 36 + 34 - 106);
    test::writeRender(*view, "switcher-scrolled");
}

// A view built while selection 8 is already set starts scrolled to it, at 8 × 36 + 34 − 106 = 216,
// with no animation from 0.
TEST_F(SwitcherViewTest, AScrollingListOpensOnItsSelection) {
    model->setMaxPanelHeight(200);
    fill("Terminal", titles(10), 8);
    auto view = makeView();
    EXPECT_DOUBLE_EQ(view->scrollOffset(), 8 * 36 + 34 - 106);
}

// A long list lays out the titles it shows, not all of them: the selection cycled far past the
// first screenful, either way round, is still laid out, scrolled into view and drawn selected,
// with wrapping titles placing each row below all the taller ones above it.
TEST_F(SwitcherViewTest, ALongListLaysOutWhatItShowsAndFollowsTheSelection) {
    // count is the number of titles. selections are the rows visited in order, jumping both
    // forward and back across the list.
    struct Case {
        bool truncate;
        size_t count;
        std::vector<int64_t> selections;
    };
    for (const Case& c :
         {Case{true, 3000, {1, 2, 30, 2999, 1500, 0}}, Case{false, 400, {1, 25, 90, 399, 3}}}) {
        SCOPED_TRACE(c.truncate ? "truncated titles" : "wrapped titles");
        std::vector<std::string> names = titles(c.count);
        // Every third title, at indexes 0, 3, 6 and on, is made long enough to wrap to two lines
        // when truncation is off.
        for (size_t i = 0; i < names.size(); i += 3)
            names[i] += " with a title long enough to need a second line when titles wrap, and more";
        model->setMaxPanelHeight(776);
        fill("Terminal", names, 0);
        Appearance look = appearance(ThemePreset::tokyoNight);
        look.truncateTitles = c.truncate;
        model->setAppearance(look);
        auto state = system->state();
        state.reduceMotion = true; // the list moves at once
        system->setState(state);
        model->setIsPresented(true);
        auto view = makeView();
        ASSERT_TRUE(view->layout().needsScroll);
        // grab() paints the view, and the test reads laidOutRowCount after each paint.
        view->grab();
        // A screenful is the scroll area's row count plus two. With truncated titles the view must
        // stay within that. With wrapping it may lay out every row up to the selection, since each
        // row's top depends on the heights above it.
        const size_t screenful = view->layout().scrollRowCount + 2;
        EXPECT_LE(view->laidOutRowCount(), screenful);
        // Row 0's top before any scrolling is the content origin. Subtracting it places a row
        // within the content, and that position must fall between scrollOffset and scrollOffset +
        // scrollAreaHeight, with 0.001 slack for rounding.
        const double viewportTop = view->rowRect(0).top();
        const double viewportHeight = view->layout().scrollAreaHeight;
        for (int64_t selection : c.selections) {
            SCOPED_TRACE(selection);
            model->setSelection(selection);
            view->grab();
            const auto index = static_cast<size_t>(selection);
            EXPECT_TRUE(view->rowIsSelected(index));
            const QRectF r = view->rowRect(index).translated(0, -viewportTop);
            EXPECT_GE(r.top(), view->scrollOffset() - 0.001);
            EXPECT_LE(r.bottom(), view->scrollOffset() + viewportHeight + 0.001);
            // Rows at indexes divisible by 3 have two lines, but only when titles wrap; all other
            // rows have one.
            EXPECT_EQ(view->rowLines(index).size(), c.truncate || index % 3 ? 1 : 2);
            if (c.truncate)
                EXPECT_LE(view->laidOutRowCount(), screenful);
            else
                EXPECT_LE(view->laidOutRowCount(), index + screenful);
        }
        // Every row sits below the one before, at the height of its own title.
        double y = 0;
        // Walks every row, including ones far from any selection. Each top must equal the previous
        // bottom plus rowSpacing exactly, starting from 0.
        for (size_t i = 0; i < c.count; i += 1) {
            const QRectF r = view->rowRect(i).translated(0, -viewportTop);
            ASSERT_DOUBLE_EQ(r.top(), y) << i;
            y = r.bottom() + view->layout().rowSpacing;
        }
    }
}

// With truncation, the long title keeps its start "Quarterly" and its ".odt" ending with a marker
// character between them, so the cut is in the middle, and it stays in a plain 34-point row.
TEST_F(SwitcherViewTest, TruncatesLongTitlesInTheMiddleOrWrapsThemOnTwoLines) {
    const std::string title =
        "Quarterly report draft with every appendix and the reviewers' remarks - final version.odt";
    fill("Documents", {title, "Short"}, 1);
    model->setAppearance(appearance(ThemePreset::tokyoNight));
    model->setIsPresented(true);
    auto view = makeView();
    const QStringList one = view->rowLines(0);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].startsWith("Quarterly"));
    EXPECT_TRUE(one[0].endsWith(".odt"));
    EXPECT_TRUE(one[0].contains(QChar(0x2026)));
    EXPECT_DOUBLE_EQ(view->rowRect(0).height(), 34);
    test::writeRender(*view, "switcher-truncated");

    // The same view picks up the new appearance through the model, with no rebuild. The long title
    // reflows into two lines and a taller row, while "Short" is untouched.
    Appearance wrapping = model->appearance();
    wrapping.truncateTitles = false;
    model->setAppearance(wrapping);
    const QStringList two = view->rowLines(0);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[0].startsWith("Quarterly"));
    EXPECT_GT(view->rowRect(0).height(), 34);
    EXPECT_EQ(view->rowLines(1), QStringList{"Short"});
    test::writeRender(*view, "switcher-wrapped");
}

// Transparency of 0.001 still counts as painted, while 0.002 gives the veil. Frostglass gives the
// veil unless reduceTransparency is on or the view is opaque-only; either falls back to the themed
// card. In every case here, the backing is drawn exactly when the card is not themed.
TEST_F(SwitcherViewTest, ChoosesTheCardForTheTheme) {
    struct Case {
        const char* name;
        ThemePreset preset;
        double transparency;
        bool reduceTransparency;
        bool opaqueOnly;
        SwitcherView::Card card;
        bool backing;
    } cases[] = {
        {"follow system", ThemePreset::followSystem, 0, false, false, SwitcherView::Card::none, true},
        {"painted", ThemePreset::tokyoNight, 0, false, false, SwitcherView::Card::themed, false},
        {"barely transparent", ThemePreset::tokyoNight, 0.001, false, false, SwitcherView::Card::themed,
         false},
        {"transparent", ThemePreset::tokyoNight, 0.002, false, false, SwitcherView::Card::veil, true},
        {"glass", ThemePreset::frostglass, 0, false, false, SwitcherView::Card::veil, true},
        {"glass, reduce transparency", ThemePreset::frostglass, 0, true, false, SwitcherView::Card::themed,
         false},
        {"glass, no compositor", ThemePreset::frostglass, 0.3, false, true, SwitcherView::Card::themed,
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = system->state();
        state.reduceTransparency = c.reduceTransparency;
        system->setState(state);
        Appearance a = appearance(c.preset);
        a.transparency = c.transparency;
        model->setAppearance(a);
        auto view = makeView();
        // setOpaqueOnly is applied after construction, and card() reflects it without rebuilding
        // the view.
        view->setOpaqueOnly(c.opaqueOnly);
        EXPECT_EQ(view->card(), c.card);
        EXPECT_EQ(view->drawsBacking(), c.backing);
    }
}

// The theme is light and the system dark. The overlay (isPreview false) draws light as the theme
// says, while a preview draws dark after its host.
TEST_F(SwitcherViewTest, APreviewFollowsItsHostWhileTheOverlayForcesTheThemesScheme) {
    model->setAppearance(appearance(ThemePreset::catppuccinLatte)); // a light theme
    system->setDark(true);
    EXPECT_FALSE(makeView(false)->look().drawsDark);
    EXPECT_TRUE(makeView(true)->look().drawsDark);
}

// Row 1 has an empty title and is read as "Untitled". With window id 102 current, that row, which
// is also the selection, gets ", current window" appended.
TEST_F(SwitcherViewTest, SelectionAndMarkerAreReadAloud) {
    fill("Mail", {"Inbox", "", "Drafts"}, 1);
    model->setCurrentWindowId(102);
    auto view = makeView();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Inbox");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Untitled, current window");
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(list->indexOfChild(list->child(2)), 2);

    // A selection past the rows selects none; a current id no row has marks none.
    model->setSelection(3);
    model->setCurrentWindowId(999);
    // The interface queried earlier is read again, so it reflects model changes made after the
    // query.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list->child(i)->state().selected);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Untitled");
}

// Before presenting, the content is fully transparent. Presenting starts the spring at scale 0.96,
// and at 0.05 s it is partway faded in. By 0.30 s both values are exactly 1 and no frames are
// pending.
TEST_F(SwitcherViewTest, TheContentSpringsInOrWithReduceMotionOnlyFades) {
    fill("Files", titles(2));
    auto view = makeView();
    EXPECT_DOUBLE_EQ(view->entranceFrame().opacity, 0);
    model->setIsPresented(true);
    EXPECT_DOUBLE_EQ(view->entranceFrame().scale, 0.96);
    runtime->advanceSeconds(0.05);
    EXPECT_GT(view->entranceFrame().opacity, 0);
    EXPECT_LT(view->entranceFrame().opacity, 1);
    // The spring's last tenth of a second moves less than half a pixel: it is not drawn.
    runtime->advanceSeconds(0.25);
    EXPECT_DOUBLE_EQ(view->entranceFrame().opacity, 1);
    EXPECT_DOUBLE_EQ(view->entranceFrame().scale, 1);
    EXPECT_EQ(runtime->pendingCount(), 0u); // the frames stop once it has settled

    // Hiding, then presenting again with reduceMotion, restarts the entrance as a fade only: scale
    // is 1 at once, and opacity reaches 1 within 0.12 s.
    model->setIsPresented(false);
    auto state = system->state();
    state.reduceMotion = true;
    system->setState(state);
    model->setIsPresented(true);
    EXPECT_DOUBLE_EQ(view->entranceFrame().scale, 1);
    runtime->advanceSeconds(0.12);
    EXPECT_DOUBLE_EQ(view->entranceFrame().opacity, 1);
}

// A card is drawn once per distinct key, so the repeat returns the same pixmap by cacheKey. A new
// colour and then a one-pixel size change each draw again, three draws in all.
TEST(SwitcherPictures, KeepTheCardForItsSizeAndLookAndReuseTheContentsMemory) {
    SwitcherPictures pictures;
    int draws = 0;
    const auto draw = [&](QPixmap& picture) {
        ++draws;
        QPainter(&picture).fillRect(0, 0, 10, 10, Qt::red);
    };
    SwitcherPictures::CardKey key;
    key.pixels = QSize(40, 30);
    key.top = Qt::black;
    const QPixmap first = pictures.card(key, draw);
    EXPECT_EQ(pictures.card(key, draw).cacheKey(), first.cacheKey());
    EXPECT_EQ(draws, 1);
    key.top = Qt::white; // another look
    EXPECT_EQ(pictures.card(key, draw).toImage().pixelColor(5, 5), QColor(Qt::red));
    key.pixels = QSize(40, 31); // another size
    pictures.card(key, draw);
    EXPECT_EQ(draws, 3);

    // A content handed back is the next one's memory, cleared.
    QPixmap content = pictures.blank(QSize(40, 30), 2);
    content.fill(Qt::blue);
    pictures.handBack(std::move(content));
    // Asking again for the same size and ratio gives a pixmap that keeps ratio 2 and is fully
    // transparent, though the handed-back one was filled blue.
    const QPixmap next = pictures.blank(QSize(40, 30), 2);
    EXPECT_EQ(next.devicePixelRatio(), 2);
    EXPECT_EQ(next.toImage().pixelColor(0, 0).alpha(), 0);
}

// Renders of the main states, for people to look at.
TEST_F(SwitcherViewTest, RendersThemesAndScales) {
    // The cases vary theme, scale, dark mode and differentiateWithoutColor, and mark window 101 or
    // 102 as current. So the renders cover the current-window marker and the checkmark variant.
    struct Case {
        const char* name;
        ThemePreset preset;
        double scale;
        bool dark;
        bool differentiateWithoutColor;
        uint32_t current;
    } cases[] = {
        {"switcher-tokyo-night", ThemePreset::tokyoNight, 1, true, false, 102},
        {"switcher-latte", ThemePreset::catppuccinLatte, 1, false, false, 101},
        {"switcher-latte-checkmark", ThemePreset::catppuccinLatte, 1, false, true, 101},
        {"switcher-gruvbox-scale2", ThemePreset::gruvbox, 2, true, false, 101},
        {"switcher-nightglass", ThemePreset::nightglass, 1, true, false, 101},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = system->state();
        state.differentiateWithoutColor = c.differentiateWithoutColor;
        system->setState(state);
        system->setDark(c.dark);
        model->setAppearance(appearance(c.preset, c.scale));
        fill("Terminal", {"~/src/ovrik — build", "htop", "", "ssh build-server"}, 1);
        model->setCurrentWindowId(c.current);
        model->setAppIcon(platform::IconRef{"", ":/symbols/macwindow.svg"});
        model->setIsPresented(true);
        auto view = makeView();
        const QImage image = test::writeRender(*view, c.name);
        // The render is 400 points wide times the scale, counted in device pixels.
        EXPECT_EQ(image.width(), static_cast<int>(400 * c.scale * image.devicePixelRatio()));
        // Unpresenting here means the next case's setIsPresented(true) is a change again.
        model->setIsPresented(false);
    }
}

} // namespace
} // namespace ovrik
