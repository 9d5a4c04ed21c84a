/*
 * Tests SettingsCard: hiding rows must hide the dividers between them, and the footer must switch
 * between the system red for an error and the secondary text colour, then hide once emptied.
 */
#include "ui/design/SettingsCard.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

// Counts frames named divider that were not hidden themselves; isHidden ignores ancestors, so this
// works on a card that was never shown.
int visibleDividers(const SettingsCard& card) {
    int n = 0;
    for (auto* divider : card.card()->findChildren<QFrame*>("divider"))
        n += divider->isHidden() ? 0 : 1;
    return n;
}

TEST(SettingsCard, HiddenRowsTakeTheirDividersWithThem) {
    struct Case {
        std::vector<bool> shown;
        int dividers;
    };
    // Dividers sit only between rows left visible: three shown give two, any two shown give one, a
    // lone row none.
    const Case cases[] = {
        {{true, true, false}, 1},  {{false, true, true}, 1}, {{true, false, true}, 1},
        {{false, false, true}, 0}, {{true, true, true}, 2},
    };
    for (const auto& c : cases) {
        SettingsCard card;
        std::vector<QLabel*> rows;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            rows.push_back(new QLabel(QString("Row %1").arg(i)));
            card.addRow(rows.back());
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            card.setRowVisible(rows[i], c.shown[i]);
        EXPECT_EQ(visibleDividers(card), c.dividers);
    }
}

TEST(SettingsCard, FooterTurnsRedForAnErrorAndBack) {
    SettingsCard card(QString("Backup"));
    card.addButtonRow("Export Settings\u2026");
    card.setFooter("That file isn't a valid Ovrik settings file.", true);
    EXPECT_TRUE(card.footerIsError());
    EXPECT_EQ(card.footer()->palette().color(QPalette::WindowText),
              toQColor(Color::system(SystemColor::red)));
    test::renderToPng(card, "design_card_error_footer");
    card.setFooter("Save every Ovrik setting to a file.");
    EXPECT_FALSE(card.footerIsError());
    EXPECT_EQ(card.footer()->palette().color(QPalette::WindowText), TextStyles::secondary());
    // An empty footer hides the label altogether.
    card.setFooter({});
    EXPECT_TRUE(card.footer()->isHidden());
}

} // namespace
} // namespace ovrik
