// The material under both overlays' cards thins with a card the user made see-through, and is
// drawn whole where nothing may show through it.
#include "core/palette/PaletteViewModel.h"
#include "platform/sim/SimSystemAppearance.h"
#include "ui/palette/PaletteView.h"
#include "ui/switcher/SwitcherFixture.h"
#include "ui/switcher/SwitcherPanel.h"
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovrik {
namespace {

namespace td = theme_drawing;

class BackingOpacityTest : public testing::Test, public test::SwitcherFixture {
protected:
    void setReduceTransparency(bool on) {
        auto state = system->state();
        state.reduceTransparency = on;
        system->setState(state);
        runtime->runDue();
    }
};

struct Case {
    const char* name;
    ThemePreset preset;
    std::optional<bool> translucent; // none: the preset's
    double transparency;
    bool compositing, reduceTransparency;
    double backing; // the material's opacity
    double card;    // the opacity of the card over it; 0 where the material is the card
};

const double root = 0.94;
const Case cases[] = {
    // Nothing blurs behind the card: where the user made nothing see-through, nothing shows.
    {"the desktop's look, as it comes", ThemePreset::followSystem, {}, 0, true, false, 1, 0},
    {"a theme, as it comes", ThemePreset::tokyoNight, false, 0, true, false, 1, 1},
    {"the desktop's look at opacity 40 %",
     ThemePreset::followSystem,
     {},
     0.6,
     true,
     false,
     root* std::sqrt(0.4),
     0},
    {"a glass preset", ThemePreset::frostglass, {}, 0, true, false, root* std::sqrt(0.62), 0.62},
    {"opacity 40 %", ThemePreset::tokyoNight, false, 0.6, true, false, root* std::sqrt(0.4), 0.4},
    {"translucent at opacity 40 %, at the floor", ThemePreset::tokyoNight, true, 0.6, true, false,
     root* std::sqrt(0.25), 0.25},
    {"barely transparent", ThemePreset::tokyoNight, false, 0.002, true, false, root* std::sqrt(0.998), 0.998},
    {"no compositor", ThemePreset::followSystem, {}, 0.6, false, false, 1, 0},
    {"reduce transparency", ThemePreset::followSystem, {}, 0.6, true, true, 1, 0},
};

// The opacity of one pixel of the card's padding: the material with the card over it.
double coverage(const Case& c) {
    return 1 - (1 - c.backing) * (1 - c.card);
}

TEST_F(BackingOpacityTest, TheMaterialThinsWithTheCardUnlessItMustBeOpaque) {
    fill("Terminal", {"one", "two"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReduceTransparency(c.reduceTransparency);
        Appearance a = appearance(c.preset);
        a.cardTranslucent = c.translucent;
        a.transparency = c.transparency;
        model->setAppearance(a);

        SwitcherPanel panel(model, *runtime, system, c.compositing);
        panel.present(HUDPlacement::mouseScreen);
        runtime->advanceSeconds(0.5);
        const SwitcherLook& look = panel.view()->look();
        // The look's ink was made for the material as the view paints it.
        EXPECT_NEAR(look.backingOpacity, c.backing, 1e-9);
        // Beside the rows, inside the card's padding: the material and the card, nothing else.
        const QImage image = panel.grab().toImage();
        EXPECT_NEAR(image.pixelColor(image.width() - 4, image.height() / 2).alphaF(), coverage(c), 2.5 / 255);
        panel.teardown();

        auto paletteModel = std::make_shared<PaletteViewModel>();
        paletteModel->setAppearance(a);
        PaletteView palette(paletteModel, {}, *runtime, system);
        palette.setOpaqueOnly(!c.compositing);
        palette.adjustSize();
        const QImage drawn = palette.grab().toImage();
        EXPECT_NEAR(drawn.pixelColor(drawn.width() - 3, drawn.height() / 2).alphaF(), coverage(c), 2.5 / 255);
    }
}

} // namespace
} // namespace ovrik
