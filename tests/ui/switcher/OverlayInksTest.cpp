// Every text the two overlays draw, in the colours their views take from the theme, reads on
// what it is drawn on: the card (the desktop's material under a card that shows it), a key cap,
// the window-count chip, the selected row.
#include "core/config/Appearance.h"
#include "core/theming/DesignSystem.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimSystemAppearance.h"
#include "ui/design/Chip.h"
#include "ui/palette/PaletteLook.h"
#include "ui/switcher/SwitcherLook.h"
#include "ui/switcher/ThemeDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrik {
namespace {

namespace td = theme_drawing;

struct Look {
    std::string name;
    Appearance appearance;
};

// Every preset as it is and with a filled selection; the desktop's own look, light and dark, in
// every tint.
std::vector<Look> looks() {
    std::vector<Look> out;
    for (ThemePreset preset : allCases<ThemePreset>()) {
        if (preset == ThemePreset::followSystem || preset == ThemePreset::custom)
            continue;
        Appearance a;
        a.themePreset = preset;
        out.push_back({std::string(rawValue(preset)), a});
        a.selectionFilled = true;
        out.push_back({std::string(rawValue(preset)) + " filled", a});
    }
    for (HUDTheme scheme : {HUDTheme::light, HUDTheme::dark})
        for (HUDTint tint : allCases<HUDTint>()) {
            Appearance a;
            a.themePreset = ThemePreset::followSystem;
            a.theme = scheme;
            a.accent = tint;
            out.push_back(
                {"follow-system " + std::string(rawValue(scheme)) + " " + std::string(rawValue(tint)), a});
        }
    return out;
}

QColor withWhite(const QColor& c, double amount) {
    return QColor::fromRgbF(std::min(1.0, c.redF() + amount), std::min(1.0, c.greenF() + amount),
                            std::min(1.0, c.blueF() + amount));
}

// The card where text sits: the painted card's two ends, over the material where the card lets it
// show (the material alone for the desktop's own look).
std::vector<QColor> cardEnds(const QColor& top, const QColor& bottom, bool glass, bool showsThrough,
                             double fillOpacity, bool dark) {
    if (!glass && !showsThrough)
        return {top, bottom};
    const auto [materialTop, materialBottom] = td::backingColors(dark);
    if (glass)
        return {materialTop, materialBottom};
    auto faded = [fillOpacity](QColor c) {
        c.setAlphaF(c.alphaF() * fillOpacity);
        return c;
    };
    return {td::over(faded(top), materialTop), td::over(faded(bottom), materialBottom)};
}

std::vector<QColor> keyCaps(const std::vector<QColor>& card, QColor border) {
    border.setAlphaF(border.alphaF() * 0.6);
    return {td::over(border, card[0]), td::over(border, card[1])};
}

// A filled selection: the gradient's two ends, bare and under the top of its highlight; an
// outlined one: its slot.
std::vector<QColor> selection(bool filled, const QColor& accent, const QColor& accentEnd,
                              const QColor& slot) {
    if (!filled)
        return {slot};
    return {accent, accentEnd, withWhite(accent, 0.22), withWhite(accentEnd, 0.22)};
}

class Reads {
public:
    explicit Reads(std::string look) : look_(std::move(look)) {}
    void on(const char* what, const QColor& ink, const std::vector<QColor>& surfaces) {
        for (const QColor& s : surfaces) {
            const QColor drawn = td::over(ink, s);
            EXPECT_GE(td::contrastRatio(drawn, s), 4.5)
                << look_ << ": " << what << " " << ink.name(QColor::HexArgb).toStdString() << " on "
                << s.name().toStdString();
        }
    }

private:
    std::string look_;
};

class OverlayInksTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { system->setDark(GetParam()); }
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimSystemAppearance> system = std::make_shared<sim::SimSystemAppearance>(*runtime);
};

TEST_P(OverlayInksTest, EveryTextTheAppSwitcherDrawsReads) {
    for (const Look& look : looks()) {
        const SwitcherLook l = SwitcherLook::resolve(look.appearance, *system, true, false);
        Reads reads(look.name);
        const auto card = cardEnds(l.cardTop, l.cardBottom, l.usesSystemGlass, l.showsThroughBacking,
                                   l.cardFillOpacity, l.drawsDark);
        reads.on("name and titles", l.text, card);
        reads.on("empty state and hints", l.textSecondary, card);
        reads.on("key cap glyphs", l.textSecondary, keyCaps(card, l.border));
        // The chip sits in the header, where an opaque card's sheen lightens it.
        std::vector<QColor> header = card;
        if (!l.usesSystemGlass && !l.showsThroughBacking) {
            const double sheen = std::clamp((1 - l.cardTopLuminance) * 0.1, 0.0, 1.0);
            header.push_back(withWhite(card[0], sheen));
            header.push_back(withWhite(card[1], sheen));
        }
        std::vector<QColor> chip;
        for (const QColor& c : header)
            chip.push_back(td::over(Chip::fill(Chip::Style::neutral, l.chip), c));
        reads.on("window count", Chip::foreground(Chip::Style::neutral, l.chip), chip);
        reads.on("selected title", l.selectionInk,
                 selection(l.selectionFilled, l.accent, l.accentEnd, l.selectionSlot));
    }
}

TEST_P(OverlayInksTest, EveryTextTheSearchSwitcherDrawsReads) {
    for (const Look& look : looks()) {
        const PaletteLook l = PaletteLook::from(look.appearance, SystemPalette::from(*system), {});
        const ResolvedTheme& t = l.theme;
        Reads reads(look.name);
        const auto card = cardEnds(l.cardTop, l.cardBottom, t.usesSystemGlass, t.showsThroughBacking(),
                                   t.cardFillOpacity(), l.drawsDark);
        reads.on("query and titles", l.text, card);
        reads.on("placeholder, application names, empty state, hints and count", l.textSecondary, card);
        reads.on("key cap glyphs", l.textSecondary, keyCaps(card, l.border));
        const auto selected =
            selection(t.selectionFilled, l.accent, l.accentEnd, toQColor(t.selectionSlot()));
        reads.on("matched characters", l.matchInk, card);
        if (!t.selectionFilled)
            reads.on("matched characters, selected", l.matchInk, selected);
        reads.on("selected title", l.selectionInk, selected);
        reads.on("selected application name", l.selectionInkSecondary, selected);
        reads.on("selected query text", l.accentText, {l.accent});
    }
}

// Where the user thinned the card, and the material with it, the text still reads whether a black
// or a white window is behind (the card over the material as drawn, over each); where no ink
// could read over both, it is the ink that reads best: white or black.
TEST_P(OverlayInksTest, TextReadsOverBlackOrWhiteThroughAThinnedCard) {
    auto worst = [](const QColor& ink, const std::vector<QColor>& on) {
        double least = 21;
        for (const QColor& s : on)
            least = std::min(least, td::contrastRatio(td::over(ink, s), s));
        return least;
    };
    for (Look look : looks()) {
        for (double transparency : {0.3, 0.6, 0.7}) {
            look.appearance.transparency = transparency;
            const std::string name = look.name + " at " + std::to_string(transparency);
            const SwitcherLook s = SwitcherLook::resolve(look.appearance, *system, true, false);
            const PaletteLook p = PaletteLook::from(look.appearance, SystemPalette::from(*system), {});
            const double material = td::backingOpacity(s.cardFillOpacity, false);
            const double card = s.usesSystemGlass ? 0 : s.cardFillOpacity;
            const auto [materialTop, materialBottom] = td::backingColors(s.drawsDark);
            std::vector<QColor> seen;
            for (const QColor& behind : {QColor(Qt::black), QColor(Qt::white)})
                for (const auto& [end, shade] :
                     {std::pair{s.cardTop, materialTop}, std::pair{s.cardBottom, materialBottom}}) {
                    QColor m = shade, c = end;
                    m.setAlphaF(material);
                    c.setAlphaF(c.alphaF() * card);
                    seen.push_back(td::over(c, td::over(m, behind)));
                }
            const double best = std::max(worst(Qt::white, seen), worst(Qt::black, seen));
            const double least = std::min(4.5, best - 0.01);
            for (const auto& [what, ink] : {std::pair{"App Switcher text", s.text},
                                            {"App Switcher secondary text", s.textSecondary},
                                            {"search switcher text", p.text},
                                            {"search switcher secondary text", p.textSecondary}})
                EXPECT_GE(worst(ink, seen), least) << name << ": " << what;
        }
    }
}

// The text colours are made for the material as the view paints it, in both overlays alike: over
// an opaque material (no compositor, reduce transparency, or nothing made see-through) nothing
// shows through, so the desktop's own ink is moved no further than the reading contrast; over a
// thinned one it keeps the margin for what shows through.
TEST_P(OverlayInksTest, InkIsMadeForTheMaterialAsPainted) {
    struct Case {
        const char* name;
        double transparency;
        bool opaqueOnly, reduceTransparency, opaque;
    };
    const Case cases[] = {{"as it comes", 0, false, false, true},
                          {"see-through, no compositor", 0.3, true, false, true},
                          {"see-through, reduce transparency", 0.3, false, true, true},
                          {"see-through", 0.3, false, false, false}};
    auto worst = [](const QColor& ink, const std::vector<QColor>& on) {
        double least = 21;
        for (const QColor& s : on)
            least = std::min(least, td::contrastRatio(td::over(ink, s), s));
        return least;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = system->state();
        state.reduceTransparency = c.reduceTransparency;
        system->setState(state);
        Appearance a;
        a.themePreset = ThemePreset::followSystem;
        a.transparency = c.transparency;
        const SwitcherLook s = SwitcherLook::resolve(a, *system, true, c.opaqueOnly);
        const PaletteLook p = PaletteLook::from(a, SystemPalette::from(*system),
                                                {true, c.opaqueOnly, c.reduceTransparency, false});
        EXPECT_EQ(s.backingOpacity >= 1, c.opaque) << s.backingOpacity;
        EXPECT_EQ(p.backingOpacity, s.backingOpacity);
        // The material's two ends and a key cap over each: what the text is drawn on.
        const auto surfaces = td::textSurfaces(s.cardTop, s.cardBottom, 0, s.border, s.drawsDark);
        for (const auto& [what, ink] : {std::pair{"App Switcher secondary text", s.textSecondary},
                                        {"search switcher secondary text", p.textSecondary}}) {
            const double least = worst(ink, surfaces);
            EXPECT_GE(least, td::kTextContrast) << what;
            if (c.opaque)
                EXPECT_LT(least, td::kMaterialContrast) << what << ": darkened for a see-through material";
            else
                EXPECT_GE(least, td::kMaterialContrast) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, OverlayInksTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Dark") : std::string("Light");
                         });

} // namespace
} // namespace ovrik
