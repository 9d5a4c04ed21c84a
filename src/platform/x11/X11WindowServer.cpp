#include "platform/x11/X11WindowServer.h"

#include "platform/x11/X11Ewmh.h"

#include <algorithm>
#include <set>

namespace ovrik::x11 {

std::vector<platform::ManagedDisplay> X11WindowServer::managedDisplaySpaces() {
    if (conn_->isBroken())
        return {};
    platform::ManagedDisplay d;
    d.identifier = kDisplayIdentifier;
    const auto held = table_->heldClients();
    for (uint32_t i = 0, n = held ? held->desktops : ewmh::numberOfDesktops(*conn_); i < n; ++i)
        d.spaces.push_back(spaceOfDesktop(i));
    return {d};
}

std::optional<std::vector<uint32_t>> X11WindowServer::windowsOnSpaces(const std::vector<uint64_t>& spaces) {
    if (conn_->isBroken())
        return std::nullopt;
    const auto clients = table_->clients();
    const std::set<uint64_t> wanted(spaces.begin(), spaces.end());
    // The server's order is front to back.
    std::vector<uint32_t> out;
    for (const auto& f : clients->frontToBack) {
        // A window on every desktop is listed once; one with no desktop yet is taken as current.
        const uint32_t d = f->desktop.value_or(clients->currentDesktop);
        if (d == ewmh::kAllDesktops || wanted.count(spaceOfDesktop(d)))
            out.push_back(f->window);
    }
    return out;
}

std::optional<std::vector<platform::WindowRecord>>
X11WindowServer::queryWindows(const std::vector<uint32_t>& numbers) {
    if (conn_->isBroken())
        return std::nullopt;
    const auto clients = table_->clients();
    // Clients come from the table; any other window is asked about, all of them at once.
    std::vector<xcb_window_t> others;
    for (uint32_t n : numbers)
        if (!clients->find(n))
            others.push_back(n);
    const std::vector<WindowFacts> asked = table_->facts(*clients, others);
    std::vector<platform::WindowRecord> out;
    out.reserve(numbers.size());
    size_t nextAsked = 0;
    for (uint32_t n : numbers) {
        const WindowFacts* f = clients->find(n);
        if (!f)
            f = &asked[nextAsked++];
        if (!f->exists)
            continue; // closed since it was listed
        platform::WindowRecord r;
        r.pid = f->app;
        // Docks, desktops, menus, toolbars and the like are not windows one switches to.
        r.level = f->normalOrDialog ? 0 : 3;
        r.spaceTypeMask = f->fullscreen ? platform::kOnFullscreenSpaceBit : 0;
        r.attributes = platform::kOrderedInAttribute; // managed: ordered in, minimized or not
        r.number = f->window;
        r.parent = f->transientFor;
        r.title = f->title;
        r.bounds = clients->globalFrame(*f);
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::string> X11WindowServer::windowTitleProperty(uint32_t number) {
    if (conn_->isBroken())
        return std::nullopt;
    const auto clients = table_->clients();
    return table_->facts(*clients, {number}).front().title;
}

uint64_t X11WindowServer::currentSpace(const std::string& display) {
    if (conn_->isBroken() || display != kDisplayIdentifier)
        return 0;
    if (const auto held = table_->heldClients())
        return spaceOfDesktop(held->currentDesktop);
    return spaceOfDesktop(ewmh::currentDesktop(*conn_));
}

// X11 has no desktops of their own for full-screen windows: every desktop is an ordinary one.
int X11WindowServer::spaceType(uint64_t) {
    return 0;
}

std::optional<std::vector<uint64_t>> X11WindowServer::spacesForWindow(uint32_t number) {
    if (conn_->isBroken())
        return std::nullopt;
    const auto clients = table_->clients();
    const WindowFacts f = table_->facts(*clients, {number}).front();
    if (!f.exists)
        return std::nullopt;
    const uint32_t current = clients->currentDesktop;
    const uint32_t d = f.desktop.value_or(current);
    if (d != ewmh::kAllDesktops)
        return std::vector<uint64_t>{spaceOfDesktop(d)};
    // A window on every desktop is at home where the user is: callers go to the first desktop
    // listed, and must not leave the current one for it.
    std::vector<uint64_t> all{spaceOfDesktop(current)};
    for (uint32_t i = 0; i < clients->desktops; ++i)
        if (i != current)
            all.push_back(spaceOfDesktop(i));
    return all;
}

// An application is known to the window server as long as it has a managed window.
bool X11WindowServer::hasWindows(int32_t app) {
    const auto clients = table_->clients();
    return std::any_of(clients->frontToBack.begin(), clients->frontToBack.end(),
                       [app](const auto& f) { return f->app == app; });
}

std::optional<platform::ProcessSerial> X11WindowServer::processForPid(int32_t pid) {
    if (conn_->isBroken() || pid <= 0 || !hasWindows(pid))
        return std::nullopt;
    return static_cast<platform::ProcessSerial>(pid);
}

bool X11WindowServer::setFrontProcess(platform::ProcessSerial process, uint32_t window, uint32_t) {
    if (conn_->isBroken())
        return false;
    const auto app = static_cast<int32_t>(process);
    const auto clients = table_->clients();
    if (window == 0) {
        for (const auto& f : clients->frontToBack)
            if (f->app == app && f->normalOrDialog) {
                window = f->window;
                break;
            }
        if (window == 0)
            return false;
    }
    const WindowFacts f = table_->facts(*clients, {window}).front();
    if (!f.exists || f.app != app)
        return false;
    // The window manager does not follow an activation to another desktop: go there first.
    if (table_->firstActivationInHold(window))
        return ewmh::requestActivateOnItsDesktop(*conn_, window, clients->active.value_or(XCB_WINDOW_NONE));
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
