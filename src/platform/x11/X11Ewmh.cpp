#include "platform/x11/X11Ewmh.h"

#include "platform/x11/PropertyReply.h"
#include "platform/x11/XcbReply.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_set>

#include <xcb/xcb_icccm.h>

namespace ovrik::x11::ewmh {

namespace {

PropertyReply property(X11Connection& c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t length) {
    return PropertyReply(
        xcb_get_property_reply(c.xcb(), xcb_get_property(c.xcb(), 0, w, prop, type, 0, length), nullptr));
}

std::vector<uint32_t> cardinals(X11Connection& c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    return property(c, w, prop, type, 4096).cardinals();
}

std::optional<std::string> text(X11Connection& c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    return property(c, w, prop, type, 16384).text();
}

void sendToRoot(X11Connection& c, xcb_window_t w, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    int i = 0;
    for (uint32_t d : data)
        ev.data.data32[i++] = d;
    xcb_send_event(c.xcb(), 0, c.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    c.flush();
}

constexpr uint32_t kSourcePager = 2;

} // namespace

xcb_get_property_cookie_t requestClientList(X11Connection& c, ClientListKind kind) {
    const xcb_atom_t atom =
        kind == ClientListKind::mapping ? c.ewmh()->_NET_CLIENT_LIST : c.ewmh()->_NET_CLIENT_LIST_STACKING;
    return xcb_get_property(c.xcb(), 0, c.root(), atom, XCB_ATOM_WINDOW, 0, kMaxClients);
}

ClientList boundedClientList(X11Connection& c, ClientListKind kind, xcb_get_property_reply_t* reply) {
    const PropertyReply owned(reply);
    ClientList out;
    const std::vector<uint32_t> ids = owned.cardinals();
    const uint64_t claimed = ids.size() + (owned.p && owned.p->format == 32 ? owned.p->bytes_after / 4 : 0);
    out.cut = claimed > ids.size();
    // Read with every chord while a claim stands: said once, until the list is sound again.
    static std::atomic<uint64_t> lastSaid[2];
    auto& said = lastSaid[kind == ClientListKind::mapping ? 0 : 1];
    if (!out.cut)
        said = 0;
    else if (said.exchange(claimed) != claimed)
        c.log(platform::LogLevel::Error,
              std::string("The root's ") +
                  (kind == ClientListKind::mapping ? "_NET_CLIENT_LIST" : "_NET_CLIENT_LIST_STACKING") +
                  " lists " + std::to_string(claimed) + " windows; taking the first " +
                  std::to_string(kMaxClients));
    std::vector<xcb_window_t> seen(ids.begin(), ids.end());
    std::sort(seen.begin(), seen.end());
    const bool repeats = std::adjacent_find(seen.begin(), seen.end()) != seen.end();
    out.windows.reserve(ids.size());
    std::unordered_set<xcb_window_t> taken;
    for (xcb_window_t w : ids) {
        if (w == XCB_WINDOW_NONE || w == c.root())
            continue;
        // The first place an id is listed at counts.
        if (repeats && !taken.insert(w).second)
            continue;
        out.windows.push_back(w);
    }
    return out;
}

std::vector<xcb_window_t> clientListStacking(X11Connection& c) {
    return boundedClientList(
               c, ClientListKind::stacking,
               xcb_get_property_reply(c.xcb(), requestClientList(c, ClientListKind::stacking), nullptr))
        .windows;
}

std::vector<xcb_window_t> clientList(X11Connection& c) {
    return boundedClientList(
               c, ClientListKind::mapping,
               xcb_get_property_reply(c.xcb(), requestClientList(c, ClientListKind::mapping), nullptr))
        .windows;
}

std::optional<xcb_window_t> activeWindow(X11Connection& c) {
    auto v = cardinals(c, c.root(), c.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    if (v.empty() || v[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    return v[0];
}

std::optional<xcb_window_t> inputFocus(X11Connection& c) {
    auto r = xcbReply(xcb_get_input_focus_reply(c.xcb(), xcb_get_input_focus(c.xcb()), nullptr));
    if (!r || r->focus == XCB_WINDOW_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    return r->focus;
}

uint32_t currentDesktop(X11Connection& c) {
    auto v = cardinals(c, c.root(), c.ewmh()->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : v[0];
}

uint32_t numberOfDesktops(X11Connection& c) {
    return boundedDesktopCount(c,
                               cardinals(c, c.root(), c.ewmh()->_NET_NUMBER_OF_DESKTOPS, XCB_ATOM_CARDINAL));
}

uint32_t boundedDesktopCount(X11Connection& c, const std::vector<uint32_t>& value) {
    // Read many times a second while a claim stands: said once, until the count is sound again.
    static std::atomic<uint32_t> lastSaid{0};
    const uint32_t claimed = value.empty() ? 1 : std::max<uint32_t>(1, value[0]);
    if (claimed <= kMaxDesktops) {
        lastSaid = 0;
        return claimed;
    }
    if (lastSaid.exchange(claimed) != claimed)
        c.log(platform::LogLevel::Error, "The root claims " + std::to_string(claimed) +
                                             " desktops; taking the first " + std::to_string(kMaxDesktops));
    return kMaxDesktops;
}

std::vector<std::string> desktopNames(X11Connection& c) {
    std::vector<std::string> out;
    auto all = text(c, c.root(), c.ewmh()->_NET_DESKTOP_NAMES, c.ewmh()->UTF8_STRING);
    if (!all)
        return out;
    size_t start = 0;
    for (size_t i = 0; i <= all->size(); ++i)
        if (i == all->size() || (*all)[i] == '\0') {
            out.push_back(all->substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::optional<uint32_t> windowDesktop(X11Connection& c, xcb_window_t w) {
    auto v = cardinals(c, w, c.ewmh()->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
    if (v.empty())
        return std::nullopt;
    return v[0];
}

std::optional<uint32_t> windowPid(X11Connection& c, xcb_window_t w) {
    auto v = cardinals(c, w, c.ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL);
    if (v.empty() || v[0] == 0)
        return std::nullopt;
    return v[0];
}

std::optional<std::string> windowTitle(X11Connection& c, xcb_window_t w) {
    const xcb_atom_t utf8 = c.ewmh()->UTF8_STRING, compoundText = c.atom("COMPOUND_TEXT");
    if (auto t = property(c, w, c.ewmh()->_NET_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 16384)
                     .title(utf8, compoundText))
        return t;
    return property(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 16384).title(utf8, compoundText);
}

std::optional<WmClass> windowClass(X11Connection& c, xcb_window_t w) {
    auto v = text(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!v)
        return std::nullopt;
    WmClass out;
    size_t nul = v->find('\0');
    out.instance = v->substr(0, nul);
    if (nul != std::string::npos)
        out.className = v->substr(nul + 1);
    return out;
}

std::optional<xcb_window_t> transientFor(X11Connection& c, xcb_window_t w) {
    auto v = cardinals(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (v.empty() || v[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    return v[0];
}

std::vector<xcb_atom_t> windowState(X11Connection& c, xcb_window_t w) {
    return cardinals(c, w, c.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
}

std::vector<xcb_atom_t> windowTypes(X11Connection& c, xcb_window_t w) {
    return cardinals(c, w, c.ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
}

bool hasState(X11Connection& c, xcb_window_t w, xcb_atom_t state) {
    for (auto a : windowState(c, w))
        if (a == state)
            return true;
    return false;
}

std::optional<Rect> frameGeometry(X11Connection& c, xcb_window_t w) {
    auto gc = xcb_get_geometry(c.xcb(), w);
    auto tc = xcb_translate_coordinates(c.xcb(), w, c.root(), 0, 0);
    auto g = xcbReply(xcb_get_geometry_reply(c.xcb(), gc, nullptr));
    auto t = xcbReply(xcb_translate_coordinates_reply(c.xcb(), tc, nullptr));
    if (!g || !t)
        return std::nullopt;
    Rect r{t->dst_x, t->dst_y, g->width, g->height};
    auto ext = cardinals(c, w, c.ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
    if (ext.size() == 4) { // left, right, top, bottom
        r.x -= static_cast<int>(ext[0]);
        r.y -= static_cast<int>(ext[2]);
        r.width += static_cast<int>(ext[0] + ext[1]);
        r.height += static_cast<int>(ext[2] + ext[3]);
    }
    return r;
}

bool windowExists(X11Connection& c, xcb_window_t w) {
    auto cookie = xcb_get_window_attributes(c.xcb(), w);
    return xcbReply(xcb_get_window_attributes_reply(c.xcb(), cookie, nullptr)) != nullptr;
}

std::optional<xcb_window_t> supportingWmCheck(X11Connection& c) {
    auto v = cardinals(c, c.root(), c.ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    if (v.empty() || v[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    return v[0];
}

std::optional<std::string> windowManagerName(X11Connection& c) {
    auto v = cardinals(c, c.root(), c.ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    if (v.empty() || v[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    // The check window must point at itself, or the property is left over from a dead manager.
    auto self = cardinals(c, v[0], c.ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    if (self.empty() || self[0] != v[0])
        return std::nullopt;
    auto name = text(c, v[0], c.ewmh()->_NET_WM_NAME, c.ewmh()->UTF8_STRING);
    return name ? *name : std::string();
}

namespace {
// Whether the keyboard is in `w` or in a window inside it.
bool keyboardWithin(X11Connection& c, xcb_window_t w) {
    auto focus = inputFocus(c);
    for (int depth = 0; focus && depth < 16; ++depth) {
        if (*focus == w)
            return true;
        if (*focus == c.root())
            return false;
        auto tree = xcbReply(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), *focus), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return false;
        focus = tree->parent;
    }
    return false;
}
} // namespace

void requestActivate(X11Connection& c, xcb_window_t w) {
    requestActivate(c, w, activeWindow(c).value_or(XCB_WINDOW_NONE));
}

void requestActivate(X11Connection& c, xcb_window_t w, xcb_window_t current) {
    sendToRoot(c, w, c.ewmh()->_NET_ACTIVE_WINDOW, {kSourcePager, c.lastTimestamp(), current});
    // A manager that takes the window for the active one already ignores the request, even when
    // the keyboard has gone elsewhere behind its back: to a window it does not manage, such as
    // the search switcher's, which takes the keyboard itself and leaves it nowhere when it goes
    // (icewm, fluxbox and xfwm4 never give it back). The window is the one asked for: give it the
    // keyboard directly.
    if (current == w && !keyboardWithin(c, w)) {
        xcb_set_input_focus(c.xcb(), XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        c.flush();
    }
}

void requestCurrentDesktop(X11Connection& c, uint32_t desktop) {
    sendToRoot(c, c.root(), c.ewmh()->_NET_CURRENT_DESKTOP, {desktop, c.lastTimestamp()});
}

bool awaitCurrentDesktop(X11Connection& c, uint32_t desktop, std::chrono::milliseconds timeout) {
    auto& clock = c.runtime().clock();
    const auto deadline = clock.now() + timeout;
    for (;;) {
        if (c.isBroken())
            return false;
        if (currentDesktop(c) == desktop)
            return true;
        if (clock.now() >= deadline)
            return false;
        clock.sleep(kDesktopPoll);
    }
}

bool requestActivateOnItsDesktop(X11Connection& c, xcb_window_t w, std::optional<xcb_window_t> current) {
    // Both in one flight, as the server has them now: a reading held by the caller may be older
    // than the last switch.
    auto* x = c.xcb();
    auto homeCookie = xcb_get_property(x, 0, w, c.ewmh()->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 0, 1);
    auto shownCookie =
        xcb_get_property(x, 0, c.root(), c.ewmh()->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 0, 1);
    const auto home = PropertyReply(xcb_get_property_reply(x, homeCookie, nullptr)).cardinals();
    const auto shown = PropertyReply(xcb_get_property_reply(x, shownCookie, nullptr)).cardinals();
    if (!home.empty() && !shown.empty() && home[0] != kAllDesktops && home[0] != shown[0]) {
        // A manager may take an activation from another desktop for a wish to have the window
        // here (xfwm4 moves it over): the user is taken to its desktop first, and the window is
        // asked for only once the manager shows that desktop.
        requestCurrentDesktop(c, home[0]);
        if (!awaitCurrentDesktop(c, home[0], kDesktopSwitchTimeout)) {
            c.log(platform::LogLevel::Error, "The window manager did not show desktop " +
                                                 std::to_string(home[0] + 1) + " within " +
                                                 std::to_string(kDesktopSwitchTimeout.count()) +
                                                 " ms; the window there was not activated");
            return false;
        }
        // The switch moved the active window: read it afresh.
        requestActivate(c, w);
        return true;
    }
    requestActivate(c, w, current ? *current : activeWindow(c).value_or(XCB_WINDOW_NONE));
    return true;
}

void requestClose(X11Connection& c, xcb_window_t w) {
    sendToRoot(c, w, c.ewmh()->_NET_CLOSE_WINDOW, {c.lastTimestamp(), kSourcePager});
}

void requestMinimize(X11Connection& c, xcb_window_t w) {
    sendToRoot(c, w, c.atom("WM_CHANGE_STATE"), {XCB_ICCCM_WM_STATE_ICONIC});
    // A window on another desktop is unmapped already, and openbox ignores the ICCCM request
    // for it; it takes the hidden state asked for by a pager.
    requestWindowState(c, w, true, c.ewmh()->_NET_WM_STATE_HIDDEN);
}

void requestWindowState(X11Connection& c, xcb_window_t w, bool add, xcb_atom_t state) {
    sendToRoot(c, w, c.ewmh()->_NET_WM_STATE, {add ? 1u : 0u, state, 0, kSourcePager});
}

void requestMoveResize(X11Connection& c, xcb_window_t w, const Rect& frame) {
    // Gravity 1 (north-west) with the frame's outer position, as pagers ask.
    uint32_t flags = 1u | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (kSourcePager << 12);
    sendToRoot(c, w, c.ewmh()->_NET_MOVERESIZE_WINDOW,
               {flags, static_cast<uint32_t>(frame.x), static_cast<uint32_t>(frame.y),
                static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height)});
}

void raise(X11Connection& c, xcb_window_t w) {
    // Asking the manager keeps its stacking rules; a direct restack would be undone.
    sendToRoot(c, w, c.ewmh()->_NET_RESTACK_WINDOW, {kSourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE});
}

} // namespace ovrik::x11::ewmh
