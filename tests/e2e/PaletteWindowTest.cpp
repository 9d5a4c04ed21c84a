// The search switcher's window under a real window manager: it takes the keyboard from the
// window the user was in without ever becoming the manager's active window, and no task bar,
// pager or window list shows it.
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"
#include "ui/palette/PalettePanel.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/palette/PaletteView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

using namespace ovrik;

namespace {

using test::waitFor;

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

namespace {

// Two RandR monitors side by side with the main one on the right and lower, so the global display
// space's origin is not the root window's. Xvfb's own output is switched off while they exist.
class MainMonitorOnTheRight {
public:
    MainMonitorOnTheRight() {
        ok_ = run({"xrandr", "--setmonitor", "ovrik-left", "800/211x1000/264+0+0", "none"}) &&
              run({"xrandr", "--setmonitor", "*ovrik-main", "800/211x900/238+800+100", "none"}) &&
              run({"xrandr", "--output", "screen", "--off", "--fb", "1600x1000"});
    }
    ~MainMonitorOnTheRight() {
        run({"xrandr", "--delmonitor", "ovrik-left"});
        run({"xrandr", "--delmonitor", "ovrik-main"});
        run({"xrandr", "--output", "screen", "--auto"});
    }
    bool ok() const { return ok_; }

private:
    static bool run(const std::vector<std::string>& argv) { return test::XDesktop::run(argv) == 0; }
    bool ok_ = false;
};

// The window's top-left corner on the root window, as the X server has it.
std::optional<std::pair<int, int>> rootPosition(xcb_connection_t* c, xcb_window_t w, xcb_window_t root) {
    auto r = x11::xcbReply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!r)
        return std::nullopt;
    return std::pair<int, int>{r->dst_x, r->dst_y};
}

} // namespace

TEST(PaletteWindowTest, OpensOnThePointersMonitorWhenTheMainOneIsNotAtTheRootsOrigin) {
    test::XDesktop desk;
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    ASSERT_TRUE(conn);
    auto displays = std::make_shared<x11::X11Displays>(conn);
    // The monitors change while the program runs, after it has looked at them.
    EXPECT_EQ(displays->windowSystemOrigin().x, 0);
    MainMonitorOnTheRight monitors;
    ASSERT_TRUE(monitors.ok());

    auto model = std::make_shared<PaletteViewModel>();
    auto* view = new PaletteView(model, {}, rt, std::make_shared<qt::QtSystemAppearance>());
    PalettePanel panel(model, view, nullptr, displays, x11::X11Compositor(conn).running());
    // Centred on the pointer's monitor, its top 18 % of the monitor's visible height below the
    // visible part's top: what the window manager's panels (icewm's task bar, fluxbox's tool bar)
    // leave of the monitor.
    const auto work = desk.workArea();
    auto visible = [&](double top, double height) {
        const double from = std::max(top, work.y), to = std::min(top + height, work.y + work.height);
        return from + 0.18 * (to - from);
    };
    struct Case {
        int pointerX;
        double monitorMidX;
        double top;
    } cases[] = {{400, 400, visible(0, 1000)}, {1200, 1200, visible(100, 900)}};
    for (const auto& c : cases) {
        desk.xdotool({"mousemove", std::to_string(c.pointerX), "500"});
        panel.present(HUDPlacement::mouseScreen);
        const auto id = static_cast<xcb_window_t>(panel.winId());
        std::optional<std::pair<int, int>> at;
        EXPECT_TRUE(waitFor([&] {
            at = rootPosition(desk.xcb(), id, desk.root());
            return at && std::abs(at->first + panel.width() / 2.0 - c.monitorMidX) <= 1 &&
                   std::abs(at->second - c.top) <= 1;
        })) << "pointer at x "
            << c.pointerX << ": panel at "
            << (at ? std::to_string(at->first) + "," + std::to_string(at->second) : "?") << ", width "
            << panel.width();
        panel.hideNow();
    }
}
