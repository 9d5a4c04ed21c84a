/*
 * Lets tests drive the shared X display. One xcb connection reads EWMH properties off the root and
 * client windows, while changes go through wmctrl and xdotool run as child processes and are
 * confirmed by polling those properties against a deadline. Spawned processes are kept in
 * children_ and their managed windows in windows_. The destructor then terminates the processes,
 * waits until the manager has dropped every one of those windows from its client list, and returns
 * to desktop 0. All property reads go through cardinals and text, which fetch at most 4096 32-bit
 * units.
 */
#include "e2e/XDesktop.h"

#include "platform/linux/DisplayName.h"
#include "platform/qt/SingleInstance.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed to every spawned child and copied by environmentIn.
extern char** environ;

namespace ovrik::test {

XDesktop::XDesktop() {
    if (!std::getenv("DISPLAY"))
        throw std::runtime_error("end-to-end tests need DISPLAY (run scripts/test)");
    // A null name makes xcb use DISPLAY, checked just above.
    conn_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn_))
        throw std::runtime_error("cannot open the display");
    // The root of the first screen; every root property below is read from it.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
}

XDesktop::~XDesktop() {
    // SIGTERM followed by waitpid, so no child is left running or unreaped.
    for (pid_t p : children_) {
        ::kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
    }
    // The next test must not meet these windows: wait until the manager has let them go.
    waitFor([&] {
        for (uint32_t w : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            if (std::find(windows_.begin(), windows_.end(), w) != windows_.end())
                return false;
        return true;
    });
    // Leave the shared display as the next test expects it.
    setDesktop(0);
    xcb_flush(conn_);
    xcb_disconnect(conn_);
}

// The char pointers borrow argv's strings, which outlive the call; posix_spawnp looks the program
// up on PATH. The child is not waited for: run does that, and -1 means the spawn itself failed.
pid_t XDesktop::spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// -1 when the spawn fails or the child did not exit normally, as when killed by a signal;
// otherwise its exit code, so a wmctrl exiting with 1 gives 1.
int XDesktop::run(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path XDesktop::instanceSocket(const std::filesystem::path& runtimeDir) {
    const char* display = std::getenv("DISPLAY");
    // An unset DISPLAY is parsed as an empty name and so throws too.
    auto name = linux_::DisplayName::parse(display ? display : "");
    if (!name)
        throw std::runtime_error("DISPLAY is not a display name");
    return qt::SingleInstance::socketPath(runtimeDir.string(), name->fileKey()).toStdString();
}

bool XDesktop::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                       const std::function<void()>& pump) {
    return pollUntil(done, timeout, pump);
}

xcb_atom_t XDesktop::atom(const char* name) {
    // only_if_exists is 0, so the server creates an unknown name; 0 comes back only when the
    // request fails.
    auto r = x11::xcbReply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

std::vector<uint32_t> XDesktop::cardinals(xcb_window_t w, const char* prop, xcb_atom_t type) {
    // Offset 0 and a length of 4096 32-bit units, requested with the given type.
    auto r = x11::xcbReply(
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, atom(prop), type, 0, 4096), nullptr));
    std::vector<uint32_t> out;
    // Only 32-bit properties are read; a missing property, another format or a failed request
    // gives an empty list.
    if (r && r->format == 32) {
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(r.get()));
        // The value length is in bytes, hence the division: a four-value _NET_WORKAREA has 16
        // bytes, giving 4 entries.
        out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    return out;
}

XDesktop::Client XDesktop::spawnXterm(const std::string& title, unsigned desktop) {
    Client c;
    c.title = title;
    // sleep 600 keeps the terminal open for the test's lifetime without any input.
    c.pid = spawn({"xterm", "-T", title, "-geometry", "60x10", "-e", "sleep", "600"});
    if (c.pid < 0)
        throw std::runtime_error("cannot start xterm");
    // Recorded before waiting, so the destructor still ends the process if the window never shows
    // and this throws.
    children_.push_back(c.pid);
    bool found = waitFor([&] {
        // The window is the client whose _NET_WM_PID equals the spawned pid; a client without that
        // property is passed over.
        for (uint32_t w : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            auto pid = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == c.pid) {
                c.window = w;
                return true;
            }
        }
        return false;
    });
    if (!found)
        throw std::runtime_error("xterm did not appear: " + title);
    windows_.push_back(c.window);
    // Desktop 0 is where the window already is, so no move is made.
    if (desktop != 0)
        moveToDesktop(c.window, desktop);
    return c;
}

XDesktop::Program XDesktop::spawnProgram(const std::vector<std::string>& argv, size_t count) {
    return spawnWindows(argv, count, {});
}

XDesktop::Program XDesktop::spawnWindows(const std::vector<std::string>& argv, size_t count,
                                         const std::function<bool(xcb_window_t, pid_t)>& ours) {
    // Snapshot taken before the spawn, so only windows that show up afterwards can count.
    auto before = clients();
    Program p;
    p.pid = spawn(argv);
    if (p.pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    children_.push_back(p.pid);
    bool found = waitFor([&] {
        // Rebuilt on each poll, since the client list can lose as well as gain windows between
        // polls.
        p.windows.clear();
        for (uint32_t w : clients())
            if (std::find(before.begin(), before.end(), w) == before.end() && (!ours || ours(w, p.pid)))
                p.windows.push_back(w);
        // At least count, so extra matching windows are returned as well, in client list order.
        return p.windows.size() >= count;
    });
    if (!found)
        throw std::runtime_error(argv[0] + " did not map its windows");
    windows_.insert(windows_.end(), p.windows.begin(), p.windows.end());
    return p;
}

XDesktop::Program XDesktop::spawnTestClient(const std::string& instance, const std::string& className,
                                            const std::vector<std::string>& titles, bool withPid) {
    std::vector<std::string> argv{OVRIK_BINARY_DIR "/tests/ovrik_test_client"};
    if (!withPid)
        argv.push_back("--no-pid");
    argv.push_back(instance);
    argv.push_back(className);
    argv.insert(argv.end(), titles.begin(), titles.end());
    // Another window may join the clients meanwhile (a manager's own message, a window a test
    // left closing): the client's are those of its class, with its titles, named before they
    // were mapped.
    const std::string wmClass = instance + '\0' + className + '\0';
    auto p = spawnWindows(argv, titles.size(), [&](xcb_window_t w, pid_t pid) {
        // With withPid false the client is started with --no-pid and the pid is not checked.
        if (withPid && pidOf(w) != static_cast<uint32_t>(pid))
            return false;
        const auto t = title(w);
        return text(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING) == wmClass && t &&
               std::find(titles.begin(), titles.end(), *t) != titles.end();
    });
    // The manager may list them in any order: give them in the order of their titles.
    std::vector<xcb_window_t> ordered;
    for (const auto& t : titles)
        for (auto w : p.windows)
            if (title(w) == t)
                ordered.push_back(w);
    if (ordered.size() != titles.size())
        throw std::runtime_error("test client windows lack their titles");
    p.windows = ordered;
    return p;
}

void XDesktop::moveToDesktop(xcb_window_t w, unsigned desktop) {
    // -i makes wmctrl take the window as a numeric id rather than a title.
    run({"wmctrl", "-i", "-r", std::to_string(w), "-t", std::to_string(desktop)});
    // The poll's result is ignored; callers read the desktop themselves when it matters.
    waitFor([&] { return desktopOf(w) == desktop; });
}

void XDesktop::makeSticky(xcb_window_t w) {
    // openbox ignores the sticky state from wmctrl; it takes the all-desktops number.
    run({"xdotool", "set_desktop_for_window", std::to_string(w), "4294967295"});
    waitFor([&] { return desktopOf(w) == 0xFFFFFFFFu; });
}

bool XDesktop::isClient(xcb_window_t w) {
    auto list = clients();
    return std::find(list.begin(), list.end(), w) != list.end();
}

std::optional<uint32_t> XDesktop::pidOf(xcb_window_t w) {
    auto v = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (v.empty())
        return std::nullopt;
    return v[0];
}

bool XDesktop::showsWindowOf(pid_t pid) {
    auto tree = x11::xcbReply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
    if (!tree)
        return false;
    std::vector<xcb_window_t> top(xcb_query_tree_children(tree.get()),
                                  xcb_query_tree_children(tree.get()) +
                                      xcb_query_tree_children_length(tree.get()));
    for (auto w : top) {
        // A window without _NET_WM_PID yields nullopt, which never equals a pid.
        if (pidOf(w) != static_cast<uint32_t>(pid))
            continue;
        auto attrs = x11::xcbReply(
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr));
        // override_redirect is required, so a window that is viewable but managed does not count.
        bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && attrs->override_redirect;
        if (viewable)
            return true;
    }
    return false;
}

bool XDesktop::isHidden(xcb_window_t w) {
    auto state = cardinals(w, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(state.begin(), state.end(), atom("_NET_WM_STATE_HIDDEN")) != state.end();
}

void XDesktop::kill(const Client& c) {
    ::kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
    // Removed so the destructor does not signal this pid again.
    std::erase(children_, c.pid);
}

uint32_t XDesktop::currentDesktop() {
    auto v = cardinals(root_, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    // 0 when the manager sets no current desktop.
    return v.empty() ? 0 : v[0];
}

std::optional<xcb_window_t> XDesktop::activeWindow() {
    auto v = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // A zero window id is read as no active window.
    if (v.empty() || v[0] == 0)
        return std::nullopt;
    return v[0];
}

XDesktop::Area XDesktop::workArea() {
    auto v = cardinals(root_, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    // Only the first four values are used, the area of the first desktop.
    if (v.size() >= 4)
        return {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    return {0, 0, double(screen->width_in_pixels), double(screen->height_in_pixels)};
}

std::optional<xcb_window_t> XDesktop::keyboardFocus() {
    auto r = x11::xcbReply(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    // None and PointerRoot name no real window, so both give nullopt.
    if (!r || r->focus == XCB_WINDOW_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    return r->focus;
}

xcb_window_t XDesktop::trayOwner() {
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    // No atom means nobody can hold the selection.
    if (!selection)
        return XCB_NONE;
    auto owner = x11::xcbReply(
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection), nullptr));
    return owner ? owner->owner : XCB_NONE;
}

std::optional<uint32_t> XDesktop::desktopOf(xcb_window_t w) {
    auto v = cardinals(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (v.empty())
        return std::nullopt;
    return v[0];
}

std::optional<std::string> XDesktop::title(xcb_window_t w) {
    // Requested as UTF8_STRING; nullopt when the property is absent.
    return text(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
}

std::optional<std::string> XDesktop::text(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto r = x11::xcbReply(
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, prop, type, 0, 4096), nullptr));
    std::optional<std::string> out;
    // Under the X protocol, a property of another type reports its actual type but no data, so it
    // gives an empty string, not nullopt.
    if (r && r->type != XCB_ATOM_NONE)
        out = std::string(static_cast<char*>(xcb_get_property_value(r.get())),
                          static_cast<size_t>(xcb_get_property_value_length(r.get())));
    return out;
}

void XDesktop::setDesktop(unsigned desktop) {
    run({"wmctrl", "-s", std::to_string(desktop)});
    // Two seconds, shorter than the default; the destructor calls this on every teardown.
    waitFor([&] { return currentDesktop() == desktop; }, std::chrono::seconds(2));
}

void XDesktop::activate(xcb_window_t w) {
    // Does not wait; callers poll activeWindow or keyboardFocus.
    run({"wmctrl", "-i", "-a", std::to_string(w)});
}

void XDesktop::place(xcb_window_t w, int x, int y) {
    // --sync makes xdotool return only once the move has happened, so no poll follows.
    run({"xdotool", "windowmove", "--sync", std::to_string(w), std::to_string(x), std::to_string(y)});
}

void XDesktop::click(xcb_window_t w) {
    // The offset of 20 pixels is taken from the window's top-left corner.
    run({"xdotool", "mousemove", "--sync", "--window", std::to_string(w), "20", "20", "click", "1"});
}

std::vector<std::string> XDesktop::environmentIn(const std::filesystem::path& home) {
    std::vector<std::string> env;
    const std::set<std::string> replaced{"HOME",          "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                         "XDG_DATA_HOME", "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR"};
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        // The key is the text before '='; an entry without '=' is compared whole.
        if (!replaced.count(kv.substr(0, kv.find('='))))
            env.push_back(kv);
    }
    // Each replaced variable is appended after the others, so /tmp/h gives
    // XDG_CONFIG_HOME=/tmp/h/.config.
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    return env;
}

} // namespace ovrik::test
