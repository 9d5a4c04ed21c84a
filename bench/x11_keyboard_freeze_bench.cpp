// How long the whole keyboard stays frozen after a chord press while the main thread is busy (run
// it on the Xvfb + openbox session that scripts/xsession starts). The chord is grabbed by the
// program's own tap (SystemShortcutTap over X11KeyEventSource) with Alt+T bound; each iteration
// types Alt+T from another connection and then keeps the main thread away for the stall given as
// the argument (0, 200, 1000 ms), as a long layout or a slow round trip would. A probe thread asks
// for the keyboard from a third connection every half millisecond: the time from the press to the
// first success is the frozen span that is reported.
#include "core/shortcuts/ParsedShortcut.h"
#include "core/shortcuts/ShortcutTapDelegate.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/XcbReply.h"

#include <QApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace ovrik;
using Clock = std::chrono::steady_clock;

namespace {

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A chord that starts nothing: the tap swallows it and the delegate only counts it.
struct CountingDelegate : ShortcutTapDelegate {
    int chords = 0;
    bool isSessionActive() const override { return false; }
    void shortcutTriggered(const ShortcutBinding&, int64_t) override { ++chords; }
    void spaceShortcutTriggered(int) override {}
    bool isPaletteOpen() const override { return false; }
    void paletteToggleTriggered() override {}
    bool sessionKeyDown(const std::optional<std::string>&, int64_t, uint64_t) override { return false; }
    void modifiersReleased() override {}
};

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Connection() { xcb_disconnect(c); }
    void sync() { x11::xcbReply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    bool keyboardIsFree() {
        auto r = x11::xcbReply(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        if (free) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
        return free;
    }
};

void BM_KeyboardFrozenAfterChordPress(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qt::QtRuntime runtime;
    auto conn = x11::X11Connection::open(runtime);
    if (!conn) {
        state.SkipWithError("no X display");
        return;
    }
    auto source = x11::X11KeyEventSource::create(conn, nullptr);
    auto delegate = std::make_shared<CountingDelegate>();
    SystemShortcutTap tap(delegate, source);
    auto chord = *ParsedShortcut::parse({"option", "t"});
    tap.update(ShortcutMap{{chord, ShortcutBinding{"Terminal", "debian-xterm", chord}}});
    if (!tap.start()) {
        state.SkipWithError("no tap");
        return;
    }
    pump();
    Connection typist, probe;
    const auto altKey = static_cast<xcb_keycode_t>(64), tKey = static_cast<xcb_keycode_t>(28);
    const auto stall = std::chrono::milliseconds(state.range(0));
    for (auto _ : state) {
        for (auto [type, key] : {std::pair{XCB_KEY_PRESS, altKey}, std::pair{XCB_KEY_PRESS, tKey},
                                 std::pair{XCB_KEY_RELEASE, tKey}, std::pair{XCB_KEY_RELEASE, altKey}})
            xcb_test_fake_input(typist.c, static_cast<uint8_t>(type), key, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                                0, 0, 0);
        typist.sync();
        const auto pressed = Clock::now();
        std::atomic<bool> free = false;
        Clock::time_point freedAt;
        std::thread watching([&] {
            while (!probe.keyboardIsFree())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            freedAt = Clock::now();
            free = true;
        });
        // The main thread is away for the stall, then runs its events until the keyboard is free.
        std::this_thread::sleep_for(stall);
        while (!free)
            pump();
        watching.join();
        state.SetIterationTime(std::chrono::duration<double>(freedAt - pressed).count());
        pump();
    }
    state.counters["chords_heard"] = delegate->chords;
}

} // namespace

BENCHMARK(BM_KeyboardFrozenAfterChordPress)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
