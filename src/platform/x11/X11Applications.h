#pragma once

#include "platform/InstalledApplications.h"
#include "platform/x11/WindowProbe.h"
#include "platform/x11/X11OwnWindows.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovrik::x11 {

// Which application each client window belongs to. On X11 an application is its desktop entry,
// not a process: xterm runs one process per window, a browser one process for all of them, and
// some clients set no _NET_WM_PID at all. Windows resolving to the same entry (StartupWMClass,
// then WM_CLASS), else to the same WM_CLASS, else to the same process, are one application.
//
// The rest of the program knows an application by a number it treats as a process identifier.
// This hands out instance ids for that: one per application, kept while it has a window (one
// of its processes exiting changes nothing) and never handed out again once it has none. They
// start above the largest process identifier Linux can give, so no instance id ever equals a
// real process identifier, except on purpose: our own windows map to our own process
// identifier, so the callers that leave out their own process keep doing so.
//
// Shared by every X11 backend, which is what keeps their numbers in agreement; any thread.
class X11Applications {
public:
    // One more than the largest process identifier the kernel can give (PID_MAX_LIMIT).
    static constexpr int32_t kFirstInstanceId = 4 * 1024 * 1024;

    struct Identity {
        std::optional<std::string> bundleId;
        std::optional<std::string> localizedName;
        std::optional<platform::IconRef> icon;
        std::vector<std::string> windowClasses; // WM_CLASS of the window it was first seen with
    };

    // `own` tells our own windows (none without it); they map to `ownPid`, ours by default.
    explicit X11Applications(std::shared_ptr<platform::InstalledApplications> installed,
                             OwnWindowIds own = {});
    X11Applications(std::shared_ptr<platform::InstalledApplications> installed, int32_t ownPid,
                    OwnWindowIds own);

    // Windows are read from the server elsewhere (X11WindowTable) and brought here. Readings may
    // overlap, and the one that read the server first may be the last to get here. Each reading
    // therefore takes a number first, and what it found is weighed by it: a listing lets go only
    // of the windows nothing read after it has seen, and a listing older than one already applied
    // brings back none of the windows that one let go.
    uint64_t beginReading();
    // Sets each existing window's application, from facts read after `reading` began.
    // `complete` says the facts are every client window there was, so the windows missing from
    // them are gone.
    void assign(std::vector<WindowFacts>& facts, uint64_t reading, bool complete);
    // Lets go of the windows not among `clients` (the clients a reading that began at `reading`
    // found on the screen), and of applications left without one, as a complete listing would,
    // without asking about the windows it holds. A window the root's list still names but that is
    // gone is no client: kept, it would keep its application's id alive after the readings had
    // shown it ended, and hand that id to the next window of the same class.
    void retainListed(const std::vector<xcb_window_t>& clients, uint64_t reading);

    // The names an application goes by; absent for an id not (or no longer) handed out.
    std::optional<Identity> identity(int32_t app) const;
    // The application a window was last found to belong to; absent for a window no reading has
    // placed (or one let go since).
    std::optional<int32_t> applicationOf(xcb_window_t window) const;
    int32_t ownPid() const { return ownPid_; }
    // Whether the window is one of ours, by its id.
    bool isOwnWindow(xcb_window_t window) const { return own_.contains(window); }

private:
    struct Seen {
        uint32_t pid = 0;
        std::string wmClass, wmInstance;
        std::string key;
        uint64_t reading = 0; // the latest reading that found it
    };
    struct App {
        int32_t id = 0;
        Identity identity;
        std::set<xcb_window_t> windows;
    };
    std::string keyOf(const WindowFacts& f, Identity& identity) const;
    int32_t place(const WindowFacts& f, uint64_t reading);
    void forget(xcb_window_t window);
    // Lets go of the windows not in `present` that no reading since `reading` has found.
    void forgetUnseen(const std::set<xcb_window_t>& present, uint64_t reading);

    std::shared_ptr<platform::InstalledApplications> installed_;
    const int32_t ownPid_;
    const OwnWindowIds own_;
    mutable std::mutex mutex_;
    int32_t nextId_ = kFirstInstanceId;
    uint64_t readings_ = 0;
    uint64_t listed_ = 0; // the latest complete listing applied
    std::map<xcb_window_t, Seen> windows_;
    std::map<std::string, App> apps_;     // by key
    std::map<int32_t, std::string> keys_; // id -> key
};

} // namespace ovrik::x11
