/*
 * Checks two things about the palette's view model. First, rows compare equal by window id and by
 * titles and application names taken in canonical composed form; pid, icon, bounds and bundle id
 * are ignored. Second, a new model starts with empty or default values, and each setter call emits
 * the matching property on `changed`.
 */
#include "core/palette/PaletteViewModel.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(PaletteViewModel, ItemsAreEqualByWindowAndTexts) {
    PaletteViewModel::Item a;
    a.id = 7;
    a.pid = 1;
    a.windowTitle = "caf\xC3\xA9";
    a.appName = "Mail";
    auto b = a;
    b.pid = 2;
    b.icon = platform::IconRef{"mail", ""};
    b.bounds = platform::Rect{1, 2, 3, 4};
    b.bundleId = "org.mail";
    b.windowTitle = "cafe\xCC\x81"; // canonically the same title
    EXPECT_EQ(a, b);
    auto c = a;
    c.id = 8;
    EXPECT_NE(a, c);
    // A list compares row by row, whatever pool its rows come from.
    auto pool = std::make_shared<const std::vector<PaletteItem>>(std::vector<PaletteItem>{c, b});
    // Index 1 of the pool picks `b`, which equals `a`, so the pooled one-row list equals a list
    // built directly from `a`.
    EXPECT_EQ(PaletteItems(pool, {1}), PaletteItems({a}));
    // The pooled list reads `c, b` and the other reads `a, c`, so the rows already differ at the
    // first position.
    EXPECT_NE(PaletteItems(pool, {0, 1}), PaletteItems({a, c}));
}

TEST(PaletteViewModel, StartsEmptyAndAnnouncesEveryWrite) {
    PaletteViewModel m;
    EXPECT_EQ(m.query(), "");
    EXPECT_TRUE(m.items().empty());
    EXPECT_EQ(m.selection(), 0);
    EXPECT_EQ(m.appearance(), Appearance{});
    EXPECT_FALSE(m.isPresented());
    EXPECT_FALSE(m.isLoading());

    std::vector<PaletteViewModel::Property> seen;
    auto conn = m.changed.connect([&](PaletteViewModel::Property p) { seen.push_back(p); });
    using P = PaletteViewModel::Property;
    m.setQuery("a");
    m.setItems({});
    m.setSelection(0); // unchanged values are announced too
    m.setAppearance({});
    m.setPresented(true);
    m.setLoading(true);
    // The signals arrive in the same order as the setter calls, one for each call.
    EXPECT_EQ(seen, (std::vector<P>{P::query, P::items, P::selection, P::appearance, P::isPresented,
                                    P::isLoading}));
}
