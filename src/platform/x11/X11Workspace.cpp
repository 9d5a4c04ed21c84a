#include "platform/x11/X11Workspace.h"

#include "platform/linux/PosixProcessLauncher.h"
#include "platform/x11/WindowProbe.h"
#include "platform/x11/X11Ewmh.h"

#include <algorithm>
#include <map>
#include <set>

namespace ovrik::x11 {

namespace {

struct Snapshot {
    std::vector<WindowFacts> frontToBack;
    std::optional<xcb_window_t> active;
};

Snapshot snapshot(X11Connection& c, X11Applications& apps) {
    Snapshot s;
    s.frontToBack = apps.clients(c, true);
    std::erase_if(s.frontToBack, [](const WindowFacts& f) { return !f.exists; });
    s.active = ewmh::activeWindow(c);
    return s;
}

} // namespace

struct X11Workspace::Notices {
    struct Listed {
        int32_t app = 0;
        bool normal = false;
    };
    std::map<int32_t, platform::RunningApplication> known;
    // The client windows as last listed, so a change costs a probe of the new windows only.
    std::map<xcb_window_t, Listed> windows;
    // Each application's window that was active last: activating the application goes back to
    // it, as the user left it.
    std::map<int32_t, xcb_window_t> lastActive;
    bool listingDue = false;
    std::vector<std::weak_ptr<platform::ApplicationEventHandler>> handlers;
};

X11Workspace::X11Workspace(std::shared_ptr<X11Connection> conn, std::shared_ptr<X11Applications> apps)
    : conn_(std::move(conn)), apps_(std::move(apps)), notices_(std::make_shared<Notices>()) {
    std::weak_ptr<Notices> alive = notices_;
    handlerId_ = conn_->addEventHandler([this, alive](const xcb_generic_event_t& ev) {
        if (!alive.lock() || (ev.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
        if (p.window != conn_->root())
            return;
        if (p.atom == conn_->ewmh()->_NET_ACTIVE_WINDOW) {
            activeChanged();
            return;
        }
        if (p.atom != conn_->ewmh()->_NET_CLIENT_LIST || notices_->listingDue)
            return;
        // A program mapping many windows changes the list many times a frame: list once.
        notices_->listingDue = true;
        conn_->runtime().main().asyncAfter(kListingDelay, [this, alive] {
            if (!alive.lock())
                return;
            notices_->listingDue = false;
            clientsChanged();
        });
    });
    conn_->selectInput(conn_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Nobody listens yet: this only learns what runs.
    clientsChanged();
}

X11Workspace::~X11Workspace() {
    conn_->removeEventHandler(handlerId_);
}

std::shared_ptr<void> X11Workspace::observeApplications(platform::ApplicationEventHandler handler) {
    auto h = std::make_shared<platform::ApplicationEventHandler>(std::move(handler));
    notices_->handlers.push_back(h);
    return h;
}

void X11Workspace::clientsChanged() {
    if (conn_->isBroken())
        return;
    auto& n = *notices_;
    const uint64_t reading = apps_->beginReading();
    auto list = ewmh::clientList(*conn_);
    std::set<xcb_window_t> listed(list.begin(), list.end());
    std::vector<xcb_window_t> gone, fresh;
    for (auto& [w, listedWindow] : n.windows)
        if (!listed.count(w))
            gone.push_back(w);
    for (auto w : list)
        if (!n.windows.count(w))
            fresh.push_back(w);
    for (auto w : gone)
        n.windows.erase(w);
    apps_->retainListed(list, reading);
    for (const auto& f : apps_->probe(*conn_, fresh))
        if (f.exists)
            n.windows[f.window] = {f.app, f.normalOrDialog};

    // An application shows once it has a normal window; helpers with only panels wait.
    std::set<int32_t> now;
    for (auto& [w, listedWindow] : n.windows)
        if (listedWindow.normal)
            now.insert(listedWindow.app);
    std::vector<std::pair<platform::ApplicationEvent, platform::RunningApplication>> events;
    std::optional<int32_t> activeApp;
    for (int32_t app : now) {
        if (n.known.count(app))
            continue;
        auto identity = apps_->identity(app);
        if (!identity)
            continue;
        if (!activeApp) {
            auto active = ewmh::activeWindow(*conn_);
            auto it = active ? n.windows.find(*active) : n.windows.end();
            activeApp = it == n.windows.end() ? 0 : it->second.app;
        }
        platform::RunningApplication a;
        a.pid = app;
        a.bundleId = identity->bundleId;
        a.localizedName = identity->localizedName;
        a.icon = identity->icon;
        a.activationPolicy = platform::ActivationPolicy::Regular;
        a.isActive = *activeApp == app;
        n.known[app] = a;
        events.emplace_back(platform::ApplicationEvent::Launched, std::move(a));
    }
    for (auto it = n.known.begin(); it != n.known.end();) {
        if (now.count(it->first)) {
            ++it;
            continue;
        }
        events.emplace_back(platform::ApplicationEvent::Terminated, it->second);
        n.lastActive.erase(it->first);
        it = n.known.erase(it);
    }
    std::erase_if(n.handlers, [](auto& w) { return w.expired(); });
    auto handlers = n.handlers;
    for (auto& [event, app] : events)
        for (auto& w : handlers)
            if (auto h = w.lock())
                (*h)(event, app);
}

void X11Workspace::activeChanged() {
    auto active = conn_->isBroken() ? std::nullopt : ewmh::activeWindow(*conn_);
    if (!active)
        return;
    auto& n = *notices_;
    auto it = n.windows.find(*active);
    if (it != n.windows.end()) {
        n.lastActive[it->second.app] = *active;
        return;
    }
    // Newer than the last listing.
    const auto facts = apps_->probe(*conn_, {*active});
    if (facts.front().exists && facts.front().app != 0)
        n.lastActive[facts.front().app] = *active;
}

// Applications in the order their first window was seen from the front.
std::vector<platform::RunningApplication> X11Workspace::runningApplications() {
    std::vector<platform::RunningApplication> out;
    if (conn_->isBroken())
        return out;
    Snapshot s = snapshot(*conn_, *apps_);
    int32_t activeApp = 0;
    for (const auto& f : s.frontToBack)
        if (s.active == f.window)
            activeApp = f.app;
    std::set<int32_t> seen;
    for (const auto& f : s.frontToBack) {
        // An application shows once it has a normal window; helpers with only panels wait.
        if (!f.normalOrDialog || !seen.insert(f.app).second)
            continue;
        auto identity = apps_->identity(f.app);
        if (!identity)
            continue; // let go by a newer listing in the meantime
        platform::RunningApplication app;
        app.pid = f.app;
        app.bundleId = identity->bundleId;
        app.localizedName = identity->localizedName;
        app.icon = identity->icon;
        app.activationPolicy = platform::ActivationPolicy::Regular;
        app.isActive = activeApp == f.app;
        out.push_back(std::move(app));
    }
    return out;
}

std::vector<platform::RunningApplication> X11Workspace::runningApplications(const std::string& bundleId) {
    auto all = runningApplications();
    std::erase_if(all, [&](const platform::RunningApplication& a) { return a.bundleId != bundleId; });
    return all;
}

std::optional<platform::RunningApplication> X11Workspace::runningApplication(int32_t pid) {
    for (auto& a : runningApplications())
        if (a.pid == pid)
            return a;
    return std::nullopt;
}

std::optional<platform::RunningApplication> X11Workspace::frontmostApplication() {
    if (conn_->isBroken())
        return std::nullopt;
    // The keyboard in one of our own windows (the search switcher takes it without being managed)
    // makes us frontmost, whatever the manager's active window says: openbox clears it then,
    // fluxbox and xfwm4 leave the window that had the keyboard before.
    if (auto focus = ewmh::inputFocus(*conn_);
        focus && ewmh::windowPid(*conn_, *focus) == static_cast<uint32_t>(apps_->ownPid())) {
        platform::RunningApplication self;
        self.pid = apps_->ownPid();
        if (auto identity = apps_->identity(self.pid)) {
            self.bundleId = identity->bundleId;
            self.localizedName = identity->localizedName;
            self.icon = identity->icon;
        }
        self.activationPolicy = platform::ActivationPolicy::Accessory;
        self.isActive = true;
        return self;
    }
    // Usually the active window alone answers: a normal window that names its class is enough to
    // show its application. Listing every client for it cost each search switcher opening a
    // probe of every window on the desktop.
    if (auto active = ewmh::activeWindow(*conn_)) {
        const auto listed = ewmh::clientList(*conn_);
        if (std::find(listed.begin(), listed.end(), *active) == listed.end())
            return std::nullopt;
        const auto facts = apps_->probe(*conn_, {*active});
        const WindowFacts& f = facts.front();
        if (f.exists && f.normalOrDialog && !(f.wmClass.empty() && f.wmInstance.empty()))
            if (auto identity = apps_->identity(f.app)) {
                platform::RunningApplication app;
                app.pid = f.app;
                app.bundleId = identity->bundleId;
                app.localizedName = identity->localizedName;
                app.icon = identity->icon;
                app.activationPolicy = platform::ActivationPolicy::Regular;
                app.isActive = true;
                return app;
            }
    }
    for (auto& a : runningApplications())
        if (a.isActive)
            return a;
    return std::nullopt;
}

bool X11Workspace::activate(int32_t pid) {
    if (conn_->isBroken())
        return false;
    const auto windows = snapshot(*conn_, *apps_).frontToBack;
    std::optional<xcb_window_t> chosen;
    if (auto last = notices_->lastActive.find(pid); last != notices_->lastActive.end())
        for (const auto& f : windows)
            if (f.window == last->second && f.app == pid && f.normalOrDialog)
                chosen = f.window;
    // Else its front window.
    for (const auto& f : windows)
        if (!chosen && f.app == pid && f.normalOrDialog)
            chosen = f.window;
    if (!chosen)
        return false;
    ewmh::requestActivate(*conn_, *chosen);
    return true;
}

void X11Workspace::terminate(int32_t pid) {
    if (conn_->isBroken())
        return;
    // Politely, window by window: the application may ask to save, or refuse. Its processes are
    // left alone; each goes when its last window does, as closing by hand would have it.
    for (const auto& f : snapshot(*conn_, *apps_).frontToBack)
        if (f.app == pid)
            ewmh::requestClose(*conn_, f.window);
}

std::expected<void, std::string> X11Workspace::launch(const std::vector<std::string>& arguments) {
    return linux_::PosixProcessLauncher::spawnDetached(arguments);
}

} // namespace ovrik::x11
