// The settings window as a user sees it: every pane at the smallest and the default window size,
// in a light and a dark desktop look, with every card inside the visible column, small grey text
// readable on its background, and a scroll extent that ends with the content. Each view is also
// written to out/settings/ for people to look at.
#include "core/apps/SystemPermissions.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsLayout.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "core/updates/UpdateChecker.h"
#include "core/windows/ElementSearch.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimUserDefaults.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/SettingsPaneView.h"
#include "ui/settings/SettingsView.h"

#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ovrik {
namespace {

// A desktop look for the views built while it lives: the toolkit's palette and the system
// colours resolved from it, as the program follows the desktop.
class DesktopLook {
public:
    explicit DesktopLook(bool dark) : palette_(QApplication::palette()), system_(SystemPalette::current()) {
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        SystemPalette::setCurrent(SystemPalette::from(qt::QtSystemAppearance()));
    }
    ~DesktopLook() {
        QApplication::setPalette(palette_);
        SystemPalette::setCurrent(system_);
    }

private:
    // A dark desktop theme as a toolkit reports it: light text on dark grey, the placeholder level
    // (our secondary text) half as strong.
    static QPalette darkPalette() {
        const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
        QPalette p(text, QColor(0x3c, 0x3c, 0x3c), QColor(0x50, 0x50, 0x50), QColor(0x20, 0x20, 0x20),
                   QColor(0x2d, 0x2d, 0x2d), text, text, base, window);
        p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(0xee, 0xee, 0xee, 128));
        p.setColor(QPalette::ToolTipBase, base);
        p.setColor(QPalette::ToolTipText, text);
        return p;
    }

    QPalette palette_;
    SystemPalette system_;
};

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `top` with its opacity laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double contrast(const QColor& text, const QColor& background) {
    const double a = luminance(over(text, background)), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

platform::InstalledApplication entry(std::string id, std::string name) {
    return {id,    name, "/usr/share/applications/" + id + ".desktop", {"", ""}, {"/usr/bin/" + id}, "",
            false, false};
}

Config showcase() {
    Config c;
    c.applications["Files"] = {"org.gnome.Nautilus", {"option", "f"}, true};
    c.applications["Firefox"] = {"firefox-esr", {"control", "option", "w"}, true};
    c.applications["Terminal"] = {"xterm", {"option", "t"}, false};
    c.spaces = {{1, {"control", "option", "1"}, true},
                {2, {"control", "option", "2"}, true},
                {7, {"control", "option", "7"}, true}};
    c.palette.excludedBundleIds = {"org.gnome.Nautilus"};
    return c;
}

// Every pane's services over a simulated desktop with four desktops, three bindings and a few
// switches counted.
struct SettingsLookTest : testing::Test {
    test::SettingsFixture fixture{showcase()};
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimHttpClient> http = std::make_shared<sim::SimHttpClient>(*fixture.runtime);
    std::shared_ptr<SwitchStats> stats = std::make_shared<SwitchStats>(defaults, installed);

    SettingsLookTest() {
        desktop->addDisplay("display-main", {11, 12, 13, 14});
        for (auto [id, name] : {std::pair{"org.gnome.Nautilus", "Files"}, std::pair{"firefox-esr", "Firefox"},
                                std::pair{"xterm", "XTerm"}})
            installed->add(entry(id, name));
        for (int i = 0; i < 9; ++i)
            stats->record(i < 5 ? "firefox-esr" : i < 8 ? "xterm" : "org.gnome.Nautilus");
        auto& s = fixture.services;
        s.stats = stats;
        s.updates = std::make_shared<UpdateChecker>(
            *fixture.runtime, http, defaults,
            UpdateChecker::Environment{"1.0.0", "https://downloads.example/latest.json", "", "Linux 6.1"});
        s.permissions = std::make_shared<SystemPermissions>(ax);
        s.loginItems = std::make_shared<sim::SimLoginItems>();
        s.installedApplications = installed;
        s.workspace = workspace;
        s.desktops = std::make_shared<SpaceManager>(
            std::make_shared<sim::SimWindowServer>(desktop), std::make_shared<sim::SimDisplays>(desktop),
            workspace, std::make_shared<ElementSearch>(ax, fixture.runtime->clock()),
            fixture.runtime->clock(), 1);
        s.spaceNotices = std::make_shared<sim::SimSpaceNotices>(desktop);
        s.localKeys = std::make_shared<sim::SimLocalKeyMonitor>();
        s.clipboard = std::make_shared<sim::SimClipboard>();
        s.systemAppearance = std::make_shared<qt::QtSystemAppearance>();
        s.runtime = fixture.runtime.get();
    }

    std::unique_ptr<SettingsView> open(SettingsPane pane, QSize size) {
        auto view =
            std::make_unique<SettingsView>(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        view->resize(size);
        view->show();
        // The desktops are read off the main queue; then the layout settles.
        QApplication::processEvents();
        fixture.runtime->runDue();
        QApplication::processEvents();
        return view;
    }

    static QString paneName(SettingsPane pane) {
        return QString::fromUtf8(SettingsPanes::info(pane).rawValue.data());
    }
};

constexpr QSize kSmallest(720, 500);
constexpr QSize kDefault(1040, 720);

// The vertical scroll views of a pane that hold its content (not the desktop map's strip).
std::vector<QScrollArea*> contentScrolls(QWidget* pane) {
    std::vector<QScrollArea*> out;
    for (auto* area : pane->findChildren<QScrollArea*>())
        if (area->isVisible() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            out.push_back(area);
    return out;
}

// Visible widgets inside `area`'s content whose frame leaves its viewport at the left or right,
// skipping what a nested scroll view shows (it clips its own content).
QStringList outsideTheViewport(QScrollArea* area) {
    QStringList out;
    QWidget* viewport = area->viewport();
    const auto nested = area->widget()->findChildren<QScrollArea*>();
    for (auto* w : area->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (std::any_of(nested.begin(), nested.end(), [&](QScrollArea* n) {
                return n != area && n->isAncestorOf(w) && n->viewport() != w;
            }))
            continue;
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        if (r.left() < 0 || r.right() >= viewport->width())
            out << QStringLiteral("%1 %2 at %3..%4 of %5")
                       .arg(w->metaObject()->className(), w->objectName())
                       .arg(r.left())
                       .arg(r.right())
                       .arg(viewport->width());
    }
    return out;
}

// Cards of a pane's column that are not as wide as the header's content above them (its title
// block, padded 20 on each side), with or without the scroll bar.
QStringList narrowerThanTheHeader(QScrollArea* area, QWidget* header) {
    QStringList out;
    const int left = header->mapToGlobal(QPoint(20, 0)).x();
    const int right = header->mapToGlobal(QPoint(header->width() - 20, 0)).x();
    for (auto* card : area->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!card->isVisible() || !(dynamic_cast<SettingsCard*>(card) || dynamic_cast<CardSurface*>(card)))
            continue;
        const int l = card->mapToGlobal(QPoint(0, 0)).x(),
                  r = card->mapToGlobal(QPoint(card->width(), 0)).x();
        if (std::abs(l - left) > 1 || std::abs(r - right) > 1)
            out << QStringLiteral("card at %1..%2, header %3..%4").arg(l).arg(r).arg(left).arg(right);
    }
    return out;
}

// Grey labels (captions, footers, secondary notes) whose text is below 4.5:1 on what lies behind
// them: the window, or a card's fill over it.
QStringList unreadableGreys(QWidget* root) {
    QStringList out;
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QColor card = over(toQColor(DesignSystem::Colors::fill()), window);
    for (auto* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QColor ink = label->palette().color(QPalette::WindowText);
        if (ink.hsvSaturation() > 20)
            continue; // coloured notes (warnings, badges) are not the greys in question
        bool onCard = false;
        for (QWidget* p = label->parentWidget(); p && !onCard; p = p->parentWidget())
            onCard = dynamic_cast<CardSurface*>(p) != nullptr;
        const double ratio = contrast(ink, onCard ? card : window);
        if (ratio < 4.5)
            out << QStringLiteral("\"%1\" %2:1").arg(label->text().left(40)).arg(ratio, 0, 'f', 2);
    }
    return out;
}

TEST_F(SettingsLookTest, EveryPaneFitsAndReadsAtBothSizesInBothLooks) {
    const QString dir = QStringLiteral(OVRIK_SOURCE_DIR) + "/out/settings";
    QDir().mkpath(dir);
    for (bool dark : {false, true}) {
        DesktopLook look(dark);
        for (QSize size : {kSmallest, kDefault}) {
            for (SettingsPane pane : SettingsPanes::allCases) {
                const QString name = QStringLiteral("%1-%2x%3-%4")
                                         .arg(dark ? "dark" : "light")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(paneName(pane));
                SCOPED_TRACE(name.toStdString());
                auto view = open(pane, size);
                EXPECT_TRUE(view->grab().save(dir + "/" + name + ".png"));
                for (QScrollArea* area : contentScrolls(view->paneView())) {
                    EXPECT_EQ(outsideTheViewport(area).join("; ").toStdString(), "");
                    EXPECT_EQ(narrowerThanTheHeader(area, view->header()).join("; ").toStdString(), "");
                }
                EXPECT_LE(view->header()->geometry().right(), view->width());
                EXPECT_EQ(unreadableGreys(view.get()).join("; ").toStdString(), "");
            }
        }
    }
}

// A card pane's scroll view ends with its last card and the column's bottom padding, whatever
// width gives the theme grid its columns.
TEST_F(SettingsLookTest, TheScrollExtentEndsAtTheLastCard) {
    for (SettingsPane pane : {SettingsPane::switcherAppearance, SettingsPane::searchSwitchAppearance,
                              SettingsPane::general, SettingsPane::help}) {
        for (QSize size : {kSmallest, kDefault, QSize(1600, 720)}) {
            SCOPED_TRACE(paneName(pane).toStdString() + " " + std::to_string(size.width()));
            auto view = open(pane, size);
            auto scrolls = contentScrolls(view->paneView());
            ASSERT_EQ(scrolls.size(), 1u);
            QWidget* content = scrolls[0]->widget();
            int lastBottom = 0;
            for (auto* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    lastBottom = std::max(lastBottom, child->geometry().bottom());
            const int viewport = scrolls[0]->viewport()->height();
            const int padding = content->layout()->contentsMargins().bottom();
            // Either everything fits, or the extent is the content itself.
            EXPECT_LE(content->height(), std::max(viewport, lastBottom + 1 + padding));
        }
    }
}

} // namespace
} // namespace ovrik
