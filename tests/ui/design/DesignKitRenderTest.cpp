/*
 * Exercises the design kit's widgets: key caps, the nested-windows glyph, settings cards, gradient
 * buttons and switches, the empty state, pane headers and tiles. Each test builds widgets,
 * sometimes renders them to a PNG for inspection, and checks sizes, accessible names or pixels.
 * The pixel checks rely on a few helpers: pixelOf maps a child widget's point to an image pixel,
 * distance compares colours by their largest channel gap, paintedWith checks that a pixel lies
 * within a gradient's range, and over blends a translucent colour onto an opaque one.
 */
#include "core/design/DesignMetrics.h"
#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/NestedWindowsGlyph.h"
#include "ui/design/PaneParts.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ovrik {
namespace {

TEST(DesignKit, KeyCapsMeasureAndSpeak) {
    KeyCapView chord(std::vector<std::string>{"control", "shift", "k"});
    EXPECT_EQ(chord.accessibleName(), "Control Shift K");
    const auto rects = chord.capRects();
    ASSERT_EQ(rects.size(), 3u);
    // "Ctrl" is wider than the least cap; caps stand 2 points apart.
    EXPECT_GT(rects[0].width(), 30);
    EXPECT_DOUBLE_EQ(rects[1].left(), rects[0].right() + 2);
    EXPECT_DOUBLE_EQ(rects[2].width(), 30); // "K"
    // At scale 2 every measure doubles, so even the narrowest cap is 60 wide rather than 30.
    KeyCapView big(std::vector<std::string>{"option", "space"}, 2);
    EXPECT_DOUBLE_EQ(big.capRects()[0].width(), 60);
    // Built with these arguments, the lone "option" cap is spoken as "invalid shortcut" and gets
    // the warning tint.
    KeyCapView invalid(std::vector<std::string>{"option"}, 1, false, true);
    EXPECT_EQ(invalid.accessibleName(), "invalid shortcut");
    ASSERT_EQ(invalid.caps().size(), 1u);
    EXPECT_EQ(invalid.caps()[0].tint, KeyCaps::Tint::warning);

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new KeyCapView(std::vector<std::string>{"control", "shift", "k"}));
    layout->addWidget(new KeyCapView(std::vector<std::string>{"option", "space"}, 1, true, true));
    layout->addWidget(new KeyCapView(std::vector<std::string>{"command", "1"}, 1, false));
    layout->addWidget(new KeyCapView(std::vector<std::string>{"option"}));
    test::renderToPng(row, "design_keycaps");
}

TEST(DesignKit, GlyphMarginLetsTheBackgroundThrough) {
    QImage image(180, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter p(&image);
    NestedWindowsGlyph::paint(p, QRectF(0, 0, 180, 150), Qt::white);
    p.end();
    image.save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/design_glyph.png");
    // Where the back outline's top edge runs into the margin around the front window.
    EXPECT_EQ(image.pixel(60, 40), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 255, 255));  // the outline outside the margin
    EXPECT_EQ(image.pixel(110, 60), qRgb(255, 255, 255)); // inside the front window
}

TEST(DesignKit, CardDividersBetweenRowsOnly) {
    struct Case {
        int rows, dividers;
    };
    // Zero rows and one row give no dividers, and three rows give two, so the card draws one fewer
    // divider than it has rows.
    for (auto c : {Case{0, 0}, Case{1, 0}, Case{3, 2}}) {
        SettingsCard card;
        for (int i = 0; i < c.rows; ++i)
            card.addRow(new QLabel(QString("Row %1").arg(i)));
        EXPECT_EQ(card.card()->findChildren<QFrame*>("divider").size(), c.dividers) << c.rows;
    }
}

TEST(DesignKit, ButtonsAndSwitchMeasures) {
    GradientButton regular("Save");
    GradientButton compact("Save");
    // The small control size must give a narrower button than the default size for the same label.
    compact.setControlSize(DesignMetrics::ControlSize::small);
    EXPECT_GT(regular.sizeHint().width(), compact.sizeHint().width());
    GradientSwitch toggle("Launch at login");
    // The track, with 3 points around it for the focus ring.
    EXPECT_EQ(toggle.sizeHint(), QSize(38 + 6, 22 + 6));
    toggle.setControlSize(DesignMetrics::ControlSize::mini);
    // The mini track is 30 by 18, with the same 3-point ring margin on each side.
    EXPECT_EQ(toggle.sizeHint(), QSize(30 + 6, 18 + 6));
    toggle.setChecked(true); // set by code: shown at once
    // Exactly 1.0, with no animation still in progress, because the state was set in code and not
    // by the user.
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    EXPECT_EQ(toggle.accessibleName(), "Launch at login");
}

TEST(DesignKit, EmptyStateMessageStaysNarrow) {
    SettingsEmptyState empty("keyboard.fill", "No Shortcuts", QString("A long message. ").repeated(20),
                             Color::system(SystemColor::blue));
    empty.resize(900, 500);
    test::renderToPng(empty, "design_empty_state");
    // Even when the widget is 900 wide, the message label stays at most 320 wide, so the repeated
    // text wraps.
    EXPECT_LE(empty.findChild<QLabel*>("message")->width(), 320);
}

// The pixel of the rendered `page` at `point` of `widget`, a child of the page.
QColor pixelOf(const QImage& image, const QWidget& page, const QWidget& widget, QPointF point) {
    // mapTo gives the widget's origin in page coordinates, in logical points. Scaling by the
    // image's device pixel ratio then gives the pixel: at ratio 2, the point (10, 5) reads pixel
    // (20, 10).
    const QPointF at = QPointF(widget.mapTo(&page, QPoint(0, 0))) + point;
    const double scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(at.x() * scale), static_cast<int>(at.y() * scale));
}

// The largest gap across red, green and blue; alpha is ignored.
int distance(const QColor& a, const QColor& b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Whether every channel of `pixel` lies between the gradient's stops, as any colour painted
// with it does.
bool paintedWith(const QColor& pixel, const LinearGradient& gradient) {
    // Each channel may lie up to 3 outside the stops' range, which allows for rounding when
    // colours are blended. For example, stops with red 100 and 200 accept any red from 97 to 203.
    constexpr int slack = 3;
    auto within = [&](int (QColor::*channel)() const) {
        int low = 255, high = 0;
        for (const auto& stop : gradient.stops) {
            const int value = (toQColor(stop.color).*channel)();
            low = std::min(low, value);
            high = std::max(high, value);
        }
        const int value = (pixel.*channel)();
        return value >= low - slack && value <= high + slack;
    };
    return within(&QColor::red) && within(&QColor::green) && within(&QColor::blue);
}

// `top`, translucent, over the opaque `base`.
QColor over(const QColor& top, const QColor& base) {
    // Source-over blending of each channel with an opaque result: white at alpha 0.5 over black
    // gives mid grey.
    const double a = top.alphaF();
    auto mix = [&](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), base.redF())),
                            static_cast<float>(mix(top.greenF(), base.greenF())),
                            static_cast<float>(mix(top.blueF(), base.blueF())));
}

TEST(DesignKit, HeaderTilesCardAndButtonsRender) {
    QWidget page;
    page.setFixedWidth(520);
    auto* column = new QVBoxLayout(&page);
    auto* header = new PaneHeader("keyboard.fill", Color::system(SystemColor::blue), "Shortcuts",
                                  "Applications you jump to with a chord.");
    column->addWidget(header);
    auto* tiles = new QHBoxLayout;
    auto* brandSmall = new BrandTile(30);
    auto* brandLarge = new BrandTile(44);
    auto* blueTile = new AccentTile("keyboard.fill", Color::system(SystemColor::blue), 40);
    auto* purpleTile = new AccentTile("keyboard.fill", Color::system(SystemColor::purple), 26);
    tiles->addWidget(brandSmall);
    tiles->addWidget(brandLarge);
    tiles->addWidget(blueTile);
    tiles->addWidget(purpleTile);
    tiles->addStretch(1);
    column->addLayout(tiles);
    auto* card = new SettingsCard(QString("General"));
    auto* on = card->addToggleRow("Launch at login");
    on->setChecked(true);
    auto* off = card->addToggleRow("Show window count");
    card->addLabeledRow("Theme", new QLabel("Follow System"));
    card->addButtonRow("Export Settings…");
    card->setFooter("Settings are stored in the configuration file.");
    column->addWidget(card);
    auto* buttons = new QHBoxLayout;
    auto* primary = new GradientButton("Primary");
    auto* secondary = new GradientButton("Secondary", GradientButton::Style::secondary);
    auto* disabled = new GradientButton("Disabled", GradientButton::Style::secondary);
    disabled->setEnabled(false);
    buttons->addWidget(primary);
    buttons->addWidget(secondary);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // renderToPng returns the rendered image as well, and every pixel check below reads from it.
    const QImage image = test::renderToPng(page, "design_kit");
    // Four rows: two toggles, the labelled row and the button row. The footer is not counted.
    EXPECT_EQ(card->rowCount(), 4);
    const QColor window = page.palette().color(QPalette::Window);

    // Tiles: their fill in the band above the centred glyph (a tile starts a tenth of its side in).
    auto tileFill = [&](const QWidget& tile, double side) {
        // The sample point is centred across the tile and sits 0.12 of its side below the tile's
        // top. For side 30 that is (3 + 15, 3 + 3.6) = (18, 6.6).
        return pixelOf(image, page, tile, QPointF(side * 0.1 + side * 0.5, side * 0.1 + side * 0.12));
    };
    const auto& brand = DesignSystem::Gradients::brand();
    EXPECT_TRUE(paintedWith(tileFill(*brandSmall, 30), brand))
        << tileFill(*brandSmall, 30).name().toStdString();
    EXPECT_TRUE(paintedWith(tileFill(*brandLarge, 44), brand));
    EXPECT_TRUE(paintedWith(tileFill(*blueTile, 40), DesignPaint::derived(Color::system(SystemColor::blue))));
    EXPECT_TRUE(
        paintedWith(tileFill(*purpleTile, 26), DesignPaint::derived(Color::system(SystemColor::purple))));

    // The header: its accent tile, and the title drawn in the primary text colour.
    auto* headerTile = header->findChild<AccentTile*>();
    ASSERT_NE(headerTile, nullptr);
    // The header's tile is sampled as if its side were 44.
    EXPECT_TRUE(
        paintedWith(tileFill(*headerTile, 44), DesignPaint::derived(Color::system(SystemColor::blue))));
    // The first QLabel found under the header is taken to be the title.
    auto* title = header->findChildren<QLabel*>().value(0);
    ASSERT_NE(title, nullptr);
    int inked = 0;
    for (int y = 0; y < title->height(); ++y)
        for (int x = 0; x < title->width(); ++x)
            inked += distance(pixelOf(image, page, *title, QPointF(x, y)), TextStyles::primary()) < 40;
    EXPECT_GT(inked, 20) << "the title's strokes";

    // The card: its neutral fill in the rows' margin, the switch that is on in the control
    // gradient, the one that is off not.
    const QColor cardFill = pixelOf(image, page, *card->card(), QPointF(4, card->card()->height() / 2.0));
    // The expected colour is the translucent fill composed over the window colour, within 2 per
    // channel, while the next check still requires it to differ visibly from the window.
    EXPECT_LE(distance(cardFill, over(toQColor(DesignSystem::Colors::fill()), window)), 2)
        << cardFill.name().toStdString();
    EXPECT_GT(distance(cardFill, window), 8);
    const auto& control = DesignSystem::Gradients::control();
    // The track beside the knob: its leading end when on, its trailing end when off.
    const auto track = DesignMetrics::toggleSwitch(DesignMetrics::ControlSize::regular);
    auto trackEnd = [&](const QWidget& toggle, bool trailing) {
        // The track is centred in the toggle, so its left end is half the spare width in; each end
        // is sampled 5 points inside.
        const double left = (toggle.width() - track.trackWidth) / 2;
        return pixelOf(image, page, toggle,
                       QPointF(trailing ? left + track.trackWidth - 5 : left + 5, toggle.height() / 2.0));
    };
    EXPECT_TRUE(paintedWith(trackEnd(*on, false), control)) << trackEnd(*on, false).name().toStdString();
    // The switch that is off must show neither the control gradient nor the bare card fill at its
    // trailing end.
    EXPECT_FALSE(paintedWith(trackEnd(*off, true), control));
    EXPECT_GT(distance(trackEnd(*off, true), cardFill), 8);

    // Buttons: the primary one filled with the control gradient; the secondary ones tinted with
    // it, less so when disabled.
    auto buttonFill = [&](const QWidget& button) {
        // Four points in from the button's left edge at half its height, inside the fill but clear
        // of the label.
        return pixelOf(image, page, button, QPointF(4, button.height() / 2.0));
    };
    EXPECT_TRUE(paintedWith(buttonFill(*primary), control)) << buttonFill(*primary).name().toStdString();
    EXPECT_GT(distance(buttonFill(*secondary), window), 8);
    // The disabled button's tint lies closer to the window colour than the enabled secondary
    // button's tint.
    EXPECT_LT(distance(buttonFill(*disabled), window), distance(buttonFill(*secondary), window));
}

} // namespace
} // namespace ovrik
