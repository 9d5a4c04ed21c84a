/*
 * Checks the process-wide SystemPalette against a simulated runtime and desktop appearance. A
 * system colour resolves through the current palette each time it is read. SystemPalette::follow
 * replaces that palette when the appearance changes, but only once the runtime runs the queued
 * notice. The fixture restores the default palette after each test, so no test sees another's
 * look.
 */
#include "core/theming/SystemPalette.h"
#include "core/theming/ColorPrinting.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimSystemAppearance.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// System colours read the process-wide palette; each test leaves the default behind.
class SystemPaletteTest : public testing::Test {
protected:
    // Resetting here matters because system colours read global state, and a dark palette left
    // behind would change later hex checks.
    void TearDown() override { SystemPalette::setCurrent(SystemPalette()); }

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimSystemAppearance> appearance =
        std::make_shared<sim::SimSystemAppearance>(*runtime);
};

TEST_F(SystemPaletteTest, SystemColoursFollowTheDesktopsLook) {
    // The palette follows the appearance only while this handle is held. Resetting it below
    // removes the observer.
    auto following = SystemPalette::follow(appearance);
    Color accent = Color::system(SystemColor::accent);
    Color text = Color::system(SystemColor::primaryText, 0.5);
    Color orange = Color::system(SystemColor::orange);
    EXPECT_EQ(accent.hexString(), "#007AFF");
    EXPECT_EQ(text.hexString(), "#000000");
    // In the default light look the primary text carries 0.85 opacity. Asking for 0.5 of it gives
    // 0.85 × 0.5 = 0.425.
    EXPECT_DOUBLE_EQ(text.opacity(), 0.85 * 0.5);
    const std::string lightOrange = orange.hexString();

    appearance->setDark(true);
    appearance->setAccent({1, 0, 0, 1});
    EXPECT_EQ(accent.hexString(), "#007AFF"); // the notice has not arrived yet
    // Changes reach the palette through the runtime's queue, so colours keep their old look until
    // runDue.
    runtime->runDue();
    EXPECT_EQ(accent.hexString(), "#FF0000");
    EXPECT_EQ(text.hexString(), "#FFFFFF");
    EXPECT_NE(orange.hexString(), lightOrange);
    // Pure red has a relative luminance equal to the red weight, 0.2126.
    EXPECT_DOUBLE_EQ(accent.relativeLuminance(), 0.2126);

    // Resolving gives a fixed colour that no longer follows.
    Color fixed = SystemPalette::current().resolve(text);
    // Resolving turns a system colour into a plain sRGB colour at its full effective opacity. It
    // no longer tracks the palette.
    EXPECT_EQ(fixed.kind(), Color::Kind::srgb);
    EXPECT_DOUBLE_EQ(fixed.opacity(), 0.85 * 0.5);
    following.reset();
    appearance->setDark(false);
    runtime->runDue();
    // With the handle gone, the switch back to light is not heard, and the current palette stays
    // dark.
    EXPECT_EQ(text.hexString(), "#FFFFFF");
    EXPECT_EQ(appearance->observerCount(), 0u);
}

TEST_F(SystemPaletteTest, ObserversHearOnlyOfRealChanges) {
    int calls = 0;
    auto observation = appearance->observe([&] { ++calls; });
    // Setting a value the appearance already has is not a change, so no notice is queued.
    appearance->setDark(false); // already light
    runtime->runDue();
    EXPECT_EQ(calls, 0);
    auto state = appearance->state();
    state.reduceTransparency = true;
    appearance->setState(state);
    runtime->runDue();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(appearance->reduceTransparency());
    appearance->setAccent({0, 1, 0, 1});
    // An observation ended before its notice runs is not called, even though the notice was
    // already queued.
    observation.reset(); // ended before the notice ran
    runtime->runDue();
    EXPECT_EQ(calls, 1);
    EXPECT_LT(appearance->systemVersion().major, 26);
}

TEST_F(SystemPaletteTest, ResolveLeavesOtherColoursAlone) {
    SystemPalette dark(SystemPalette::Look{.dark = true});
    // White, a plain sRGB colour and an HSB colour all come back unchanged. Only system colours
    // depend on the palette.
    for (const Color& c : {Color::white(), Color::srgb(0.1, 0.2, 0.3, 0.4), Color::hsb(0.5, 0.5, 0.5)})
        EXPECT_EQ(dark.resolve(c), c);
    EXPECT_NE(dark.resolve(Color::system(SystemColor::gray)),
              SystemPalette().resolve(Color::system(SystemColor::gray)));
}

} // namespace

// Checks that inScheme keeps the desktop look when the scheme is absent or already light. Forcing
// dark keeps the user's accent but takes the dark scheme's texts and named colours.
TEST(SystemPaletteInScheme, KeepsTheDesktopsLookOrTakesTheOtherSchemesTexts) {
    SystemPalette::Look light;
    light.accent = {1, 0, 0, 1};
    light.primaryText = {0.1, 0.1, 0.1, 1};
    const SystemPalette desktop(light);
    for (auto scheme : {std::optional<ColorScheme>(), std::optional(ColorScheme::light)})
        EXPECT_EQ(desktop.inScheme(scheme).look(), light);
    const SystemPalette dark = desktop.inScheme(ColorScheme::dark);
    EXPECT_TRUE(dark.isDark());
    EXPECT_EQ(dark.look().accent, light.accent); // the user's accent whatever the scheme
    // Both text colours resolve to white hex in the dark scheme. They differ only in opacity,
    // which hexString does not show.
    EXPECT_EQ(dark.resolve(Color::system(SystemColor::primaryText)).hexString(), "#FFFFFF");
    EXPECT_EQ(dark.resolve(Color::system(SystemColor::secondaryText)).hexString(), "#FFFFFF");
    EXPECT_NE(dark.rgba(SystemColor::orange), desktop.rgba(SystemColor::orange));
}
