/*
 * Gathers facts about many client windows by batching xcb requests. probeWindows first sends every
 * property, geometry, translation and tree request for all the windows and keeps the cookies per
 * window. It then collects the replies in the same order and folds them into WindowFacts.
 * probeStates does the same with a single WM_STATE request per window. Both read the state through
 * wmStateOf. Each cookie is taken up exactly once.
 */
#include "platform/x11/WindowProbe.h"

#include "platform/x11/PropertyReply.h"
#include "platform/x11/X11Ewmh.h"
#include "platform/x11/XcbReply.h"

namespace ovrik::x11 {

namespace {

// One window's pending requests, filled by aggregate initialisation in member order, so a request
// added here must go at the same position in the braced list in probeWindows.
struct Cookies {
    xcb_get_property_cookie_t pid, desktop, type, state, transient, netName, name, cls, extents, wmState;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_query_tree_cookie_t tree;
};

// Length is in 32-bit units, so this reads at most two words of a property typed WM_STATE;
// wmStateOf looks only at the first.
xcb_get_property_cookie_t requestWmState(xcb_connection_t* c, xcb_atom_t wmState, xcb_window_t w) {
    return xcb_get_property(c, 0, w, wmState, wmState, 0, 2);
}

} // namespace

std::vector<WindowFacts> probeWindows(X11Connection& c, const std::vector<xcb_window_t>& windows) {
    auto* x = c.xcb();
    auto* e = c.ewmh();
    // Length counts 32-bit units: the default 1024 reads up to 4 KiB, the 4096 asked for names up
    // to 16 KiB; delete is 0, so reading leaves the property in place.
    auto prop = [&](xcb_window_t w, xcb_atom_t a, xcb_atom_t type, uint32_t len = 1024) {
        return xcb_get_property(x, 0, w, a, type, 0, len);
    };
    if (windows.empty())
        return {};
    const xcb_atom_t compoundText = c.atom("COMPOUND_TEXT"), wmState = c.atom("WM_STATE");
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        cookies.push_back(Cookies{
            prop(w, e->_NET_WM_PID, XCB_ATOM_CARDINAL),
            prop(w, e->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL),
            prop(w, e->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM),
            prop(w, e->_NET_WM_STATE, XCB_ATOM_ATOM),
            prop(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW),
            prop(w, e->_NET_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 4096),
            prop(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 4096),
            prop(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
            prop(w, e->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL),
            requestWmState(x, wmState, w),
            xcb_get_geometry(x, w),
            xcb_translate_coordinates(x, w, c.root(), 0, 0),
            xcb_query_tree(x, w),
        });
    }
    std::vector<WindowFacts> out;
    out.reserve(windows.size());
    // Second pass: each reply call waits for its own answer, and the first wait sends every queued
    // request, so the later replies have mostly arrived already.
    for (size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        WindowFacts f;
        f.window = windows[i];
        // Errors are dropped (null error pointer); a failed request gives a null reply, and the
        // checks below then leave the field at its default.
        PropertyReply pid{xcb_get_property_reply(x, k.pid, nullptr)},
            desk{xcb_get_property_reply(x, k.desktop, nullptr)},
            type{xcb_get_property_reply(x, k.type, nullptr)},
            state{xcb_get_property_reply(x, k.state, nullptr)},
            trans{xcb_get_property_reply(x, k.transient, nullptr)},
            netName{xcb_get_property_reply(x, k.netName, nullptr)},
            name{xcb_get_property_reply(x, k.name, nullptr)}, cls{xcb_get_property_reply(x, k.cls, nullptr)},
            ext{xcb_get_property_reply(x, k.extents, nullptr)},
            wmState{xcb_get_property_reply(x, k.wmState, nullptr)};
        auto geo = xcbReply(xcb_get_geometry_reply(x, k.geometry, nullptr));
        auto origin = xcbReply(xcb_translate_coordinates_reply(x, k.origin, nullptr));
        auto tree = xcbReply(xcb_query_tree_reply(x, k.tree, nullptr));
        // A window that is gone gives no geometry reply, so exists is false while its other facts
        // stay at their defaults.
        f.exists = geo != nullptr;
        f.wmState = wmStateOf(wmState);
        f.parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        if (auto v = pid.cardinals(); !v.empty())
            f.pid = v[0];
        if (auto v = desk.cardinals(); !v.empty())
            f.desktop = v[0];
        // A WM_TRANSIENT_FOR naming the root counts as no owner, so transientFor stays 0 and an
        // untyped window is not marked a dialog.
        if (auto v = trans.cardinals(); !v.empty() && v[0] != c.root())
            f.transientFor = v[0];
        auto types = type.cardinals();
        if (types.empty()) {
            // Untyped windows are normal, or dialogs when transient (as the EWMH says).
            f.dialog = f.transientFor != 0;
        } else {
            // The first NORMAL or DIALOG ends the scan, so order matters: [DIALOG, NORMAL] sets
            // dialog, while [NORMAL, DIALOG] leaves dialog false; a list with neither leaves the
            // window neither.
            f.normalOrDialog = false;
            for (auto t : types) {
                if (t == e->_NET_WM_WINDOW_TYPE_NORMAL)
                    f.normalOrDialog = true;
                if (t == e->_NET_WM_WINDOW_TYPE_DIALOG)
                    f.normalOrDialog = f.dialog = true;
                if (f.normalOrDialog)
                    break;
            }
        }
        for (auto s : state.cardinals()) {
            if (s == e->_NET_WM_STATE_HIDDEN)
                f.hidden = true;
            if (s == e->_NET_WM_STATE_FULLSCREEN)
                f.fullscreen = true;
        }
        // Clients write either name in whichever type they like (xterm: COMPOUND_TEXT for
        // anything beyond Latin-1; xdotool: _NET_WM_NAME as STRING).
        if (auto t = netName.title(e->UTF8_STRING, compoundText))
            f.title = t;
        else
            f.title = name.title(e->UTF8_STRING, compoundText);
        // WM_CLASS holds the instance and then the class, split at the first NUL; with no NUL the
        // whole text becomes the instance and wmClass stays empty.
        if (auto t = cls.text()) {
            size_t nul = t->find('\0');
            f.wmInstance = t->substr(0, nul);
            if (nul != std::string::npos)
                f.wmClass = t->substr(nul + 1);
        }
        // The frame needs both the size and the origin in root coordinates; _NET_FRAME_EXTENTS
        // grows it outward. E.g. origin (100,50), size 800x600, extents 2,2,30,2 give (98,20)
        // 804x632.
        if (geo && origin) {
            platform::Rect r{double(origin->dst_x), double(origin->dst_y), double(geo->width),
                             double(geo->height)};
            if (auto v = ext.cardinals(); v.size() == 4) { // left, right, top, bottom
                r.x -= v[0];
                r.y -= v[2];
                r.width += v[0] + v[1];
                r.height += v[2] + v[3];
            }
            f.frame = r;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The first value 1 means Normal and 3 Iconic; any other value, 0 included, counts as withdrawn,
// and an absent or empty property as none.
WmState wmStateOf(const PropertyReply& reply) {
    const auto v = reply.cardinals();
    if (v.empty())
        return WmState::none;
    switch (v[0]) {
    case 1:
        return WmState::normal;
    case 3:
        return WmState::iconic;
    default:
        return WmState::withdrawn;
    }
}

std::vector<WindowFacts> probeStates(X11Connection& c, const std::vector<xcb_window_t>& windows) {
    const xcb_atom_t wmState = c.atom("WM_STATE");
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.push_back(requestWmState(c.xcb(), wmState, w));
    // Sized up front with default facts so index i always matches windows[i]; only window, exists
    // and wmState are set.
    std::vector<WindowFacts> out(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        PropertyReply reply{xcb_get_property_reply(c.xcb(), cookies[i], nullptr)};
        // A property that is not there still has a reply; no window by that id has none.
        out[i].window = windows[i];
        out[i].exists = reply.p != nullptr;
        out[i].wmState = wmStateOf(reply);
    }
    return out;
}

} // namespace ovrik::x11
