// The status item on a real desktop with a tray host: the icon docks and its menu holds the rows.
#include "core/support/Log.h"
#include "e2e/XDesktop.h"
#include "platform/qt/gui/QtTrayPresence.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"
#include "ui/menu/StatusMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace ovrik {
namespace {

class TrayMenuTest : public testing::Test {
protected:
    test::XDesktop desk;
    pid_t trayer = -1;

    void SetUp() override {
        // A session started with its own tray host keeps it; otherwise this test brings one.
        const char* own = std::getenv("OVRIK_XSESSION_TRAY");
        if (!own || std::strcmp(own, "1") != 0)
            trayer = test::XDesktop::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                            "pixel", "--width", "120", "--height", "24"});
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.trayOwner() != XCB_NONE; }));
    }
    void TearDown() override {
        if (trayer > 0) {
            ::kill(trayer, SIGTERM);
            ::waitpid(trayer, nullptr, 0);
        }
    }

    // Our visible window of the icon's size, once the tray host has made it its child.
    xcb_window_t dockedIconWindow(QSize size) {
        if (size.isEmpty())
            return XCB_NONE;
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->isVisible() || w->size() != size)
                continue;
            const auto window = static_cast<xcb_window_t>(w->winId());
            auto tree =
                x11::xcbReply(xcb_query_tree_reply(desk.xcb(), xcb_query_tree(desk.xcb(), window), nullptr));
            auto attributes = x11::xcbReply(xcb_get_window_attributes_reply(
                desk.xcb(), xcb_get_window_attributes(desk.xcb(), window), nullptr));
            const bool docked = tree && attributes && tree->parent != tree->root &&
                                attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            if (docked)
                return window;
        }
        return XCB_NONE;
    }
};

TEST_F(TrayMenuTest, IconDocksAndAClickOpensTheRows) {
    StatusMenu menu("1.0.0");
    menu.refresh({false, 2, std::nullopt});
    ASSERT_TRUE(test::waitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    // Docked once the tray host has taken the icon's window in: before that Qt reports the
    // window where it was made, and a click aimed there misses it once it moves into the tray.
    QRect icon;
    xcb_window_t iconWindow = XCB_NONE;
    ASSERT_TRUE(test::waitFor([&] {
        icon = menu.trayIcon()->geometry();
        iconWindow = dockedIconWindow(icon.size());
        return iconWindow != XCB_NONE;
    }));
    EXPECT_GT(icon.width(), 0);
    // The pointer is moved relative to the icon's window, wherever the tray host put it.
    desk.xdotool({"mousemove", "--window", std::to_string(iconWindow), std::to_string(icon.width() / 2),
                  std::to_string(icon.height() / 2), "click", "1"});
    ASSERT_TRUE(test::waitFor([&] { return menu.menu()->isVisible(); }));
    QStringList rows;
    for (auto* a : menu.menu()->actions())
        if (!a->isSeparator() && a->isEnabled())
            rows << a->text();
    EXPECT_EQ(rows, (QStringList{"Set Up a Window Manager…", "Settings…", "Check for Updates…",
                                 "Open Config File", "Reload Config", "Quit Ovrik"}));
    menu.menu()->hide();
}

// A tray host started after the program is heard of from its own announcement on the root, and
// one that stops from its window going: the icon docks in the new tray, and each change is logged.
TEST(TrayAfterStart, IsHeardOfWhenItStartsAndWhenItGoes) {
    test::XDesktop desk;
    if (desk.trayOwner() != XCB_NONE)
        GTEST_SKIP() << "this session runs its own tray host";
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    auto presence = std::make_shared<qt::QtTrayPresence>();
    StatusMenu menu("1.0.0", presence);
    menu.refresh({true, 2, std::nullopt});
    EXPECT_FALSE(presence->available());
    const std::string appeared = "a system tray appeared; the tray icon shows in it";
    const std::string gone = "the system tray went away; running without a tray icon";
    auto logged = [&](const std::string& line) {
        const auto lines = sink->messages("app");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const pid_t trayer = test::XDesktop::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                                "pixel", "--width", "120", "--height", "24"});
    EXPECT_TRUE(test::waitFor([&] { return logged(appeared); }));
    EXPECT_TRUE(presence->available());
    EXPECT_TRUE(test::waitFor([&] { return menu.trayIcon()->geometry().width() > 0; }));
    ::kill(trayer, SIGTERM);
    ::waitpid(trayer, nullptr, 0);
    EXPECT_TRUE(test::waitFor([&] { return logged(gone); }));
    EXPECT_FALSE(presence->available());
    Log::setSink(nullptr);
}

} // namespace
} // namespace ovrik
