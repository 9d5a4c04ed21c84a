// The search switcher's window under a real window manager: it takes the keyboard from the
// window the user was in without ever becoming the manager's active window, and no task bar,
// pager or window list shows it.
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Displays.h"
#include "ui/palette/PalettePanel.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/palette/PaletteView.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace ovrik;

namespace {

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()>& done) {
    return test::XDesktop::waitFor(done, std::chrono::seconds(5), pump);
}

// What `wmctrl -l` prints: one line per window the manager lists.
std::string windowList() {
    std::string out;
    if (FILE* pipe = ::popen("wmctrl -l", "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::string hexId(xcb_window_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", w);
    return text;
}

} // namespace

TEST(PaletteWindowTest, TakesTheKeyboardWithoutBeingListedOrActivatedByTheManager) {
    test::XDesktop desk;
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    ASSERT_TRUE(conn);
    auto term = desk.spawnXterm("ovrik-under-the-palette");
    desk.activate(term.window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == term.window; }));

    auto model = std::make_shared<PaletteViewModel>();
    std::string cancelled;
    PaletteViewCallbacks callbacks;
    callbacks.onCancel = [&] { cancelled = model->query(); };
    auto* view = new PaletteView(model, callbacks, rt, std::make_shared<qt::QtSystemAppearance>());
    PalettePanel panel(model, view, nullptr, std::make_shared<x11::X11Displays>(conn),
                       x11::X11Compositor(conn).running());
    panel.present(HUDPlacement::mouseScreen);
    ASSERT_TRUE(waitFor([&] { return panel.isActiveWindow() && view->searchField()->hasFocus(); }));

    // Typed keys reach the field; a chord with Control and Alt types nothing; Escape arrives.
    desk.xdotool({"type", "xt"});
    EXPECT_TRUE(waitFor([&] { return model->query() == "xt"; })) << model->query();
    desk.xdotool({"key", "ctrl+alt+1"});
    desk.xdotool({"type", "e"});
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !cancelled.empty(); }));
    EXPECT_EQ(cancelled, "xte");

    const auto id = static_cast<xcb_window_t>(panel.winId());
    EXPECT_EQ(windowList().find(hexId(id)), std::string::npos) << windowList();
    EXPECT_NE(windowList().find(hexId(term.window)), std::string::npos) << windowList();
    EXPECT_NE(desk.activeWindow(), std::optional<xcb_window_t>(id));
    panel.hideNow();
}
