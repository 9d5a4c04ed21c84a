/*
 * Checks the appearance settings pane for the switcher and search-switch surfaces: which cards and
 * rows it shows for each preset, how its controls write the saved configuration, and how its
 * overlay preview is drawn. Each test calls open, which writes a configuration into the fixture's
 * file and builds a view from it. The test then drives the view through its accessors and reads
 * the result back with saved, which re-reads the file the fixture holds. Animations are stepped
 * with fixture.runtime->advanceSeconds. The preview tests render images with renderToPng and
 * compare pixels between them.
 */
#include "ui/settings/AppearanceSettingsView.h"

#include "core/palette/PaletteViewModel.h"
#include "core/settings/PaneServicesFixture.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/theming/AppearanceTheme.h"
#include "core/theming/ThemePresets.h"
#include "platform/sim/SimSystemAppearance.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/SettingsCard.h"
#include "ui/palette/PaletteView.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/AppearancePreview.h"
#include "ui/settings/ColorRow.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/ThemeSwatchCard.h"
#include "ui/switcher/SwitcherView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <gtest/gtest.h>

#include <cmath>

namespace ovrik {
namespace {

using Surface = AppearanceSurface;

// Sets the preset on both the switcher's and the palette's appearance, so the same Config can be
// opened on either surface and the preset is found.
Config withPreset(ThemePreset preset) {
    Config c;
    c.options.appearance.themePreset = preset;
    c.palette.appearance.themePreset = preset;
    return c;
}

// Fixture shared by every test. The simulated system appearance and both request flags live as
// long as each view opened from it. The icon provider is built with a null installed-application
// source.
struct AppearanceSettingsViewTest : testing::Test {
    test::PaneServicesFixture fixture;
    std::shared_ptr<sim::SimSystemAppearance> desktop =
        std::make_shared<sim::SimSystemAppearance>(*fixture.runtime);
    RequestFlag addApp;
    RequestFlag refresh;
    AppIconProvider icons{nullptr};

    // Installs the simulated system appearance in the services before any view is opened, so each
    // pane built by open receives it.
    AppearanceSettingsViewTest() { fixture.services.systemAppearance = desktop; }

    // The config is written before the view is built, so the view reads it as its starting state.
    // The 760 by 900 size gives the layout a width before any card is measured.
    std::unique_ptr<AppearanceSettingsView> open(Surface surface, const Config& config) {
        fixture.editFile(config);
        auto view = std::make_unique<AppearanceSettingsView>(
            PaneContext{fixture.services, addApp, refresh, {}, icons}, surface);
        view->resize(760, 900);
        return view;
    }
    // Re-reads the saved file on every call and returns a reference into savedConfig. That
    // reference points at the member, so the next call overwrites what an earlier one returned.
    const Appearance& saved(Surface surface) {
        savedConfig = fixture.saved();
        return surface == Surface::switcher ? savedConfig.options.appearance : savedConfig.palette.appearance;
    }
    Config savedConfig;
};

// Each case sets the expected card titles, whether the opacity row shows and whether a truncate
// switch exists for one preset on one surface.
TEST_F(AppearanceSettingsViewTest, CardsAndRowsFollowThePresetAndTheSurface) {
    struct Case {
        ThemePreset preset;
        Surface surface;
        QStringList cards;
        bool opacity;
        bool truncate;
    };
    // Card titles for a built-in preset. Follow System replaces the middle cards, and Custom adds
    // Colors.
    const QStringList builtInCards{"Theme", "Selection", "Card", "Size & Opacity", "Share Code"};
    const Case cases[] = {
        {ThemePreset::followSystem,
         Surface::switcher,
         {"Theme", "Follow System", "Size & Opacity"},
         false,
         true},
        {ThemePreset::followSystem,
         Surface::searchSwitch,
         {"Theme", "Follow System", "Size & Opacity"},
         false,
         false},
        {ThemePreset::gruvbox, Surface::searchSwitch, builtInCards, true, false},
        {ThemePreset::custom,
         Surface::switcher,
         {"Theme", "Colors", "Selection", "Card", "Size & Opacity", "Share Code"},
         true,
         true},
    };
    // Follow System hides the opacity row on both surfaces. Only the switcher surface has a
    // truncate switch, and the grid always holds 17 swatches.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.preset)));
        auto view = open(c.surface, withPreset(c.preset));
        EXPECT_EQ(view->visibleCards(), c.cards);
        EXPECT_EQ(view->opacityRow()->isVisibleTo(view->sizeCard()), c.opacity);
        EXPECT_EQ(view->truncateSwitch() != nullptr, c.truncate);
        EXPECT_EQ(view->swatches().size(), 17u);
        EXPECT_TRUE(view->swatch(c.preset)->isSelected());
        EXPECT_TRUE(view->swatch(c.preset)->isChecked());
    }
    // A preset chosen in the grid redraws the cards at once.
    auto view = open(Surface::switcher, withPreset(ThemePreset::followSystem));
    view->swatch(ThemePreset::custom)->click();
    EXPECT_EQ(saved(Surface::switcher).themePreset, ThemePreset::custom);
    EXPECT_EQ(saved(Surface::switcher).customThemeCode, Theme::tokyoNight().shareCode());
    EXPECT_TRUE(view->visibleCards().contains("Colors"));
    EXPECT_FALSE(view->swatch(ThemePreset::followSystem)->isSelected());
}

// The switcher has one role more than the search switch: 9 colour rows against 8, and the extra
// one is the current-window marker.
TEST_F(AppearanceSettingsViewTest, ColourRowsShowTheRolesOfTheSurface) {
    for (Surface surface : {Surface::switcher, Surface::searchSwitch}) {
        auto view = open(surface, withPreset(ThemePreset::custom));
        QStringList labels;
        for (ColorRow* row : view->colorRows())
            labels << row->label();
        EXPECT_EQ(labels.size(), surface == Surface::switcher ? 9 : 8);
        EXPECT_EQ(labels.contains("Current-window marker"), surface == Surface::switcher);
        EXPECT_EQ(view->colorsCard()->footer()->text(), AppearancePresenter::kColorsFooter);
        // With the custom preset and no stored code, the first row shows Tokyo Night's background,
        // the same seed used when Custom is picked.
        EXPECT_EQ(view->colorRows().front()->hexText(),
                  QString::fromStdString(Theme::tokyoNight().background.hexString()));
    }
    // A colour picked in a well is stored at once.
    auto view = open(Surface::switcher, withPreset(ThemePreset::custom));
    // Index 7 is only Primary text on the switcher's list of 9 rows, and the assert guards that
    // order.
    ColorRow* text = view->colorRows()[7];
    ASSERT_EQ(text->label(), "Primary text");
    text->well()->pick(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(text->hexText(), "#123456");
    EXPECT_EQ(editingTheme(saved(Surface::switcher)).text, Color::fromBytes(0x12, 0x34, 0x56));
}

TEST_F(AppearanceSettingsViewTest, SlidersShowStoredValuesAndWriteOnlyWhenMoved) {
    Config config = withPreset(ThemePreset::tokyoNight);
    config.options.appearance.scale = 2.0;
    config.options.appearance.transparency = 0.7;
    auto view = open(Surface::switcher, config);
    // The journal is cleared after opening, so the empty check below proves that showing stored
    // values wrote nothing.
    fixture.fs->clearJournal();
    EXPECT_EQ(view->sizeText()->text(), "200%");
    EXPECT_EQ(view->sizeSlider()->value(), view->sizeSlider()->maximum());
    EXPECT_EQ(view->opacityText()->text(), "30%");
    // Opacity is shown as 1 minus transparency: 0.7 gives 30%. That is below the slider's lowest
    // stop, so the slider rests at its minimum.
    EXPECT_EQ(view->opacitySlider()->value(), view->opacitySlider()->minimum());
    EXPECT_EQ(view->borderText()->text(), "1pt");
    EXPECT_TRUE(fixture.fs->journal().empty());

    // Slider values are tenths of scale: 12 is stored as 1.2 and shown as 120%.
    view->sizeSlider()->setValue(12);
    // One step above the minimum stores 0.55, and moving back to the minimum stores 0.6. So the
    // minimum stands for 40% opacity, and each step changes it by 5%.
    view->opacitySlider()->setValue(view->opacitySlider()->minimum() + 1);
    view->borderSlider()->setValue(0);
    EXPECT_EQ(saved(Surface::switcher).scale, 1.2);
    EXPECT_EQ(view->sizeText()->text(), "120%");
    EXPECT_EQ(saved(Surface::switcher).transparency, 0.55);
    EXPECT_EQ(view->opacityText()->text(), "45%");
    EXPECT_EQ(saved(Surface::switcher).cardBorderWidth, 0.0);
    EXPECT_EQ(view->borderText()->text(), "None");
    view->opacitySlider()->setValue(view->opacitySlider()->minimum());
    EXPECT_EQ(saved(Surface::switcher).transparency, 0.6);
}

// A clipboard text that does not parse shows the error and leaves the preset alone. A valid share
// code switches the surface to Custom.
TEST_F(AppearanceSettingsViewTest, PasteAndCopyThroughTheClipboard) {
    auto view = open(Surface::searchSwitch, withPreset(ThemePreset::gruvbox));
    EXPECT_EQ(view->codeText()->toolTip(), QString::fromStdString(Theme::gruvbox().shareCode()));
    EXPECT_TRUE(view->pasteError()->isHidden());

    fixture.clipboard->content = "definitely not a theme";
    view->pasteButton()->click();
    EXPECT_FALSE(view->pasteError()->isHidden());
    EXPECT_EQ(view->pasteError()->label()->text(), "Clipboard isn't a valid theme code.");
    EXPECT_EQ(saved(Surface::searchSwitch).themePreset, ThemePreset::gruvbox);

    fixture.clipboard->content = Theme::solarizedLight().shareCode();
    view->pasteButton()->click();
    EXPECT_TRUE(view->pasteError()->isHidden());
    EXPECT_EQ(saved(Surface::searchSwitch).themePreset, ThemePreset::custom);
    EXPECT_TRUE(view->visibleCards().contains("Colors"));

    view->copyButton()->click();
    EXPECT_EQ(fixture.clipboard->content, Theme::solarizedLight().shareCode());
    EXPECT_EQ(view->copyButton()->text(), "Copied");
    // Copied is still shown after 1.39 s and has gone back to Copy by 1.41 s.
    fixture.runtime->advanceSeconds(1.39);
    EXPECT_EQ(view->copyButton()->text(), "Copied");
    fixture.runtime->advanceSeconds(0.02);
    EXPECT_EQ(view->copyButton()->text(), "Copy");
}

// A paste that brings the Colors card in above keeps the Paste button where the pointer left it;
// a failed one says so on one line beside the button, under a warning sign, at the smallest
// window's width too. Neither button changes its size as its note or text comes and goes.
TEST_F(AppearanceSettingsViewTest, PasteKeepsItsButtonInPlaceAndItsErrorOnOneLine) {
    // 520 by 420 makes the content taller than the viewport. Scrolling to the bottom then puts the
    // Paste button fully in view, and the two asserts check this.
    auto view = open(Surface::switcher, withPreset(ThemePreset::gruvbox));
    view->resize(520, 420);
    view->show();
    QApplication::processEvents();
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // The button's top measured in viewport coordinates. When the Colors card is inserted above
    // it, this value stays the same only if the scroll position moves by the card's height.
    auto place = [&] { return view->pasteButton()->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y(); };
    const int before = place();
    const QRect paste = view->pasteButton()->geometry();
    ASSERT_GE(before, 0);
    ASSERT_LE(before + view->pasteButton()->height(), view->scrollArea()->viewport()->height());

    fixture.clipboard->content = Theme::solarizedLight().shareCode();
    view->pasteButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(view->visibleCards().contains("Colors"));
    EXPECT_EQ(place(), before);
    EXPECT_EQ(view->pasteButton()->geometry().size(), paste.size());

    const QRect copy = view->copyButton()->geometry();
    view->copyButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(view->copyButton()->text(), "Copied");
    EXPECT_EQ(view->copyButton()->geometry(), copy);

    fixture.clipboard->content = "definitely not a theme";
    view->pasteButton()->click();
    QApplication::processEvents();
    QLabel* error = view->pasteError()->label();
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(view->pasteError()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(view->pasteButton()->geometry().size(), paste.size());
    // More than one line spacing plus 2 pixels means the message wrapped onto a second line.
    EXPECT_LE(error->height(), error->fontMetrics().lineSpacing() + 2) << "wrapped";
    test::renderToPng(*view, "settings-appearance-paste-error");
}

TEST_F(AppearanceSettingsViewTest, LowContrastRowRepairsTheTheme) {
    // The theme is seeded normally, and then its text colour is overridden so the contrast check
    // flags it. This is what makes the low-contrast row visible.
    Theme dim = Theme::fromSeed(ThemeSeed{*Color::fromHex("0B0B0E"), *Color::fromHex("7AA2F7")});
    dim.text = *Color::fromHex("2A2A2E");
    Config config = withPreset(ThemePreset::custom);
    config.options.appearance.customThemeCode = dim.shareCode();
    auto view = open(Surface::switcher, config);
    EXPECT_TRUE(view->lowContrastRow()->isVisibleTo(view->colorsCard()));
    // The fix rewrites the stored custom theme. The row hides, and the saved theme now passes
    // isLegible.
    view->fixContrastButton()->click();
    EXPECT_FALSE(view->lowContrastRow()->isVisibleTo(view->colorsCard()));
    EXPECT_TRUE(editingTheme(saved(Surface::switcher)).isLegible());
}

TEST_F(AppearanceSettingsViewTest, SwatchesRingLiftAndBadgeEaseInVirtualTime) {
    auto view = open(Surface::switcher, withPreset(ThemePreset::tokyoNight));
    ThemeSwatchCard* gruvbox = view->swatch(ThemePreset::gruvbox);
    ThemeSwatchCard* tokyo = view->swatch(ThemePreset::tokyoNight);
    EXPECT_EQ(gruvbox->accessibleName(), "Gruvbox");
    // The Follow System swatch has no theme to draw. With no custom code stored, the Custom swatch
    // draws Tokyo Night.
    EXPECT_FALSE(view->swatch(ThemePreset::followSystem)->theme());
    EXPECT_EQ(view->swatch(ThemePreset::custom)->theme(), Theme::tokyoNight());

    gruvbox->click();
    EXPECT_TRUE(gruvbox->isSelected());
    // Selection moves at once, but the badge eases: it starts at 0 for the new swatch and 1 for
    // the old one. It is partway at 0.07 s and finished by 0.15 s.
    EXPECT_EQ(gruvbox->badgeProgress(), 0);
    EXPECT_EQ(tokyo->badgeProgress(), 1);
    fixture.runtime->advanceSeconds(0.07);
    EXPECT_GT(gruvbox->badgeProgress(), 0);
    EXPECT_LT(gruvbox->badgeProgress(), 1);
    fixture.runtime->advanceSeconds(0.08);
    EXPECT_EQ(gruvbox->badgeProgress(), 1);
    EXPECT_EQ(tokyo->badgeProgress(), 0);

    // After 0.15 s of hover the swatch reaches scale 1.025 and shadow blur 7. Leaving returns it
    // to 1 and 3 over the same time.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(gruvbox, &enter);
    EXPECT_EQ(gruvbox->swatchScale(), 1);
    fixture.runtime->advanceSeconds(0.15);
    EXPECT_DOUBLE_EQ(gruvbox->swatchScale(), 1.025);
    EXPECT_DOUBLE_EQ(gruvbox->shadowBlur(), 7);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(gruvbox, &leave);
    fixture.runtime->advanceSeconds(0.15);
    EXPECT_EQ(gruvbox->swatchScale(), 1);
    EXPECT_EQ(gruvbox->shadowBlur(), 3);
}

TEST_F(AppearanceSettingsViewTest, PreviewsDrawTheRealOverlayAtAFixedScaleInTheThemesScheme) {
    struct Case {
        ThemePreset preset;
        HUDTheme scheme;
        std::optional<ColorScheme> expected;
    };
    // A preset with a theme gives its own scheme, whatever the system setting is. Follow System
    // with the system scheme gives no fixed scheme (nullopt). Follow System with a forced dark
    // scheme gives dark.
    const Case cases[] = {
        {ThemePreset::tokyoNight, HUDTheme::system, ColorScheme::dark},
        {ThemePreset::solarizedLight, HUDTheme::system, ColorScheme::light},
        {ThemePreset::followSystem, HUDTheme::system, std::nullopt},
        {ThemePreset::followSystem, HUDTheme::dark, ColorScheme::dark},
    };
    for (Surface surface : {Surface::switcher, Surface::searchSwitch}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(label(c.preset)));
            Config config = withPreset(c.preset);
            config.options.appearance.theme = c.scheme;
            config.palette.appearance.theme = c.scheme;
            auto view = open(surface, config);
            OverlayPreview* preview = view->preview();
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->scheme(), c.expected);
            // The preview ignores the mouse, and its overlay widget is never shown on screen. It
            // only draws into the preview.
            EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_FALSE(preview->overlay()->isVisible());
        }
    }
    auto sw = open(Surface::switcher, withPreset(ThemePreset::tokyoNight));
    auto pal = open(Surface::searchSwitch, withPreset(ThemePreset::tokyoNight));
    // Each surface has a fixed fit scale: 0.65 for the switcher and about 0.443 for the search
    // switch. The preview heights are fixed too, at 184 and 236.
    EXPECT_DOUBLE_EQ(sw->preview()->fitScale(), 0.65);
    EXPECT_NEAR(pal->preview()->fitScale(), 0.443, 0.0005);
    EXPECT_EQ(sw->preview()->height(), 184);
    EXPECT_EQ(pal->preview()->height(), 236);

    // The size setting never enlarges the preview, and an edit keeps the sample's selection.
    auto* switcher = static_cast<SwitcherPreview*>(sw->preview());
    const QSize before = switcher->overlay()->size();
    // The saved scale goes to 1.5, but the sample model keeps fitScale and the overlay keeps its
    // size. Transparency, however, reaches the sample: the minimum slider value gives 0.6.
    sw->sizeSlider()->setValue(sw->sizeSlider()->maximum());
    sw->opacitySlider()->setValue(sw->opacitySlider()->minimum());
    EXPECT_EQ(saved(Surface::switcher).scale, 1.5);
    EXPECT_EQ(switcher->overlay()->size(), before);
    EXPECT_EQ(switcher->model()->appearance().scale, switcher->fitScale());
    EXPECT_EQ(switcher->model()->appearance().transparency, 0.6);
    EXPECT_EQ(switcher->model()->selection(), 1);
    EXPECT_TRUE(switcher->view()->rowIsSelected(1));
    auto* palette = static_cast<PalettePreview*>(pal->preview());
    // The search-switch sample holds 8 items. Item 5 has no icon, and item 7 has a themed icon
    // name.
    EXPECT_EQ(palette->model()->items().size(), 8u);
    EXPECT_FALSE(palette->model()->items()[5].icon);
    EXPECT_EQ(palette->model()->items()[7].icon->themeName, "utilities-terminal");
}

TEST_F(AppearanceSettingsViewTest, TheCheckerboardStartsDark) {
    EXPECT_EQ(PreviewBackdrop::squareColor(0, 0), QColor::fromRgbF(0.30, 0.30, 0.30));
    EXPECT_EQ(PreviewBackdrop::squareColor(0, 1), QColor::fromRgbF(0.42, 0.42, 0.42));
    EXPECT_EQ(PreviewBackdrop::squareColor(1, 1), QColor::fromRgbF(0.30, 0.30, 0.30));
}

// Through a card the user made see-through, the preview shows the checkerboard behind it, and
// Translucent alone changes how much: along the empty end of the last row, squares of the two
// greys stay apart.
TEST_F(AppearanceSettingsViewTest, TheCheckerboardShowsThroughASeeThroughCard) {
    // Returns the mean brightness of light squares minus that of dark squares, sampled along row 2
    // of the overlay inside the preview.
    auto checkerContrast = [&](bool translucent, double transparency, const QString& name) {
        Config config = withPreset(ThemePreset::tokyoNight);
        config.options.appearance.cardTranslucent = translucent;
        config.options.appearance.transparency = transparency;
        auto view = open(Surface::switcher, config);
        auto* preview = static_cast<SwitcherPreview*>(view->preview());
        // Renders the whole pane first, so the preview has its laid-out size before it is rendered
        // alone.
        test::renderToPng(*view, name + "-pane", 1); // lays the pane out
        const QImage stage = test::renderToPng(*preview, name, 1);
        EXPECT_EQ(stage.width(), preview->width());
        const QRectF row = preview->view()->rowRect(2);
        const double scale = preview->fitScale();
        const QRectF overlay = preview->overlayRect();
        // Row coordinates are in the overlay's own space. They are scaled by fitScale and offset
        // by where the overlay sits on the stage. The run stops 8 units short of the row's right
        // end.
        const int y = static_cast<int>(overlay.top() + row.center().y() * scale);
        const int from = static_cast<int>(overlay.left() + row.center().x() * scale);
        const int to = static_cast<int>(overlay.left() + (row.right() - 8) * scale);
        const int square = static_cast<int>(PreviewBackdrop::kSquare);
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (int x = from; x < to; ++x) {
            // Pixels within 2 of a square's edge are skipped. For example, with squares of 10
            // pixels, x values whose remainder is 0, 1, 8 or 9 are dropped.
            if (x % square < 2 || x % square > square - 3)
                continue; // the edges of squares, blended by the scaling
            const QColor c = stage.pixelColor(x, y);
            const int light = (x / square + y / square) % 2;
            sum[light] += (c.red() + c.green() + c.blue()) / 3.0;
            ++count[light];
        }
        // Each shade must be sampled at least as many times as one square is wide. The std::max
        // guards below only keep the division defined.
        EXPECT_GE(count[0], square);
        EXPECT_GE(count[1], square);
        return sum[1] / std::max(1, count[1]) - sum[0] / std::max(1, count[0]);
    };
    // An opaque card shows no checkerboard, so the difference is about 0. Translucent alone shows
    // at least 1. Adding transparency 0.6 shows at least 4, and at least 2.5 more than translucent
    // alone.
    const double opaque = checkerContrast(false, 0, "appearance-opaque-preview");
    const double translucent = checkerContrast(true, 0, "appearance-translucent-preview");
    const double thin = checkerContrast(true, 0.6, "appearance-translucent-40-preview");
    EXPECT_NEAR(opaque, 0, 0.5);
    EXPECT_GE(translucent, 1);
    EXPECT_GE(thin, 4);
    EXPECT_GE(thin - translucent, 2.5);
}

// Both previews lay the overlay out at the size it is seen, its fonts at the sizes they are drawn
// at, and show it as it draws itself: text set at its full size and shrunk comes out soft. At the
// preview's scale the overlay is as large as its scale-1 size scaled, within a few points.
TEST_F(AppearanceSettingsViewTest, PreviewTextIsDrawnAtThePreviewsScale) {
    for (Surface surface : {Surface::switcher, Surface::searchSwitch}) {
        SCOPED_TRACE(surface == Surface::switcher ? "App Switcher" : "search switcher");
        auto view = open(surface, withPreset(ThemePreset::tokyoNight));
        const QString name =
            surface == Surface::switcher ? "appearance-switcher-sharp" : "appearance-search-sharp";
        test::renderToPng(*view, name + "-pane", 1); // lays the pane out
        OverlayPreview* preview = view->preview();
        const QImage stage = test::renderToPng(*preview, name + "-preview", 1);
        const double scale = preview->fitScale();
        QWidget* overlay = preview->overlay();
        const QRectF where = preview->overlayRect();
        EXPECT_EQ(where.size(), QSizeF(overlay->size()));
        // The overlay's sizes at scale 1. The drawn width may exceed this size times fitScale by
        // at most 4 points.
        const QSizeF atOne = surface == Surface::switcher ? QSizeF(400, 240) : QSizeF(640, 460);
        EXPECT_LE(where.width(), atOne.width() * scale + 4);
        EXPECT_LE(where.height(), stage.height());
        // Laid out at the preview's scale by the overlay itself, not shrunk from scale 1.
        const double laidOut = surface == Surface::switcher
                                   ? static_cast<SwitcherPreview*>(preview)->model()->appearance().scale
                                   : static_cast<PalettePreview*>(preview)->model()->appearance().scale;
        // Exact equality: the sample model's own scale must be the preview's fitScale. The overlay
        // is not laid out at 1 and then shrunk.
        EXPECT_EQ(laidOut, scale);
        // What the stage shows is the overlay's own drawing, copied, not resampled.
        QImage own(where.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        {
            QPainter p(&own);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            // When the switcher view draws its backing, the continue leaves this iteration, so no
            // pixel comparison is made for that surface.
            if (auto* switcher = dynamic_cast<SwitcherPreview*>(preview);
                switcher && switcher->view()->drawsBacking())
                continue; // its material is the window's, drawn by the stage
            overlay->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const QPoint at(static_cast<int>(std::round(where.left())),
                        static_cast<int>(std::round(where.top())));
        double difference = 0;
        int count = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                const QColor a = own.pixelColor(x, y);
                // Only pixels the overlay paints fully opaque are compared. Partly transparent
                // ones mix with the checkerboard on the stage.
                if (a.alpha() < 255)
                    continue; // the rounded corners and the glow, over the backdrop
                const QColor b = stage.pixelColor(at.x() + x, at.y() + y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue());
                ++count;
            }
        // More than half the overlay must be opaque, so the average below rests on real content.
        ASSERT_GT(count, own.width() * own.height() / 2);
        // The mean difference per channel must stay under 1.5 out of 255. A resampled copy would
        // blur text edges well past that.
        EXPECT_LT(difference / count / 3, 1.5);
    }
}

TEST_F(AppearanceSettingsViewTest, Renders) {
    struct Case {
        ThemePreset preset;
        const char* name;
    };
    const Case cases[] = {{ThemePreset::solarizedLight, "light"},
                          {ThemePreset::tokyoNight, "dark"},
                          {ThemePreset::followSystem, "follow-system"},
                          {ThemePreset::custom, "custom"}};
    for (Surface surface : {Surface::switcher, Surface::searchSwitch}) {
        const QString prefix = surface == Surface::switcher ? "appearance-switcher-" : "appearance-search-";
        for (const Case& c : cases) {
            auto view = open(surface, withPreset(c.preset));
            // 1900 pixels tall lets every card lay out without scrolling in the saved image.
            view->resize(760, 1900);
            const QImage pane = test::renderToPng(*view, prefix + c.name, 1);
            EXPECT_FALSE(pane.isNull());
            const QImage stage = test::renderToPng(*view->preview(), prefix + c.name + "-preview");
            // The overlay is drawn over the checkerboard: the stage's centre is not backdrop grey.
            const QColor centre = stage.pixelColor(stage.width() / 2, stage.height() / 2);
            EXPECT_FALSE(centre.red() == centre.green() && centre.green() == centre.blue() &&
                         (centre.red() == 77 || centre.red() == 107));
        }
        auto view = open(surface, withPreset(ThemePreset::catppuccinLatte));
        ThemeSwatchCard* hovered = view->swatch(ThemePreset::rosePineDawn);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(hovered, &enter);
        // 0.2 s is past the 0.15 s hover easing, so the rendered swatch is fully lifted.
        fixture.runtime->advanceSeconds(0.2);
        view->resize(640, 1900);
        // Renders the pane at the new 640 width so the theme card is laid out before it is
        // rendered alone.
        test::renderToPng(*view, prefix + "swatches-pane", 1); // lays the cards out at this width
        test::renderToPng(*view->themeCard(), prefix + "swatches");
    }
}

} // namespace
} // namespace ovrik
