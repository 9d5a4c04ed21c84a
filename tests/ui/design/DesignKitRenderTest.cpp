#include "core/theming/DesignSystem.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/NestedWindowsGlyph.h"
#include "ui/design/PaneParts.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/Tiles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(DesignKit, KeyCapsMeasureAndSpeak) {
    KeyCapView chord(std::vector<std::string>{"control", "shift", "k"});
    EXPECT_EQ(chord.accessibleName(), "Control Shift K");
    const auto rects = chord.capRects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_DOUBLE_EQ(rects[0].width(), 30);
    EXPECT_DOUBLE_EQ(rects[1].left(), 32);
    KeyCapView big(std::vector<std::string>{"option", "space"}, 2);
    EXPECT_DOUBLE_EQ(big.capRects()[0].width(), 60);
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
    compact.setControlSize(DesignMetrics::ControlSize::small);
    EXPECT_GT(regular.sizeHint().width(), compact.sizeHint().width());
    GradientSwitch toggle("Launch at login");
    EXPECT_EQ(toggle.sizeHint(), QSize(38, 22));
    toggle.setControlSize(DesignMetrics::ControlSize::mini);
    EXPECT_EQ(toggle.sizeHint(), QSize(30, 18));
    toggle.setChecked(true); // set by code: shown at once
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    EXPECT_EQ(toggle.accessibleName(), "Launch at login");
}

TEST(DesignKit, EmptyStateMessageStaysNarrow) {
    SettingsEmptyState empty("keyboard.fill", "No Shortcuts", QString("A long message. ").repeated(20),
                             Color::system(SystemColor::blue));
    empty.resize(900, 500);
    test::renderToPng(empty, "design_empty_state");
    EXPECT_LE(empty.findChild<QLabel*>("message")->width(), 320);
}

TEST(DesignKit, HeaderTilesCardAndButtonsRender) {
    QWidget page;
    page.setFixedWidth(520);
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new PaneHeader("keyboard.fill", Color::system(SystemColor::blue), "Shortcuts",
                                     "Applications you jump to with a chord."));
    auto* tiles = new QHBoxLayout;
    tiles->addWidget(new BrandTile(30));
    tiles->addWidget(new BrandTile(44));
    tiles->addWidget(new AccentTile("keyboard.fill", Color::system(SystemColor::blue), 40));
    tiles->addWidget(new AccentTile("keyboard.fill", Color::system(SystemColor::purple), 26));
    tiles->addStretch(1);
    column->addLayout(tiles);
    auto* card = new SettingsCard(QString("General"));
    card->addToggleRow("Launch at login")->setChecked(true);
    card->addToggleRow("Show window count");
    card->addLabeledRow("Theme", new QLabel("Follow System"));
    card->addButtonRow("Export Settings…");
    card->setFooter("Settings are stored in the configuration file.");
    column->addWidget(card);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new GradientButton("Primary"));
    buttons->addWidget(new GradientButton("Secondary", GradientButton::Style::secondary));
    auto* disabled = new GradientButton("Disabled", GradientButton::Style::secondary);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    column->addLayout(buttons);
    test::renderToPng(page, "design_kit");
    EXPECT_EQ(card->rowCount(), 4);
}

} // namespace
} // namespace ovrik
