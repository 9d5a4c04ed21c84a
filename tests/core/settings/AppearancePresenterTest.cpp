/*
 * Tests the appearance presenter against a fixture of pane services. Each test writes a Config
 * into the fixture's file, makes a presenter for one surface, and drives it with calls such as
 * selectPreset, setOpacity, applyClipboardCode or fixContrast. It then compares the stored
 * appearance with the presenter's own getters. Saves are counted from the fixture file system's
 * journal, and copy feedback is timed by advancing the fixture's simulated runtime clock.
 */
#include "core/settings/AppearancePresenter.h"

#include "core/settings/PaneServicesFixture.h"
#include "core/theming/AppearanceTheme.h"
#include "core/theming/ThemePresets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

// Sets only the switcher's appearance, under options.appearance. The palette's appearance keeps
// its default, and the first test's last check relies on that.
Config withSwitcher(ThemePreset preset, std::optional<std::string> code = std::nullopt) {
    Config c;
    c.options.appearance.themePreset = preset;
    c.options.appearance.customThemeCode = std::move(code);
    return c;
}

struct AppearancePresenterTest : testing::Test {
    // The default argument lets gtest build the fixture with no arguments; the fixture then starts
    // from a default Config.
    explicit AppearancePresenterTest(const Config& config = Config{}) : fixture(config) {}

    // Each call builds a new presenter on the same services, so a presenter made after load()
    // starts from the edited file. The surface defaults to the switcher.
    std::shared_ptr<AppearancePresenter> make(AppearanceSurface surface = AppearanceSurface::switcher) {
        return AppearancePresenter::create(fixture.services, surface);
    }
    // The file is rewritten through the fixture's editFile. Tests make their presenter only after
    // this call.
    void load(const Config& config) { fixture.editFile(config); }
    // Counts only journal entries that read exactly "writeAtomically " plus the config path, so
    // writes to other paths and other operations are not counted. Tests clear the journal first so
    // that only the writes they cause are counted.
    size_t saves() const {
        return std::count(fixture.fs->journal().begin(), fixture.fs->journal().end(),
                          std::string("writeAtomically ") + test::SettingsFixture::kConfigPath);
    }
    // Rereads the stored file on every call and returns a reference into the savedConfig member.
    // The reference stays valid until the next call replaces that member.
    const Appearance& saved() {
        savedConfig = fixture.saved();
        return savedConfig.options.appearance;
    }

    test::PaneServicesFixture fixture;
    Config savedConfig;
};

// Choosing custom seeds the stored code once, from the current preset's theme. Later preset
// changes keep that code rather than replace it, and returning to custom shows it again.
TEST_F(AppearancePresenterTest, PresetSelectionSeedsTheCustomThemeOnceAndKeepsIt) {
    struct Step {
        ThemePreset select;
        ThemePreset expectedPreset;
        std::optional<std::string> expectedCode;
    };
    struct Case {
        const char* name;
        Config start;
        std::vector<Step> steps;
    };
    // Expected codes come from the themes themselves, so the test does not depend on how a code is
    // spelled.
    const std::string tokyo = Theme::tokyoNight().shareCode();
    const std::string gruvbox = Theme::gruvbox().shareCode();
    // Trace of the first case: custom stores Tokyo Night's code; gruvbox then changes only the
    // preset, and the code stays Tokyo Night's; custom again finds that code unchanged. Following
    // the desktop also seeds Tokyo Night's code. An unreadable stored code is kept as text and is
    // not replaced by a seed.
    const Case cases[] = {
        {"from Tokyo Night, to a preset and back",
         withSwitcher(ThemePreset::tokyoNight),
         {{ThemePreset::custom, ThemePreset::custom, tokyo},
          {ThemePreset::gruvbox, ThemePreset::gruvbox, tokyo},
          {ThemePreset::custom, ThemePreset::custom, tokyo}}},
        {"from following the desktop",
         withSwitcher(ThemePreset::followSystem),
         {{ThemePreset::custom, ThemePreset::custom, tokyo}}},
        {"from Gruvbox",
         withSwitcher(ThemePreset::gruvbox),
         {{ThemePreset::custom, ThemePreset::custom, gruvbox}}},
        {"presets alone store no code",
         withSwitcher(ThemePreset::followSystem),
         {{ThemePreset::solarizedLight, ThemePreset::solarizedLight, std::nullopt},
          {ThemePreset::followSystem, ThemePreset::followSystem, std::nullopt}}},
        {"an unreadable stored code is kept",
         withSwitcher(ThemePreset::gruvbox, "not a code"),
         {{ThemePreset::custom, ThemePreset::custom, "not a code"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the file and makes its own presenter, so no state carries over between
        // cases.
        load(c.start);
        auto presenter = make();
        for (const Step& step : c.steps) {
            presenter->selectPreset(step.select);
            EXPECT_EQ(saved().themePreset, step.expectedPreset);
            EXPECT_EQ(saved().customThemeCode, step.expectedCode);
            // After every step the presenter's appearance must equal the stored one, so it holds
            // no change that was not saved.
            EXPECT_EQ(presenter->appearance(), saved());
        }
    }
    // The custom swatch shows the seeded theme.
    load(withSwitcher(ThemePreset::tokyoNight));
    auto presenter = make();
    presenter->selectPreset(ThemePreset::custom);
    // The swatch for custom is the theme decoded from the seeded code, not a fixed preset.
    EXPECT_EQ(presenter->swatchTheme(ThemePreset::custom), Theme::tokyoNight());
    // The search switcher keeps its own appearance.
    EXPECT_EQ(fixture.saved().palette.appearance, Config{}.palette.appearance);
}

// Setting the current preset, scale or opacity again writes nothing; a different preset writes
// exactly once.
TEST_F(AppearancePresenterTest, ChoosingTheSelectedPresetOrTheStoredValueWritesNothing) {
    load(withSwitcher(ThemePreset::kanagawa));
    auto presenter = make();
    // Clears the writes made while loading and creating the presenter.
    fixture.fs->clearJournal();
    presenter->selectPreset(ThemePreset::kanagawa);
    presenter->setScale(presenter->appearance().scale);
    presenter->setOpacity(presenter->opacity());
    EXPECT_EQ(saves(), 0u);
    presenter->selectPreset(ThemePreset::everforest);
    EXPECT_EQ(saves(), 1u);
}

// Trace of the table: following the desktop shows the follow card and no theme cards or opacity. A
// named preset shows theme cards and opacity, and only custom shows the colours card. Truncate
// titles shows only on the switcher surface.
TEST_F(AppearancePresenterTest, CardsFollowThePresetAndTheSurface) {
    struct Case {
        ThemePreset preset;
        AppearanceSurface surface;
        // The colors flag is checked against both showsColorsCard and showsAutoDerive.
        bool follow, colors, themeCards, opacity, truncate;
    };
    const Case cases[] = {
        {ThemePreset::followSystem, AppearanceSurface::switcher, true, false, false, false, true},
        {ThemePreset::followSystem, AppearanceSurface::searchSwitch, true, false, false, false, false},
        {ThemePreset::gruvboxLight, AppearanceSurface::switcher, false, false, true, true, true},
        {ThemePreset::custom, AppearanceSurface::searchSwitch, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.preset)));
        Config config;
        config.options.appearance.themePreset = c.preset;
        // Both sections get the same preset, so the result holds whichever section the surface
        // reads.
        config.palette.appearance.themePreset = c.preset;
        load(config);
        auto p = make(c.surface);
        EXPECT_EQ(p->showsFollowSystemCard(), c.follow);
        EXPECT_EQ(p->showsColorsCard(), c.colors);
        EXPECT_EQ(p->showsAutoDerive(), c.colors);
        EXPECT_EQ(p->showsThemeCards(), c.themeCards);
        EXPECT_EQ(p->showsOpacity(), c.opacity);
        EXPECT_EQ(p->showsTruncateTitles(), c.truncate);
    }
    // The switcher edits nine colour roles. The search switcher edits eight, and none of them
    // points at Theme::marker.
    EXPECT_EQ(AppearancePresenter::colorRoles(AppearanceSurface::switcher).size(), 9u);
    auto palette = AppearancePresenter::colorRoles(AppearanceSurface::searchSwitch);
    ASSERT_EQ(palette.size(), 8u);
    EXPECT_TRUE(std::none_of(palette.begin(), palette.end(),
                             [](const auto& role) { return role.field == &Theme::marker; }));
}

TEST_F(AppearancePresenterTest, SliderTextsAndSteps) {
    // Percentages round to whole numbers: 0.125 is 12.5%, shown as "13%".
    const std::pair<double, const char*> percents[] = {{1.2, "120%"}, {2.0, "200%"},  {0.8, "80%"},
                                                       {0.3, "30%"},  {0.125, "13%"}, {1.0, "100%"}};
    for (auto [value, text] : percents)
        EXPECT_EQ(AppearancePresenter::percentText(value), text) << value;
    // Zero reads "None", and whole widths drop the decimal: 1 gives "1pt", 1.5 gives "1.5pt".
    const std::pair<double, const char*> borders[] = {{0, "None"},    {0.5, "0.5pt"}, {1, "1pt"},
                                                      {1.5, "1.5pt"}, {2.5, "2.5pt"}, {3, "3pt"}};
    for (auto [value, text] : borders)
        EXPECT_EQ(AppearancePresenter::borderWidthLabel(value), text) << value;

    // Stored values outside the range put the knob at the nearest end.
    const auto& size = AppearancePresenter::kSizeSlider;
    // Position 12 reads 1.2, so a stored 2.0 is clamped to the top position, 15, and a stored 0.5
    // to the bottom one, 8.
    EXPECT_EQ(size.position(2.0), 15);
    EXPECT_EQ(size.position(0.5), 8);
    EXPECT_EQ(size.position(1.2), 12);
    EXPECT_EQ(size.value(12), 1.2);
    // Opacity and border each have their own step: position 17 reads 0.85 and position 3 reads
    // 1.5.
    EXPECT_EQ(AppearancePresenter::kOpacitySlider.value(17), 0.85);
    EXPECT_EQ(AppearancePresenter::kBorderSlider.value(3), 1.5);
}

// Opacity is shown as one minus the stored transparency. Writes are clamped, but a stored value
// outside the range is still read as it is.
TEST_F(AppearancePresenterTest, OpacityIsStoredAsTransparencyWithinItsRange) {
    Config config = withSwitcher(ThemePreset::tokyoNight);
    config.options.appearance.transparency = 0.7; // the file allows it; the slider does not
    load(config);
    auto p = make();
    // 1 − 0.7 gives 0.3, below what the slider can write, and it is still shown as "30%".
    EXPECT_DOUBLE_EQ(p->opacity(), 0.3);
    EXPECT_EQ(AppearancePresenter::percentText(p->opacity()), "30%");
    // Trace: opacity 1.0, 0.4 and 0.85 store 0.0, 0.6 and 0.15. Opacity 0.2 is raised to 0.4 and
    // stores 0.6, and 1.3 is capped at 1.0 and stores 0.0.
    const std::pair<double, double> writes[] = {{1.0, 0.0}, {0.4, 0.6}, {0.85, 0.15}, {0.2, 0.6}, {1.3, 0.0}};
    for (auto [opacity, transparency] : writes) {
        p->setOpacity(opacity);
        EXPECT_EQ(saved().transparency, transparency) << opacity;
    }
}

// A paste in any accepted form switches to custom and stores the theme in share-code form. A
// rejected paste sets kPasteError, writes nothing and keeps the preset.
TEST_F(AppearancePresenterTest, PasteAcceptsEveryCodeFormAndRejectsAnythingElse) {
    const Theme pasted = Theme::catppuccinLatte();
    struct Case {
        const char* name;
        std::optional<std::string> clipboard;
        std::optional<Theme> theme; // none: rejected
    };
    const Case cases[] = {
        {"full code", pasted.fullCode(), pasted},
        {"compact code", Theme::fromSeed(pasted.seed()).shareCode(), Theme::fromSeed(pasted.seed())},
        {"legacy list", std::string("1A1B26, 13131B, 7AA2F7, 000000"),
         Theme::fromLegacyShareCode("1A1B26,13131B,7AA2F7,000000")},
        {"plain text", std::string("my favourite colours"), std::nullopt},
        {"empty", std::string(), std::nullopt},
        {"nothing on the clipboard", std::nullopt, std::nullopt},
        {"a damaged code", std::string("ctd2_AAAA"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(withSwitcher(ThemePreset::gruvbox));
        auto p = make();
        fixture.clipboard->content = c.clipboard;
        // Cleared after loading so that a rejected paste can be shown to write nothing.
        fixture.fs->clearJournal();
        p->applyClipboardCode();
        if (c.theme) {
            // The expected theme is decoded with Theme::fromPasteCode and compared by full code,
            // so the check is on the theme, not on the pasted text.
            const Theme decoded = *Theme::fromPasteCode(*c.clipboard);
            EXPECT_EQ(decoded.fullCode(), c.theme->fullCode());
            EXPECT_FALSE(p->pasteError());
            EXPECT_EQ(saved().themePreset, ThemePreset::custom);
            // Stored in today's form, whatever form was pasted.
            EXPECT_EQ(saved().customThemeCode, decoded.shareCode());
            // Text that does not start with "ctd" (the legacy list here) must not be stored
            // verbatim.
            if (c.clipboard->find("ctd") != 0) {
                EXPECT_NE(saved().customThemeCode, c.clipboard); // a legacy list is stored as a code
            }
            // The theme that the stored appearance yields must match the pasted theme.
            EXPECT_EQ(editingTheme(saved()).fullCode(), c.theme->fullCode());
        } else {
            EXPECT_EQ(p->pasteError(), std::string(AppearancePresenter::kPasteError));
            EXPECT_EQ(saves(), 0u);
            EXPECT_EQ(saved().themePreset, ThemePreset::gruvbox);
        }
    }
}

// Choosing a preset leaves an earlier paste error in place; only a valid paste clears it, and that
// paste also fires changed.
TEST_F(AppearancePresenterTest, AValidPasteClearsTheLastError) {
    auto p = make();
    int changes = 0;
    auto connection = p->changed.connect([&] { ++changes; });
    fixture.clipboard->content = "nope";
    p->applyClipboardCode();
    EXPECT_TRUE(p->pasteError());
    p->selectPreset(ThemePreset::gruvbox); // presets leave the error
    EXPECT_TRUE(p->pasteError());
    fixture.clipboard->content = Theme::gruvbox().shareCode();
    // Resets the counter so that only the valid paste's change notifications are counted.
    changes = 0;
    p->applyClipboardCode();
    EXPECT_FALSE(p->pasteError());
    EXPECT_GE(changes, 1);
    EXPECT_EQ(saved().themePreset, ThemePreset::custom);
}

TEST_F(AppearancePresenterTest, FixContrastRepairsUnreadableTextAndStoresAFullCode) {
    // The theme is seeded and then given a text colour so close to the background that isLegible
    // fails.
    Theme dim = Theme::fromSeed(ThemeSeed{*Color::fromHex("0B0B0E"), *Color::fromHex("7AA2F7")});
    dim.text = *Color::fromHex("2A2A2E");
    // Guards the premise: a legible theme here would leave nothing to fix.
    ASSERT_FALSE(dim.isLegible());
    load(withSwitcher(ThemePreset::custom, dim.shareCode()));
    auto p = make();
    EXPECT_TRUE(p->showsLowContrast());
    // The fix changes only the text colour and keeps the background. The stored code is a full
    // code, not the compact share code.
    p->fixContrast();
    EXPECT_FALSE(p->showsLowContrast());
    const Theme fixed = editingTheme(saved());
    EXPECT_TRUE(fixed.isLegible());
    EXPECT_NE(fixed.text, dim.text);
    // Contrast of the repaired text against the background must reach at least 4.5 to 1.
    EXPECT_GE(fixed.text.contrastRatio(fixed.background), 4.5);
    EXPECT_EQ(fixed.background, dim.background);
    EXPECT_EQ(saved().customThemeCode, fixed.fullCode());
}

// A colour edit stores a full code. Auto-derive rebuilds the theme from its seed and stores the
// compact code.
TEST_F(AppearancePresenterTest, ColourEditsStoreAFullCodeAndAutoDeriveACompactOne) {
    load(withSwitcher(ThemePreset::custom, Theme::tokyoNight().shareCode()));
    auto p = make();
    const Color pink = Color::fromBytes(0xFF, 0x66, 0xCC);
    p->setRoleColor(&Theme::text, pink);
    EXPECT_EQ(p->roleColor(&Theme::text), pink);
    EXPECT_EQ(saved().customThemeCode, editingTheme(saved()).fullCode());
    EXPECT_EQ(p->currentThemeCode(), editingTheme(saved()).fullCode());
    p->autoDerive();
    const Theme derived = editingTheme(saved());
    // The derived theme equals the theme rebuilt from its own seed, so the compact seed code below
    // describes it completely.
    EXPECT_EQ(derived, Theme::fromSeed(derived.seed()));
    EXPECT_EQ(saved().customThemeCode, derived.seed().compactCode());
    // From a built-in preset, an edit starts the custom theme from that preset.
    load(withSwitcher(ThemePreset::everforest));
    auto q = make();
    q->setRoleColor(&Theme::accent, pink);
    EXPECT_EQ(saved().themePreset, ThemePreset::custom);
    // Only the accent was edited, so everforest's background shows that the custom theme was
    // started from that preset.
    EXPECT_EQ(editingTheme(saved()).background, Theme::everforest().background);
}

// An override reads the theme's value until one is stored. Storing the theme's own value still
// records it, and overrides never touch the preset or the custom code.
TEST_F(AppearancePresenterTest, OverridesReadTheThemeUntilStoredAndLeaveThePresetAlone) {
    load(withSwitcher(ThemePreset::frostglass));
    auto p = make();
    const Theme& frost = Theme::frostglass();
    // Each override is read from a pair: the Appearance field that may hold a stored value, and
    // the Theme field used as the fallback.
    EXPECT_EQ(p->overrideValue(&Appearance::selectionFilled, &Theme::selectionFilled), frost.selectionFilled);
    EXPECT_EQ(p->overrideValue(&Appearance::cardTranslucent, &Theme::translucent), frost.translucent);
    EXPECT_EQ(p->cardBorderWidth(), frost.borderWidth);
    // Choosing the theme's own value still records it.
    p->setOverride(&Appearance::selectionFilled, frost.selectionFilled);
    // A width of zero is stored and shown as "None".
    p->setCardBorderWidth(0);
    EXPECT_EQ(saved().selectionFilled, frost.selectionFilled);
    EXPECT_EQ(saved().cardBorderWidth, 0.0);
    EXPECT_EQ(saved().themePreset, ThemePreset::frostglass);
    EXPECT_EQ(saved().customThemeCode, std::nullopt);
    EXPECT_EQ(AppearancePresenter::borderWidthLabel(p->cardBorderWidth()), "None");
    // Following the desktop: no theme, the fallbacks.
    load(withSwitcher(ThemePreset::followSystem));
    auto q = make();
    // With no theme and nothing stored, selectionGlow reads false and the card border width falls
    // back to 1.0.
    EXPECT_FALSE(q->overrideValue(&Appearance::selectionGlow, &Theme::selectionGlow));
    EXPECT_EQ(q->cardBorderWidth(), 1.0);
}

// Copying shows feedback for 1.4 s from the first copy; a second copy does not extend it.
TEST_F(AppearancePresenterTest, CopyPutsTheCodeOnTheClipboardAndSaysSoFor1Point4Seconds) {
    load(withSwitcher(ThemePreset::synthwave));
    auto p = make();
    p->copyCurrentCode();
    EXPECT_EQ(fixture.clipboard->content, Theme::synthwave().shareCode());
    EXPECT_TRUE(p->justCopied());
    // At 1.0 s a second copy is made. At 1.39 s the first copy's feedback is still shown, and at
    // 1.41 s it has ended.
    fixture.runtime->advanceSeconds(1.0);
    p->copyCurrentCode(); // does not postpone the first reset
    EXPECT_TRUE(p->justCopied());
    fixture.runtime->advanceSeconds(0.39);
    EXPECT_TRUE(p->justCopied());
    fixture.runtime->advanceSeconds(0.02);
    EXPECT_FALSE(p->justCopied());

    // Following the desktop there is no code, and the clipboard is left alone.
    load(withSwitcher(ThemePreset::followSystem));
    auto q = make();
    // Snapshot taken before the copy, so an unchanged count shows that nothing was written to the
    // clipboard.
    const int writes = fixture.clipboard->writes;
    EXPECT_EQ(q->currentThemeCode(), "");
    q->copyCurrentCode();
    EXPECT_EQ(fixture.clipboard->writes, writes);
}

// The shown code is re-encoded from the stored theme rather than echoed. A compact code shows as
// the seed's compact code, and a legacy list shows in share-code form. An unreadable code shows
// Tokyo Night's code, even though selecting custom keeps the stored text itself, as the first test
// shows.
TEST_F(AppearancePresenterTest, TheShownCodeIsReencodedFromTheStoredTheme) {
    const Theme seeded = Theme::fromSeed(Theme::rosePineDawn().seed());
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string shown;
    };
    const Case cases[] = {
        {"a compact code", seeded.shareCode(), seeded.seed().compactCode()},
        {"a legacy list", std::string("1A1B26 13131B 7AA2F7 000000"),
         Theme::fromLegacyShareCode("1A1B26 13131B 7AA2F7 000000")->shareCode()},
        {"an unreadable code", std::string("garbage"), Theme::tokyoNight().shareCode()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(withSwitcher(ThemePreset::custom, c.stored));
        EXPECT_EQ(make()->currentThemeCode(), c.shown);
    }
}

} // namespace
} // namespace ovrik
