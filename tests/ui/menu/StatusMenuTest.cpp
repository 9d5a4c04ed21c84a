/*
 * Tests the tray's status menu and its icons: which rows a menu state builds and when it rebuilds,
 * what it logs as a system tray comes and goes, the tooltip's texts, and the commands and
 * shortcuts its rows carry. The tray presence is followed through its own notices, and one test
 * proves no timer polls it. Other tests check the header view's size and texts and the tray
 * pictures drawn from coordinates measured from the bottom left, writing PNGs under the build
 * folder for people to look at.
 */
#include "ui/menu/StatusMenu.h"

#include "core/shell/OnboardingViewModel.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/RenderToPng.h"
#include "ui/menu/MenuHeaderView.h"
#include "ui/menu/TrayIcons.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

// Flattens a menu into one entry per action, "---" for a separator and "[header]" for a widget
// action, so a whole menu compares as one QStringList.
QStringList texts(QMenu& menu) {
    QStringList out;
    for (auto* a : menu.actions()) {
        if (a->isSeparator())
            out << "---";
        else if (qobject_cast<QWidgetAction*>(a))
            out << "[header]";
        else
            out << a->text();
    }
    return out;
}

TEST(StatusMenu, BuildsTheRowsAndRebuildsOnlyOnChange) {
    StatusMenu menu("1.2.0");
    menu.refresh({false, 2, std::nullopt});
    menu.refresh({false, 2, std::nullopt});
    // A second refresh with an equal state does not count as a rebuild.
    EXPECT_EQ(menu.rebuildCount(), 1);
    ASSERT_TRUE(menu.menu());
    EXPECT_EQ(texts(*menu.menu()),
              (QStringList{"[header]", "---", "Set Up a Window Manager…", "---", "Settings…",
                           "Check for Updates…", "Open Config File", "Reload Config", "---", "Quit Ovrik"}));
    EXPECT_EQ(menu.trayIcon()->toolTip(),
              "Ovrik needs a window manager that supports EWMH. Click for setup.");
    EXPECT_EQ(menu.trayIcon()->contextMenu(), menu.menu());

    // The version's ampersand comes back doubled in the row's text, since a single & in a Qt menu
    // text marks a mnemonic; the tooltip keeps it single.
    menu.refresh({true, 2, "1.3&beta"});
    EXPECT_EQ(menu.rebuildCount(), 2);
    EXPECT_EQ(texts(*menu.menu()),
              (QStringList{"[header]", "---", "Update Available (1.3&&beta)…", "---", "Settings…",
                           "Check for Updates…", "Open Config File", "Reload Config", "---", "Quit Ovrik"}));
    EXPECT_EQ(menu.trayIcon()->toolTip(), "Ovrik is active. Version 1.3&beta is available.");
    // The header row at index 0 is disabled, so it cannot be triggered.
    EXPECT_EQ(menu.menu()->actions().at(0)->isEnabled(), false);
}

TEST(StatusMenu, WithoutATrayItSaysSoOnceAndKeepsItsMenu) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    StatusMenu menu("1.0");
    // Two refreshes with different states rebuild twice, yet the missing tray is logged only once.
    menu.refresh({true, 0, std::nullopt});
    menu.refresh({false, 0, std::nullopt});
    const std::string none =
        "no system tray available; running without a tray icon (start ovrik again to open its settings)";
    EXPECT_EQ(sink->messages("app"), (std::vector<std::string>{none}));
    EXPECT_EQ(menu.rebuildCount(), 2);

    // A tray that starts later, goes and comes back: each change once.
    for (bool available : {false, true, true, false, false, true})
        menu.noteTrayAvailable(available);
    Log::setSink(nullptr);
    const std::string appeared = "a system tray appeared; the tray icon shows in it";
    // From false, true, true, false, false, true only the changes log: appear, go away, appear.
    EXPECT_EQ(sink->messages("app"),
              (std::vector<std::string>{none, appeared,
                                        "the system tray went away; running without a tray icon", appeared}));
}

// The tray's own notices drive the log; nothing looks for the tray on a timer.
TEST(StatusMenu, FollowsTheTraysNoticesWithoutPolling) {
    // A presence the test drives by hand: it counts how often it is asked, keeps the watcher the
    // menu hands it, and tell sets the state then calls that watcher as a real notice would.
    struct Presence : platform::TrayPresence {
        bool present = false;
        int questions = 0;
        std::function<void(bool)> changed;
        bool available() override {
            ++questions;
            return present;
        }
        void watch(std::function<void(bool)> c) override { changed = std::move(c); }
        void tell(bool now) {
            present = now;
            if (changed)
                changed(now);
        }
    };
    auto presence = std::make_shared<Presence>();
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    {
        StatusMenu menu("1.0", presence);
        // The menu asks once when built and then only listens; having no QTimer child shows it
        // does not poll.
        EXPECT_EQ(presence->questions, 1);
        EXPECT_TRUE(menu.findChildren<QTimer*>().isEmpty());
        ASSERT_TRUE(presence->changed);
        presence->tell(true);
        presence->tell(false);
    }
    EXPECT_FALSE(presence->changed); // the menu stopped listening when it went
    Log::setSink(nullptr);
    EXPECT_EQ(
        sink->messages("app"),
        (std::vector<std::string>{
            "no system tray available; running without a tray icon (start ovrik again to open its settings)",
            "a system tray appeared; the tray icon shows in it",
            "the system tray went away; running without a tray icon"}));
}

// The tray item's tooltip follows the chords another program holds, as the state says.
TEST(StatusMenu, TooltipNamesTheChordsAnotherProgramHolds) {
    StatusMenu menu("1.0");
    MenuRenderState state{true, 1, std::nullopt};
    state.unavailableShortcuts = {"Alt+Space"};
    menu.refresh(state);
    // A held chord adds a second tooltip line, and a later state without one drops it.
    EXPECT_EQ(menu.trayIcon()->toolTip(),
              QString::fromUtf8("Ovrik is active.\nAlt+Space is already used by another program."));
    menu.refresh({true, 1, std::nullopt});
    EXPECT_EQ(menu.trayIcon()->toolTip(), QStringLiteral("Ovrik is active."));
}

TEST(StatusMenu, RowsPerformTheirCommandsAndShowTheirKeys) {
    StatusMenu menu("1.0");
    std::vector<MenuCommand> performed;
    menu.onCommand = [&](MenuCommand c) { performed.push_back(c); };
    menu.refresh({true, 0, std::nullopt});
    // Each enabled, non-separator row fires its command once, in menu order; the disabled header
    // adds nothing.
    for (auto* a : menu.menu()->actions())
        if (!a->isSeparator() && a->isEnabled())
            a->trigger();
    EXPECT_EQ(performed, (std::vector<MenuCommand>{MenuCommand::openSettings, MenuCommand::checkForUpdates,
                                                   MenuCommand::openConfigFile, MenuCommand::reloadConfig,
                                                   MenuCommand::quit}));
    // Shortcuts are checked by position: the last row quits, third from last reloads, and index 2,
    // just after the header and its separator, opens the settings.
    const auto actions = menu.menu()->actions();
    EXPECT_EQ(actions.at(actions.size() - 1)->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(actions.at(actions.size() - 3)->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(actions.at(2)->shortcut(), QKeySequence("Ctrl+,"));
}

TEST(StatusMenu, HeaderSizeTextsAndRender) {
    struct Case {
        bool active;
        int count;
        const char* status;
        const char* name;
    };
    for (auto c : {Case{true, 1, "Active · 1 shortcut", "menu_header_active"},
                   Case{false, 4, "Needs a window manager", "menu_header_permission_missing"}}) {
        MenuHeaderView header(c.active, c.count, "<b>1.0</b>");
        test::renderToPng(header, c.name);
        EXPECT_EQ(header.sizeHint().width(), 260);
        EXPECT_GE(header.sizeHint().height(), 44);
        EXPECT_EQ(header.findChild<QLabel*>("status")->text(), c.status);
        auto* version = header.findChild<QLabel*>("version");
        // The version is shown as plain text, so the markup stays as written behind a leading v.
        EXPECT_EQ(version->text(), "v<b>1.0</b>");
        EXPECT_EQ(version->textFormat(), Qt::PlainText);
    }
}

// Our windows show the icon the install puts in the icon theme: the same file, compiled in.
TEST(TrayIcons, TheApplicationIconIsTheInstalledOne) {
    const QIcon icon = TrayIcons::application();
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(64).toImage();
    ASSERT_FALSE(drawn.isNull());
    // An opaque middle pixel shows the SVG really drew something at 64 pixels.
    EXPECT_GT(qAlpha(drawn.pixel(32, 32)), 0);
    // The compiled-in resource must match the file installed into the icon theme byte for byte.
    QFile compiled(":/app/ovrik.svg");
    QFile installed(QStringLiteral(OVRIK_SOURCE_DIR) + "/data/icons/ovrik.svg");
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(compiled.readAll(), installed.readAll());
}

TEST(TrayIcons, DrawnFromTheirBottomLeftCoordinates) {
    const QImage brand = TrayIcons::renderBrand(4, Qt::black);
    const QImage warning = TrayIcons::renderWarning(4);
    brand.save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/tray_brand.png");
    warning.save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/tray_warning.png");
    EXPECT_EQ(brand.size(), QSize(72, 60));
    // Icons are drawn at scale 4 on a grid 15 points tall whose y grows upward, so (11, 8) maps to
    // pixel (44, 28); 72×60 pixels is 18×15 points.
    auto alphaAt = [](const QImage& img, double x, double yFromBottom) {
        return qAlpha(img.pixel(static_cast<int>(x * 4), static_cast<int>((15 - yFromBottom) * 4)));
    };
    EXPECT_EQ(alphaAt(brand, 11, 8), 255);  // inside the front card, upper right
    EXPECT_EQ(alphaAt(brand, 2.2, 5), 255); // the back card's left edge, lower left
    EXPECT_EQ(alphaAt(brand, 6, 9), 0);     // the back outline is cut in the gap
    EXPECT_EQ(alphaAt(brand, 1, 14), 0);
    // (15 − 4.4) × 4 is 42.4, which becomes row 42 when passed as an int.
    EXPECT_EQ(warning.pixel(9 * 4, (15 - 4.4) * 4), qRgb(255, 255, 255));          // the exclamation dot
    EXPECT_EQ(qRed(warning.pixel(6 * 4, (15 - 4) * 4)), 255);                      // orange body
    EXPECT_EQ(qAlpha(warning.pixel(9 * 4, static_cast<int>((15 - 14.9) * 4))), 0); // above the apex
    EXPECT_TRUE(TrayIcons::brand().isMask());
    EXPECT_FALSE(TrayIcons::warning().isMask());
}

TEST(StatusMenu, EverySymbolShownResolves) {
    // Gathers every symbol the menu rows and the onboarding texts show in both granted states,
    // skipping an empty footer symbol; each must resolve, and a failure prints the name.
    std::vector<std::string> used;
    for (const auto& row : StatusMenuModel::rows({false, 0, "1"}))
        used.push_back(row.symbol);
    for (bool granted : {false, true}) {
        const auto t = OnboardingViewModel::texts(granted);
        used.insert(used.end(), {t.rowSymbol, t.hintSymbol});
        if (!t.footerSymbol.empty())
            used.push_back(t.footerSymbol);
    }
    for (const auto& name : used)
        EXPECT_TRUE(SymbolCatalog::resolves(QString::fromStdString(name))) << name;
}

} // namespace
} // namespace ovrik
