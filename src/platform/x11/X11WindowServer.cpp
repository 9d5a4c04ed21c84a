#include "platform/x11/X11WindowServer.h"

#include "platform/x11/WindowProbe.h"
#include "platform/x11/X11Ewmh.h"
#include "platform/x11/XcbReply.h"

#include <algorithm>
#include <set>

namespace ovrik::x11 {

std::vector<platform::ManagedDisplay> X11WindowServer::managedDisplaySpaces() {
    if (conn_->isBroken())
        return {};
    platform::ManagedDisplay d;
    d.identifier = kDisplayIdentifier;
    uint32_t n = ewmh::numberOfDesktops(*conn_);
    for (uint32_t i = 0; i < n; ++i)
        d.spaces.push_back(spaceOfDesktop(i));
    return {d};
}

std::optional<std::vector<uint32_t>> X11WindowServer::windowsOnSpaces(const std::vector<uint64_t>& spaces) {
    if (conn_->isBroken())
        return std::nullopt;
    auto stacking = ewmh::clientListStacking(*conn_);
    if (stacking.empty())
        stacking = ewmh::clientList(*conn_);
    std::set<uint64_t> wanted(spaces.begin(), spaces.end());
    // Stacking order is bottom to top; the server's order is front to back.
    std::vector<xcb_window_t> front(stacking.rbegin(), stacking.rend());
    std::vector<xcb_get_property_cookie_t> cookies;
    for (auto w : front)
        cookies.push_back(
            xcb_get_property(conn_->xcb(), 0, w, conn_->ewmh()->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 0, 1));
    std::vector<uint32_t> out;
    for (size_t i = 0; i < front.size(); ++i) {
        auto r = xcbReply(xcb_get_property_reply(conn_->xcb(), cookies[i], nullptr));
        std::optional<uint32_t> desk;
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4)
            desk = *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
        // A window on every desktop is listed once; one with no desktop yet is taken as current.
        uint32_t d = desk.value_or(ewmh::currentDesktop(*conn_));
        if (d == ewmh::kAllDesktops || wanted.count(spaceOfDesktop(d)))
            out.push_back(front[i]);
    }
    return out;
}

std::optional<std::vector<platform::WindowRecord>>
X11WindowServer::queryWindows(const std::vector<uint32_t>& numbers) {
    if (conn_->isBroken())
        return std::nullopt;
    std::vector<platform::WindowRecord> out;
    for (const WindowFacts& f : apps_->probe(*conn_, {numbers.begin(), numbers.end()})) {
        if (!f.exists)
            continue; // closed since it was listed
        platform::WindowRecord r;
        r.pid = f.app;
        // Docks, desktops, menus, toolbars and the like are not windows one switches to.
        r.level = f.normalOrDialog ? 0 : 3;
        r.spaceTypeMask = f.fullscreen ? platform::kOnFullscreenSpaceBit : 0;
        r.attributes = platform::kOrderedInAttribute; // managed: ordered in, minimized or not
        r.number = f.window;
        r.parent = f.transientFor;
        r.title = f.title;
        r.bounds = f.frame;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::string> X11WindowServer::windowTitleProperty(uint32_t number) {
    if (conn_->isBroken())
        return std::nullopt;
    return ewmh::windowTitle(*conn_, number);
}

uint64_t X11WindowServer::currentSpace(const std::string& display) {
    if (conn_->isBroken() || display != kDisplayIdentifier)
        return 0;
    return spaceOfDesktop(ewmh::currentDesktop(*conn_));
}

// X11 has no desktops of their own for full-screen windows: every desktop is an ordinary one.
int X11WindowServer::spaceType(uint64_t) {
    return 0;
}

std::optional<std::vector<uint64_t>> X11WindowServer::spacesForWindow(uint32_t number) {
    if (conn_->isBroken() || !ewmh::windowExists(*conn_, number))
        return std::nullopt;
    uint32_t current = ewmh::currentDesktop(*conn_);
    auto d = ewmh::windowDesktop(*conn_, number).value_or(current);
    if (d != ewmh::kAllDesktops)
        return std::vector<uint64_t>{spaceOfDesktop(d)};
    // A window on every desktop is at home where the user is: callers go to the first desktop
    // listed, and must not leave the current one for it.
    std::vector<uint64_t> all{spaceOfDesktop(current)};
    for (uint32_t i = 0, n = ewmh::numberOfDesktops(*conn_); i < n; ++i)
        if (i != current)
            all.push_back(spaceOfDesktop(i));
    return all;
}

// An application is known to the window server as long as it has a managed window.
std::optional<platform::ProcessSerial> X11WindowServer::processForPid(int32_t pid) {
    if (conn_->isBroken() || pid <= 0)
        return std::nullopt;
    for (const auto& f : apps_->clients(*conn_, false))
        if (f.app == pid)
            return static_cast<platform::ProcessSerial>(pid);
    return std::nullopt;
}

bool X11WindowServer::setFrontProcess(platform::ProcessSerial process, uint32_t window, uint32_t) {
    if (conn_->isBroken())
        return false;
    const auto app = static_cast<int32_t>(process);
    if (window == 0) {
        for (const auto& f : apps_->clients(*conn_, true))
            if (f.app == app && f.normalOrDialog) {
                window = f.window;
                break;
            }
        if (window == 0)
            return false;
    }
    auto facts = apps_->probe(*conn_, {window});
    if (facts.empty() || !facts[0].exists || facts[0].app != app)
        return false;
    // The window manager does not follow an activation to another desktop: go there first.
    if (auto d = facts[0].desktop; d && *d != ewmh::kAllDesktops && *d != ewmh::currentDesktop(*conn_))
        ewmh::requestCurrentDesktop(*conn_, *d);
    ewmh::requestActivate(*conn_, window);
    return true;
}

// The focus record that makes a window key has no X11 counterpart: the activation request of
// setFrontProcess already gives the window the keyboard focus.
bool X11WindowServer::postEventRecord(platform::ProcessSerial process, const platform::EventRecord&) {
    return !conn_->isBroken() && processForPid(static_cast<int32_t>(process)).has_value();
}

// The window manager remembers the focused window of each desktop by itself.
bool X11WindowServer::setSpaceFrontProcess(uint64_t, platform::ProcessSerial process) {
    return !conn_->isBroken() && processForPid(static_cast<int32_t>(process)).has_value();
}

} // namespace ovrik::x11
