// Drives a running desktop for bench/desktop_load.sh and reports what the program costs:
//
//   desktop_driver startup <program> [args...]
//       Maps a window of class "benchtarget" and one of class "benchother" (which gets the focus),
//       starts the program, and presses Alt+T through XTest every few milliseconds until the
//       target window is active. Prints the milliseconds from the launch to that moment.
//   desktop_driver windows <pid> <count>
//       Maps <count> windows of class "benchload", one after another, and prints the CPU time
//       the process <pid> spent until it went quiet again.
//   desktop_driver retitle <pid> <per-second> <seconds>
//       Retitles one window of class "benchload" at the given rate and prints the share of one
//       core the process <pid> used meanwhile.
//   desktop_driver hold <count> <instance> <class>
//       Maps <count> windows of that WM_CLASS and keeps them until it is killed.
//   desktop_driver churn <per-second> <total> <alive>
//       Maps <total> windows of class "benchchurn" at the given rate, destroying the oldest once
//       more than <alive> are mapped, then the rest at the same rate.
//   desktop_driver readings
//       Counts the program's readings of its window table (the property each reading writes on
//       its own unmapped window) until it is interrupted, then prints the count.
//   desktop_driver hold <count> <instance> <class> <desktops>
//       The same, the windows spread over the first <desktops> desktops.
//   desktop_driver switch <modifier-keysym> <key-keysym> <hold-ms> <cycles>
//       Through XTest, presses the modifier and the key, holds the modifier for <hold-ms>, lets it
//       go, and prints the milliseconds from that release until _NET_ACTIVE_WINDOW names another
//       window (heard as a property change on the root), one line per cycle.
//   desktop_driver activate <instance> <cycles>
//       The same for a bare _NET_ACTIVE_WINDOW request, sent in turn for the two top-level windows
//       of that WM_CLASS instance that were mapped first.
//   desktop_driver pad <pid> <bogus> <per-second> <seconds> [fixed|fresh]
//       Rewrites the root's _NET_CLIENT_LIST and _NET_CLIENT_LIST_STACKING at the given rate with
//       the manager's own clients in the middle of <bogus> ids that are no clients: the root, the
//       manager's check window, an unmapped window of class XTerm, and ids no window has (the same
//       ones each time, or, with "fresh", new ones each time). Each rewrite takes the manager's
//       latest list, under a server grab. Prints the share of one core the process <pid> used
//       meanwhile, and the X server's (the process $OVRIK_BENCH_SERVER_PID) when it is set; runs
//       until interrupted for <seconds> 0.
//   desktop_driver frames <modifier-keysym> <key-keysym> <hold-ms> <cycles> <class>
//       Through XTest, presses the chord and holds the modifier for <hold-ms>; follows the window
//       whose WM_CLASS holds <class> as it is mapped, and, from the damage the screen reports,
//       prints the milliseconds (server time) from the press to the first frame that shows it (a
//       tenth of the pixels it settles on changed) and to the first frame with half the sharp edges (text) of
//       its settled look, one line per hold after the first (which finds where the window is).
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Desktop {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;

    Desktop() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "desktop_driver: cannot open the display\n");
            std::exit(1);
        }
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~Desktop() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    void setTitle(xcb_window_t w, const std::string& title) {
        static const xcb_atom_t netName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, uint32_t(title.size()),
                            title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
    }

    xcb_window_t map(const std::string& instance, const std::string& title, int16_t x = 0, int16_t y = 0,
                     std::string className = {}, std::optional<uint32_t> desktop = std::nullopt) {
        static const xcb_atom_t pidAtom = atom("_NET_WM_PID"), desktopAtom = atom("_NET_WM_DESKTOP");
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 320, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const uint32_t pid = uint32_t(getpid());
        const std::string wmClass = instance + '\0' + (className.empty() ? instance : className) + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        if (desktop)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktopAtom, XCB_ATOM_CARDINAL, 32, 1,
                                &*desktop);
        setTitle(w, title);
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }

    std::vector<uint32_t> windowProperty(const char* name) {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom(name), XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
        std::vector<uint32_t> out;
        if (r && r->format == 32) {
            auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    xcb_window_t active() {
        auto v = windowProperty("_NET_ACTIVE_WINDOW");
        return v.empty() ? xcb_window_t(XCB_WINDOW_NONE) : v[0];
    }
    bool managed(xcb_window_t w) {
        for (auto x : windowProperty("_NET_CLIENT_LIST"))
            if (x == w)
                return true;
        return false;
    }
    void activate(xcb_window_t w) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2; // a pager asks
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }
};

template <class Condition> bool waitFor(Condition done, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold spaces: the fields start after its closing parenthesis.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Waits until the process spent no CPU time over a whole second; returns when it did.
void waitQuiet(pid_t pid) {
    double last = cpuSeconds(pid);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double now = cpuSeconds(pid);
        if (now - last < 0.015)
            return;
        last = now;
    }
}

int startup(char** argv) {
    Desktop d;
    xcb_window_t target = d.map("benchtarget", "target");
    xcb_window_t other = d.map("benchother", "other");
    if (!waitFor([&] { return d.managed(target) && d.managed(other); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "desktop_driver: the window manager did not take the windows\n");
        return 1;
    }
    d.activate(other);
    if (!waitFor([&] { return d.active() == other; }, std::chrono::seconds(5))) {
        std::fprintf(stderr, "desktop_driver: the other window did not become active\n");
        return 1;
    }
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(d.c);
    xcb_keycode_t* alt = xcb_key_symbols_get_keycode(syms, 0xffe9); // Alt_L
    xcb_keycode_t* key = xcb_key_symbols_get_keycode(syms, 't');
    if (!alt || !key) {
        std::fprintf(stderr, "desktop_driver: no Alt or T key\n");
        return 1;
    }
    auto press = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(d.c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };

    const auto launched = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "desktop_driver: cannot start %s\n", argv[0]);
        return 1;
    }
    bool reached = false;
    while (Clock::now() - launched < std::chrono::seconds(10)) {
        press(XCB_KEY_PRESS, alt[0]);
        press(XCB_KEY_PRESS, key[0]);
        press(XCB_KEY_RELEASE, key[0]);
        press(XCB_KEY_RELEASE, alt[0]);
        xcb_flush(d.c);
        if (waitFor([&] { return d.active() == target; }, std::chrono::milliseconds(5))) {
            reached = true;
            break;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::free(alt);
    std::free(key);
    xcb_key_symbols_free(syms);
    if (!reached) {
        std::fprintf(stderr, "desktop_driver: the chord never activated the target window\n");
        return 1;
    }
    std::printf("%.0f\n", ms);
    return 0;
}

int windows(pid_t pid, int count) {
    Desktop d;
    waitQuiet(pid);
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    xcb_window_t last = 0;
    for (int i = 0; i < count; ++i)
        last = d.map("benchload", "load " + std::to_string(i));
    waitFor([&] { return d.managed(last); }, std::chrono::seconds(60));
    const double mapped = std::chrono::duration<double>(Clock::now() - start).count();
    waitQuiet(pid);
    std::printf("%d windows: %.2f s of CPU (all mapped after %.1f s)\n", count, cpuSeconds(pid) - before,
                mapped);
    return 0;
}

int retitle(pid_t pid, int perSecond, int seconds) {
    Desktop d;
    xcb_window_t w = d.map("benchload", "retitled");
    waitFor([&] { return d.managed(w); }, std::chrono::seconds(5));
    waitQuiet(pid);
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    const auto step = std::chrono::microseconds(1000000 / perSecond);
    for (long i = 0; i < long(perSecond) * seconds; ++i) {
        d.setTitle(w, "retitled " + std::to_string(i));
        xcb_flush(d.c);
        std::this_thread::sleep_until(start + step * (i + 1));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = cpuSeconds(pid) - before;
    std::printf("%d retitles a second for %d s: %.2f of a core\n", perSecond, seconds, used / wall);
    return 0;
}

volatile sig_atomic_t interrupted = 0;
extern "C" void interrupt(int) {
    interrupted = 1;
}

int hold(int count, const std::string& instance, const std::string& className, int desktops) {
    Desktop d;
    for (int i = 0; i < count; ++i)
        d.map(instance, instance + " " + std::to_string(i), int16_t(i % 40 * 20), int16_t(i % 30 * 20),
              className, desktops > 0 ? std::optional<uint32_t>(uint32_t(i % desktops)) : std::nullopt);
    signal(SIGTERM, interrupt);
    while (!interrupted)
        pause();
    return 0;
}

int churn(int perSecond, int total, int alive) {
    Desktop d;
    const auto start = Clock::now();
    const auto step = std::chrono::microseconds(1000000 / perSecond);
    std::vector<xcb_window_t> mapped;
    long steps = 0;
    for (int i = 0; i < total; ++i) {
        mapped.push_back(d.map("benchchurn", "churn " + std::to_string(i), int16_t(i % 50 * 20)));
        if (int(mapped.size()) - alive > 0 && mapped[mapped.size() - alive - 1] != 0) {
            xcb_destroy_window(d.c, mapped[mapped.size() - alive - 1]);
            mapped[mapped.size() - alive - 1] = 0;
        }
        xcb_flush(d.c);
        std::this_thread::sleep_until(start + step * ++steps);
    }
    for (xcb_window_t w : mapped)
        if (w != 0) {
            xcb_destroy_window(d.c, w);
            xcb_flush(d.c);
            std::this_thread::sleep_until(start + step * ++steps);
        }
    return 0;
}

int pad(pid_t pid, int bogus, int perSecond, int seconds, bool fresh) {
    Desktop d;
    const xcb_atom_t list = d.atom("_NET_CLIENT_LIST"), stacking = d.atom("_NET_CLIENT_LIST_STACKING");
    const auto check = d.windowProperty("_NET_SUPPORTING_WM_CHECK");
    // A window no manager ever saw, named as a terminal is.
    xcb_window_t decoy = xcb_generate_id(d.c);
    xcb_create_window(d.c, XCB_COPY_FROM_PARENT, decoy, d.screen->root, 0, 0, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, d.screen->root_visual, 0, nullptr);
    const std::string xtermClass("xterm\0XTerm\0", 12);
    xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, decoy, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(xtermClass.size()), xtermClass.data());
    d.setTitle(decoy, "not a client");
    // The root and the check window first, the decoy last.
    std::vector<uint32_t> padding{d.screen->root};
    if (!check.empty())
        padding.push_back(check[0]);
    uint32_t next = 0x3e000000;
    auto madeUp = [&] {
        std::vector<uint32_t> ids(padding);
        while (int(ids.size()) < bogus - 1)
            ids.push_back(next++);
        ids.push_back(decoy);
        if (!fresh)
            next = 0x3e000000;
        return ids;
    };
    std::vector<uint32_t> ids = madeUp();
    std::vector<uint32_t> real[2]; // the manager's lists, by mapping and bottom to top
    auto padded = [&](uint32_t id) { return id == decoy; };
    signal(SIGTERM, interrupt);
    signal(SIGINT, interrupt);
    const char* serverVariable = std::getenv("OVRIK_BENCH_SERVER_PID");
    const pid_t server = serverVariable ? std::atoi(serverVariable) : 0;
    const double before = pid ? cpuSeconds(pid) : 0, serverBefore = server ? cpuSeconds(server) : 0;
    const auto start = Clock::now();
    const auto step = std::chrono::microseconds(1000000 / perSecond);
    long rewrites = 0;
    while (!interrupted && (seconds == 0 || Clock::now() - start < std::chrono::seconds(seconds))) {
        xcb_grab_server(d.c);
        if (fresh)
            ids = madeUp();
        int kind = 0;
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
            const auto now = d.windowProperty(name);
            // What the manager wrote last, unless it is still ours.
            if (std::none_of(now.begin(), now.end(), padded))
                real[kind] = now;
            std::vector<uint32_t> written(ids.begin(), ids.begin() + long(ids.size() / 2));
            written.insert(written.end(), real[kind].begin(), real[kind].end());
            written.insert(written.end(), ids.begin() + long(ids.size() / 2), ids.end());
            xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, d.screen->root, kind == 0 ? list : stacking,
                                XCB_ATOM_WINDOW, 32, uint32_t(written.size()), written.data());
            ++kind;
        }
        xcb_ungrab_server(d.c);
        xcb_flush(d.c);
        std::this_thread::sleep_until(start + step * ++rewrites);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%ld rewrites of %zu ids (%zu clients) in %.1f s", rewrites, ids.size() + real[0].size(),
                real[0].size(), wall);
    if (pid)
        std::printf(": the program %.3f of a core", (cpuSeconds(pid) - before) / wall);
    if (server)
        std::printf(", the X server %.3f", (cpuSeconds(server) - serverBefore) / wall);
    std::printf("\n");
    // The manager's own list again.
    for (int kind : {0, 1})
        xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, d.screen->root, kind == 0 ? list : stacking,
                            XCB_ATOM_WINDOW, 32, uint32_t(real[kind].size()), real[kind].data());
    xcb_flush(d.c);
    return 0;
}

int readings() {
    Desktop d;
    const xcb_atom_t sync = d.atom("_OVRIK_WINDOW_TABLE_SYNC");
    // The table's own window is an unmapped input-only child of the root: listen to every such.
    auto* tree = xcb_query_tree_reply(d.c, xcb_query_tree(d.c, d.screen->root), nullptr);
    if (!tree)
        return 1;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (int i = 0; i < n; ++i)
        asked.push_back(xcb_get_window_attributes(d.c, children[i]));
    for (int i = 0; i < n; ++i) {
        auto* a = xcb_get_window_attributes_reply(d.c, asked[size_t(i)], nullptr);
        if (a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY && a->map_state == XCB_MAP_STATE_UNMAPPED)
            xcb_change_window_attributes(d.c, children[i], XCB_CW_EVENT_MASK, &mask);
        std::free(a);
    }
    std::free(tree);
    std::free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
    signal(SIGTERM, interrupt);
    signal(SIGINT, interrupt);
    std::fprintf(stderr, "listening\n");
    long count = 0;
    while (!interrupted) {
        while (auto* ev = xcb_poll_for_event(d.c)) {
            if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == sync)
                ++count;
            std::free(ev);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // What came before the interruption.
    std::free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
    while (auto* ev = xcb_poll_for_event(d.c)) {
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == sync)
            ++count;
        std::free(ev);
    }
    std::printf("%ld\n", count);
    return 0;
}

// Hears _NET_ACTIVE_WINDOW change on the root, on a connection of its own, so that the waiting
// neither asks the server anything nor competes with the programs measured.
struct ActiveWatch {
    Desktop d;
    xcb_atom_t activeAtom = d.atom("_NET_ACTIVE_WINDOW");
    ActiveWatch() {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(d.c, d.screen->root, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
    }
    void drain() {
        while (auto* ev = xcb_poll_for_event(d.c))
            std::free(ev);
    }
    // The time the root's active window was first heard to become neither `before` nor none,
    // or nothing within `limit`.
    std::optional<Clock::time_point> changedFrom(xcb_window_t before, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        pollfd fd{xcb_get_file_descriptor(d.c), POLLIN, 0};
        for (;;) {
            while (auto* ev = xcb_poll_for_event(d.c)) {
                const auto heard = Clock::now();
                const bool change = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                    reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == activeAtom;
                std::free(ev);
                if (!change)
                    continue;
                const xcb_window_t now = d.active();
                if (now != before && now != XCB_WINDOW_NONE)
                    return heard;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            poll(&fd, 1, int(left.count()));
        }
    }
};

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The key codes of a chord's modifier and key, named as the benches name them ("Alt_L", "grave" or
// one character); false, said on stderr, when the keyboard has either not.
bool chordKeys(xcb_connection_t* c, const char* modifierName, const char* keyName, xcb_keycode_t& modifier,
               xcb_keycode_t& key) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    auto keycode = [&](const char* name) -> xcb_keycode_t {
        const xcb_keysym_t sym = std::strcmp(name, "Alt_L") == 0   ? 0xffe9
                                 : std::strcmp(name, "grave") == 0 ? 0x60
                                 : std::strlen(name) == 1          ? xcb_keysym_t(name[0])
                                                                   : 0;
        xcb_keycode_t* codes = sym ? xcb_key_symbols_get_keycode(syms, sym) : nullptr;
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    };
    modifier = keycode(modifierName);
    key = keycode(keyName);
    xcb_key_symbols_free(syms);
    if (!modifier || !key) {
        std::fprintf(stderr, "desktop_driver: no key for %s or %s\n", modifierName, keyName);
        return false;
    }
    return true;
}

int switchLatency(const char* modifierName, const char* keyName, int holdMs, int cycles) {
    Desktop d;
    ActiveWatch watch;
    xcb_keycode_t modifier = 0, key = 0;
    if (!chordKeys(d.c, modifierName, keyName, modifier, key))
        return 1;
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(d.c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    int missed = 0;
    for (int i = 0; i < cycles; ++i) {
        fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        xcb_flush(d.c);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        const xcb_window_t before = d.active();
        watch.drain();
        const auto released = Clock::now();
        fake(XCB_KEY_RELEASE, modifier);
        xcb_flush(d.c);
        if (auto heard = watch.changedFrom(before, std::chrono::seconds(2)))
            std::printf("%.2f\n", millis(*heard - released));
        else
            ++missed;
        std::fflush(stdout);
        // The switcher settles (its overlay goes, its statistics are kept) before the next press.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    if (missed)
        std::fprintf(stderr, "desktop_driver: %d of %d releases activated no other window\n", missed, cycles);
    return missed == cycles ? 1 : 0;
}

int activateLatency(const std::string& instance, int cycles) {
    Desktop d;
    ActiveWatch watch;
    std::vector<xcb_window_t> pair;
    for (xcb_window_t w : d.windowProperty("_NET_CLIENT_LIST")) {
        auto* r = xcb_get_property_reply(
            d.c, xcb_get_property(d.c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (r && xcb_get_property_value_length(r) > 0 &&
            std::string(static_cast<const char*>(xcb_get_property_value(r))) == instance)
            pair.push_back(w);
        std::free(r);
        if (pair.size() == 2)
            break;
    }
    if (pair.size() < 2) {
        std::fprintf(stderr, "desktop_driver: fewer than two windows of %s\n", instance.c_str());
        return 1;
    }
    int missed = 0;
    for (int i = 0; i < cycles; ++i) {
        const xcb_window_t target = pair[size_t(i % 2)];
        const xcb_window_t before = d.active();
        if (before == target) {
            ++cycles;
            continue;
        }
        watch.drain();
        const auto sent = Clock::now();
        d.activate(target);
        if (auto heard = watch.changedFrom(before, std::chrono::seconds(2)))
            std::printf("%.2f\n", millis(*heard - sent));
        else
            ++missed;
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    if (missed)
        std::fprintf(stderr, "desktop_driver: %d activations were not heard\n", missed);
    return missed ? 1 : 0;
}

// The DAMAGE extension, spoken directly: its three requests and one event are all the frames
// probe needs, and the development headers of the extension's library are not installed here.
struct Damage {
    xcb_connection_t* c;
    xcb_extension_t ext{"DAMAGE", 0};
    uint8_t firstEvent = 0;
    bool present = false;

    explicit Damage(xcb_connection_t* conn) : c(conn) {
        const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &ext);
        if (!e || !e->present)
            return;
        present = true;
        firstEvent = e->first_event;
        // QueryVersion 1.1: the server serves no other request before it.
        uint32_t body[2] = {1, 1};
        std::free(xcb_wait_for_reply(c, send(0, body, sizeof body, false), nullptr));
    }
    unsigned send(uint8_t opcode, const void* body, size_t size, bool isVoid) {
        uint32_t header = 0; // filled in by xcb: major opcode, minor opcode, length
        iovec parts[4];
        parts[2] = {&header, 4};
        parts[3] = {const_cast<void*>(body), size};
        xcb_protocol_request_t request{2, &ext, opcode, uint8_t(isVoid)};
        return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &request);
    }
    // Reports each time the drawable's damage goes from empty to not empty.
    uint32_t create(xcb_drawable_t drawable) {
        const uint32_t id = xcb_generate_id(c);
        uint32_t body[3] = {id, drawable, 3 /* NonEmpty */};
        send(1, body, sizeof body, true);
        return id;
    }
    void subtractAll(uint32_t damage) {
        uint32_t body[3] = {damage, 0, 0};
        send(3, body, sizeof body, true);
    }
    void destroy(uint32_t damage) { send(2, &damage, 4, true); }
    // The server time of a damage event of `damage`, or nothing for any other event.
    std::optional<uint32_t> damageTime(const xcb_generic_event_t* ev, uint32_t damage) const {
        if (!present || (ev->response_type & 0x7f) != firstEvent)
            return std::nullopt;
        const auto* raw = reinterpret_cast<const uint8_t*>(ev);
        uint32_t id, time;
        std::memcpy(&id, raw + 8, 4);
        std::memcpy(&time, raw + 12, 4);
        return id == damage ? std::optional<uint32_t>(time) : std::nullopt;
    }
};

// From the press of a chord to the first frame on the screen, and to the first frame in which
// the overlay's rows can be seen, measured from outside on the server's clock. The screen is
// what is read: damage on the root (with a compositor, its composited frames; without, the
// overlay's own drawing), and after each damage the pixels where the overlay is.
int frames(const char* modifierName, const char* keyName, int holdMs, int cycles,
           const std::string& wmClass) {
    Desktop d;
    Damage damage(d.c);
    if (!damage.present) {
        std::fprintf(stderr, "desktop_driver: the server has no DAMAGE extension\n");
        return 1;
    }
    xcb_keycode_t modifier = 0, key = 0;
    if (!chordKeys(d.c, modifierName, keyName, modifier, key))
        return 1;
    // A window of our own whose property changes stamp the press with the server's time: the
    // server handles the change and the fake press one after the other.
    const xcb_window_t stamp = xcb_generate_id(d.c);
    const uint32_t stampMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(d.c, 0, stamp, d.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &stampMask);
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.c, d.screen->root, XCB_CW_EVENT_MASK, &rootMask);
    const uint32_t screenDamage = damage.create(d.screen->root);
    std::free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));

    auto classOf = [&](xcb_window_t w) {
        auto* r = xcb_get_property_reply(
            d.c, xcb_get_property(d.c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        std::string s = r ? std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                        size_t(xcb_get_property_value_length(r)))
                          : std::string();
        std::free(r);
        return s;
    };
    struct Area {
        int16_t x = 0, y = 0;
        uint16_t w = 0, h = 0;
    };
    using Picture = std::vector<uint8_t>; // 4 bytes a pixel, BGRx
    auto grab = [&](const Area& a) {
        Picture p;
        auto* r = xcb_get_image_reply(
            d.c, xcb_get_image(d.c, XCB_IMAGE_FORMAT_Z_PIXMAP, d.screen->root, a.x, a.y, a.w, a.h, ~0u),
            nullptr);
        if (r && size_t(xcb_get_image_data_length(r)) >= size_t(a.w) * a.h * 4)
            p.assign(xcb_get_image_data(r), xcb_get_image_data(r) + size_t(a.w) * a.h * 4);
        std::free(r);
        return p;
    };
    // Differences between horizontal neighbours, the largest of the three channels.
    auto edge = [](const Picture& p, size_t i) {
        int m = 0;
        for (size_t ch = 0; ch < 3; ++ch)
            m = std::max(m, std::abs(int(p[i + ch]) - int(p[i + 4 + ch])));
        return m;
    };
    auto changed = [](const Picture& a, const Picture& b) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (size_t ch = 0; ch < 3; ++ch)
                if (std::abs(int(a[i + ch]) - int(b[i + ch])) > 16) {
                    ++n;
                    break;
                }
        return a.empty() ? 0.0 : double(n) / double(a.size() / 4);
    };

    std::optional<Area> area;
    int missed = 0;
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(d.c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    std::printf("%12s %12s %8s\n", "first_frame", "rows_seen", "frames");
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const Picture behind = area ? grab(*area) : Picture();
        while (auto* ev = xcb_poll_for_event(d.c))
            std::free(ev);
        damage.subtractAll(screenDamage);
        const uint8_t one = 1;
        xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, stamp, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &one);
        fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        xcb_flush(d.c);
        const auto end = Clock::now() + std::chrono::milliseconds(holdMs);
        std::optional<uint32_t> pressed;
        bool mapped = false;
        std::vector<std::pair<uint32_t, Picture>> shots;
        pollfd fd{xcb_get_file_descriptor(d.c), POLLIN, 0};
        while (Clock::now() < end) {
            while (auto* ev = xcb_poll_for_event(d.c)) {
                const uint8_t type = ev->response_type & 0x7f;
                if (type == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == stamp)
                    pressed = reinterpret_cast<xcb_property_notify_event_t*>(ev)->time;
                if (type == XCB_MAP_NOTIFY) {
                    const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(ev)->window;
                    if (classOf(w).find(wmClass) != std::string::npos) {
                        mapped = true;
                        auto* g = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, w), nullptr);
                        if (g)
                            area = Area{g->x, g->y, g->width, g->height};
                        std::free(g);
                    }
                }
                if (auto t = damage.damageTime(ev, screenDamage)) {
                    damage.subtractAll(screenDamage);
                    if (mapped && area)
                        shots.emplace_back(*t, grab(*area));
                }
                std::free(ev);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() > 0)
                poll(&fd, 1, int(left.count()));
        }
        const Picture settled = area ? grab(*area) : Picture();
        fake(XCB_KEY_RELEASE, modifier);
        xcb_flush(d.c);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The first hold finds where the overlay is, which the others compare against.
        if (cycle == 0 || behind.empty())
            continue;
        if (!pressed || shots.empty() || settled.size() != behind.size()) {
            ++missed;
            continue;
        }
        // The rows' text, as sharp edges anywhere in the overlay (wherever the entrance has it):
        // how many a frame shows, against the desktop before and the settled overlay.
        const size_t stride = size_t(area->w) * 4;
        auto sharp = [&](const Picture& p) {
            double n = 0;
            for (size_t i = 0; i + 4 < p.size(); i += 4)
                if ((i % stride) + 4 < stride && edge(p, i) > 32)
                    ++n;
            return n;
        };
        const double full = sharp(settled), before = sharp(behind);
        // The first frame that shows the overlay at all: a tenth of the pixels the settled
        // overlay changes on this desktop are changed.
        const double covered = changed(settled, behind);
        std::optional<uint32_t> first, rows;
        for (const auto& [time, shot] : shots) {
            if (shot.size() != settled.size())
                continue;
            if (!first && changed(shot, behind) >= 0.1 * covered)
                first = time;
            // Half the settled overlay's sharp edges, beyond what the desktop had there.
            if (!rows && (sharp(shot) - before) >= 0.5 * (full - before))
                rows = time;
        }
        auto ms = [&](std::optional<uint32_t> t) {
            return t ? std::to_string(int32_t(*t - *pressed)) : std::string("-");
        };
        std::printf("%12s %12s %8zu\n", ms(first).c_str(), ms(rows).c_str(), shots.size());
        std::fflush(stdout);
    }
    damage.destroy(screenDamage);
    xcb_flush(d.c);
    if (missed)
        std::fprintf(stderr, "desktop_driver: %d holds showed no overlay\n", missed);
    return missed >= cycles - 1 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc > 2)
        return startup(argv + 2);
    if (mode == "windows" && argc == 4)
        return windows(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "retitle" && argc == 5)
        return retitle(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "hold" && (argc == 5 || argc == 6))
        return hold(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 0);
    if (mode == "switch" && argc == 6)
        return switchLatency(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "activate" && argc == 4)
        return activateLatency(argv[2], std::atoi(argv[3]));
    if (mode == "churn" && argc == 5)
        return churn(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "pad" && (argc == 6 || argc == 7))
        return pad(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   argc == 7 && std::string(argv[6]) == "fresh");
    if (mode == "readings" && argc == 2)
        return readings();
    if (mode == "frames" && argc == 7)
        return frames(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    std::fprintf(stderr, "usage: desktop_driver startup <program> [args...] | windows <pid> <count> |"
                         " retitle <pid> <per-second> <seconds> | hold <count> <instance> <class> |"
                         " churn <per-second> <total> <alive> | readings |"
                         " pad <pid> <bogus> <per-second> <seconds> [fixed|fresh] |"
                         " switch <modifier> <key> <hold-ms> <cycles> | activate <instance> <cycles> |"
                         " frames <modifier> <key> <hold-ms> <cycles> <class>\n");
    return 2;
}
