#pragma once

#include "platform/x11/X11Connection.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Reading and asking the window manager through the EWMH and ICCCM properties. Every query
// answers nullopt or an empty value when the window is gone or the property is missing.
namespace ovrik::x11::ewmh {

inline constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct WmClass {
    std::string instance;
    std::string className;
};

// More client windows than any session has. Any client may write the root's client lists, and
// every reading sizes its requests and tables by them: a million ids made each chord seconds late
// and the program's memory grow by hundreds of megabytes.
constexpr uint32_t kMaxClients = 4096;
// A client list as the root has it: at most kMaxClients ids, without what no manager lists (None,
// the root, an id listed twice). A longer list is cut to its first kMaxClients, logged once while
// it stands.
struct ClientList {
    std::vector<xcb_window_t> windows;
    bool cut = false; // the property held more ids than were taken
};
enum class ClientListKind { mapping, stacking };
// Requests the list (of kind `kind`) for boundedClientList.
xcb_get_property_cookie_t requestClientList(X11Connection& c, ClientListKind kind);
// The list from the reply (none: nothing is listed); takes ownership of the reply.
ClientList boundedClientList(X11Connection& c, ClientListKind kind, xcb_get_property_reply_t* reply);
// Managed client windows, bottom to top, bounded as above.
std::vector<xcb_window_t> clientListStacking(X11Connection& c);
std::vector<xcb_window_t> clientList(X11Connection& c);
std::optional<xcb_window_t> activeWindow(X11Connection& c);
// The window that has the keyboard (core X, not the manager's word); none for None or PointerRoot.
std::optional<xcb_window_t> inputFocus(X11Connection& c);
uint32_t currentDesktop(X11Connection& c);
// More desktops than any manager is set up with; a larger count is another client's doing (any
// client may write the root's properties) and would size every loop and list over the desktops.
constexpr uint32_t kMaxDesktops = 1024;
// _NET_NUMBER_OF_DESKTOPS, from 1 to kMaxDesktops; a count cut down is logged once while it stands.
uint32_t numberOfDesktops(X11Connection& c);
// The same bound for a count already read (the property's value, empty when unset).
uint32_t boundedDesktopCount(X11Connection& c, const std::vector<uint32_t>& value);
std::vector<std::string> desktopNames(X11Connection& c);
// kAllDesktops for a sticky window.
std::optional<uint32_t> windowDesktop(X11Connection& c, xcb_window_t w);
std::optional<uint32_t> windowPid(X11Connection& c, xcb_window_t w);
// _NET_WM_NAME, then WM_NAME; nullopt when neither is set.
std::optional<std::string> windowTitle(X11Connection& c, xcb_window_t w);
std::optional<WmClass> windowClass(X11Connection& c, xcb_window_t w);
std::optional<xcb_window_t> transientFor(X11Connection& c, xcb_window_t w);
std::vector<xcb_atom_t> windowState(X11Connection& c, xcb_window_t w);
std::vector<xcb_atom_t> windowTypes(X11Connection& c, xcb_window_t w);
bool hasState(X11Connection& c, xcb_window_t w, xcb_atom_t state);
// Outer bounds in root coordinates, the window manager's frame included.
std::optional<Rect> frameGeometry(X11Connection& c, xcb_window_t w);
bool windowExists(X11Connection& c, xcb_window_t w);
// The name of the running EWMH window manager; nullopt when none is present.
std::optional<std::string> windowManagerName(X11Connection& c);
// The window the root's _NET_SUPPORTING_WM_CHECK names, whether or not its manager still runs.
std::optional<xcb_window_t> supportingWmCheck(X11Connection& c);

// Requests to the window manager (source indication 2: a pager acting for the user).
void requestActivate(X11Connection& c, xcb_window_t w);
// The same, with the active window as just read (none when nothing is active).
void requestActivate(X11Connection& c, xcb_window_t w, xcb_window_t current);
void requestCurrentDesktop(X11Connection& c, uint32_t desktop);
// Waits, polling the root, until the manager shows `desktop`; false when it does not in time.
// Blocks: for background queues.
bool awaitCurrentDesktop(X11Connection& c, uint32_t desktop, std::chrono::milliseconds timeout);
// Activates a window where it lives: for one on another desktop, asks for that desktop and asks
// for the window only once the manager shows it, which may block up to kDesktopSwitchTimeout;
// false (nothing activated) when the manager did not switch in time. `current` is the active
// window as the caller last read it, read here when not given.
bool requestActivateOnItsDesktop(X11Connection& c, xcb_window_t w,
                                 std::optional<xcb_window_t> current = std::nullopt);
inline constexpr std::chrono::milliseconds kDesktopSwitchTimeout{1000};
inline constexpr std::chrono::milliseconds kDesktopPoll{10};
void requestClose(X11Connection& c, xcb_window_t w);
void requestMinimize(X11Connection& c, xcb_window_t w);
void requestWindowState(X11Connection& c, xcb_window_t w, bool add, xcb_atom_t state);
void requestMoveResize(X11Connection& c, xcb_window_t w, const Rect& frame);
void raise(X11Connection& c, xcb_window_t w);

} // namespace ovrik::x11::ewmh
