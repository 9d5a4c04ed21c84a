#pragma once

#include "platform/x11/X11Connection.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ovrik::test {

// A test's hold on the real desktop that scripts/test started: spawns xterm windows, sends keys
// with xdotool and waits on conditions with a deadline (never for a fixed time).
class XDesktop {
public:
    XDesktop();
    ~XDesktop();

    // The connection tests read the desktop through; its events are not pumped.
    xcb_connection_t* xcb() const { return conn_; }
    xcb_window_t root() const { return root_; }

    struct Client {
        pid_t pid = 0;
        xcb_window_t window = 0;
        std::string title;
    };
    // An xterm titled `title` on desktop `desktop`, mapped and managed.
    Client spawnXterm(const std::string& title, unsigned desktop = 0);
    void kill(const Client& c);

    // A program that maps `count` top-level windows; returns once they are all managed, with
    // the windows in mapping order.
    struct Program {
        pid_t pid = 0;
        std::vector<xcb_window_t> windows;
    };
    Program spawnProgram(const std::vector<std::string>& argv, size_t count = 1);
    // Our test client: one process with a window per title, of one WM_CLASS.
    Program spawnTestClient(const std::string& instance, const std::string& className,
                            const std::vector<std::string>& titles, bool withPid = true);
    void moveToDesktop(xcb_window_t w, unsigned desktop);
    void makeSticky(xcb_window_t w);
    std::vector<xcb_window_t> clients() { return cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }
    // The managed windows, bottom to top.
    std::vector<xcb_window_t> stacking() {
        return cardinals(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }
    bool isClient(xcb_window_t w);
    bool isHidden(xcb_window_t w);
    std::optional<uint32_t> pidOf(xcb_window_t w);
    // Whether a window of that process is mapped past the window manager (an overlay).
    bool showsWindowOf(pid_t pid);

    // This process's environment with HOME and the XDG folders moved into `home`, as the program
    // under test gets it: it then reads and writes nothing of the user's own.
    static std::vector<std::string> environmentIn(const std::filesystem::path& home);
    // Runs a program with an argument list and waits for it; its exit status.
    static int run(const std::vector<std::string>& argv);
    static pid_t spawn(const std::vector<std::string>& argv);
    void xdotool(const std::vector<std::string>& args) { run(prepend("xdotool", args)); }

    uint32_t currentDesktop();
    std::optional<xcb_window_t> activeWindow();
    // The window that has the keyboard, as the X server has it (none for None or PointerRoot).
    std::optional<xcb_window_t> keyboardFocus();
    // The work area the window manager leaves beside its panels, in root coordinates (the whole
    // root when it names none).
    struct Area {
        double x = 0, y = 0, width = 0, height = 0;
    };
    Area workArea();
    // The window that holds the system tray selection of screen 0, or none.
    xcb_window_t trayOwner();
    std::optional<uint32_t> desktopOf(xcb_window_t w);
    std::optional<std::string> title(xcb_window_t w);
    void setDesktop(unsigned desktop);
    // Asks the window manager to activate the window (_NET_ACTIVE_WINDOW), as pagers do.
    void activate(xcb_window_t w);
    // Moves the window's frame to (x, y) of the screen and waits until it is there.
    void place(xcb_window_t w, int x, int y);
    // Clicks into the window, near its top-left corner, with the pointer.
    void click(xcb_window_t w);

    // Where the program started on this display listens, given its runtime folder.
    static std::filesystem::path instanceSocket(const std::filesystem::path& runtimeDir);

    xcb_atom_t atom(const char* name);

    // Polls `done` every few milliseconds until it holds or `timeout` passes.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5),
                        const std::function<void()>& pump = {});

private:
    static std::vector<std::string> prepend(std::string first, std::vector<std::string> rest) {
        rest.insert(rest.begin(), std::move(first));
        return rest;
    }
    std::vector<uint32_t> cardinals(xcb_window_t w, const char* prop, xcb_atom_t type);
    std::optional<std::string> text(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);
    // The new clients `ours` (given a window and the program's pid) says are the program's.
    Program spawnWindows(const std::vector<std::string>& argv, size_t count,
                         const std::function<bool(xcb_window_t, pid_t)>& ours);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<pid_t> children_;
    std::vector<xcb_window_t> windows_;
};

} // namespace ovrik::test
