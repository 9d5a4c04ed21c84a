#pragma once

// Helper processes for the benches on a real desktop: each is its own X client and process, maps
// a few top-level windows and keeps them until it is killed. A bench starts copies of its own
// executable in a helper mode and calls holdWindows() there.

#include "platform/x11/XcbReply.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace ovrik::bench {

struct HeldWindow {
    std::string title;
    uint32_t desktop; // 0-based
};

// Maps `windows` with WM_CLASS (instance, className) and this process's _NET_WM_PID, then waits
// until the process is killed. Returns 1 when the display cannot be opened.
inline int holdWindows(const std::string& instance, const std::string& className,
                       const std::vector<HeldWindow>& windows) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto intern = [&](const char* name) {
        auto r = x11::xcbReply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t pidAtom = intern("_NET_WM_PID"), nameAtom = intern("_NET_WM_NAME"),
                     utf8 = intern("UTF8_STRING"), desktopAtom = intern("_NET_WM_DESKTOP");
    const uint32_t pid = static_cast<uint32_t>(getpid());
    const std::string wmClass = instance + '\0' + className + '\0';
    for (const auto& held : windows) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 320, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string& title = held.title;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktopAtom, XCB_ATOM_CARDINAL, 32, 1,
                            &held.desktop);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, nameAtom, utf8, 8, uint32_t(title.size()),
                            title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    while (x11::xcbReply(xcb_wait_for_event(c)))
        continue;
    return 0;
}

// The running helpers, killed and reaped when this goes.
class WindowHolders {
public:
    WindowHolders() = default;
    WindowHolders(const WindowHolders&) = delete;
    WindowHolders& operator=(const WindowHolders&) = delete;
    ~WindowHolders() {
        for (pid_t pid : pids_)
            kill(pid, SIGTERM);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }

    // Starts `program` with `args` (the helper mode's arguments, without the program's name).
    void start(const std::string& program, std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
            pids_.push_back(pid);
    }
    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};

} // namespace ovrik::bench
