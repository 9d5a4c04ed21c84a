#include "platform/x11/X11Workspace.h"

#include <cstdlib>

#include "platform/linux/PosixProcessLauncher.h"
#include "platform/x11/X11Ewmh.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace ovrik::x11 {

struct X11Workspace::Notices {
    std::map<int32_t, platform::RunningApplication> known;
    // Each application's window that was active last: activating the application goes back to
    // it, as the user left it. Written on the main thread, read by activate() on any thread.
    std::mutex lastActiveMutex;
    std::map<int32_t, xcb_window_t> lastActive;
    bool listingDue = false;
    std::vector<std::weak_ptr<platform::ApplicationEventHandler>> handlers;
};

X11Workspace::X11Workspace(std::shared_ptr<X11WindowTable> table)
    : table_(std::move(table)), conn_(table_->connection()), apps_(table_->applications()),
      notices_(std::make_shared<Notices>()),
      switching_(conn_->runtime().makeSerialQueue("com.fennmoor.ovrik.application-activation")) {
    std::weak_ptr<Notices> alive = notices_;
    handlerId_ = conn_->addEventHandler([this, alive](const xcb_generic_event_t& ev) {
        if (!alive.lock())
            return;
        // Each window the keyboard went to, also those the manager's active window passed
        // before it was read.
        if (auto focused = X11WindowTable::focusTakenBy(ev)) {
            activeChanged(focused);
            return;
        }
        if ((ev.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
        const bool root = p.window == conn_->root();
        if (root && p.atom == conn_->ewmh()->_NET_ACTIVE_WINDOW) {
            activeChanged(std::nullopt);
            return;
        }
        // The client list changing, or a window naming its class or process late, which may
        // make it another application's.
        const bool regroup = root ? p.atom == conn_->ewmh()->_NET_CLIENT_LIST
                                  : p.atom == XCB_ATOM_WM_CLASS || p.atom == conn_->ewmh()->_NET_WM_PID;
        if (!regroup || notices_->listingDue)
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
    // The table listens to the root for us. Nobody listens here yet: this only learns what runs.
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
    const auto clients = table_->clients();
    // An application shows once it has a normal window; helpers with only panels wait.
    std::set<int32_t> now;
    for (const auto& f : clients->mappingOrder)
        if (f->normalOrDialog)
            now.insert(f->app);
    const WindowFacts* active = clients->active ? clients->find(*clients->active) : nullptr;
    const int32_t activeApp = active ? active->app : 0;
    std::vector<std::pair<platform::ApplicationEvent, platform::RunningApplication>> events;
    for (int32_t app : now) {
        if (n.known.count(app))
            continue;
        auto identity = apps_->identity(app);
        if (!identity)
            continue;
        platform::RunningApplication a;
        a.pid = app;
        a.bundleId = identity->bundleId;
        a.localizedName = identity->localizedName;
        a.icon = identity->icon;
        a.windowClasses = identity->windowClasses;
        a.activationPolicy = platform::ActivationPolicy::Regular;
        a.isActive = activeApp == app;
        n.known[app] = a;
        events.emplace_back(platform::ApplicationEvent::Launched, std::move(a));
    }
    for (auto it = n.known.begin(); it != n.known.end();) {
        if (now.count(it->first)) {
            ++it;
            continue;
        }
        events.emplace_back(platform::ApplicationEvent::Terminated, it->second);
        {
            std::lock_guard lock(n.lastActiveMutex);
            n.lastActive.erase(it->first);
        }
        it = n.known.erase(it);
    }
    std::erase_if(n.handlers, [](auto& w) { return w.expired(); });
    auto handlers = n.handlers;
    for (auto& [event, app] : events)
        for (auto& w : handlers)
            if (auto h = w.lock())
                (*h)(event, app);
}

void X11Workspace::activeChanged(std::optional<xcb_window_t> focused) {
    if (conn_->isBroken())
        return;
    // Only what changed is read: the active window's property, not the whole table. A window
    // some reading has already placed is known by its application; only a newcomer needs one.
    const auto active = focused ? focused : ewmh::activeWindow(*conn_);
    if (!active)
        return;
    auto app = apps_->applicationOf(*active);
    if (!app) {
        const WindowFacts* f = table_->clients()->find(*active);
        if (!f)
            return;
        app = f->app;
    }
    if (*app == 0)
        return;
    auto& n = *notices_;
    std::lock_guard lock(n.lastActiveMutex);
    n.lastActive[*app] = *active;
}

// Applications in the order their first window was seen from the front.
std::vector<platform::RunningApplication> X11Workspace::runningApplications() {
    if (conn_->isBroken())
        return {};
    return runningApplications(*table_->clients());
}

std::vector<platform::RunningApplication>
X11Workspace::runningApplications(const X11WindowTable::Clients& clients) {
    std::vector<platform::RunningApplication> out;
    int32_t activeApp = 0;
    if (const WindowFacts* f = clients.active ? clients.find(*clients.active) : nullptr)
        activeApp = f->app;
    std::set<int32_t> seen;
    for (const auto& f : clients.frontToBack) {
        // An application shows once it has a normal window; helpers with only panels wait.
        if (!f->normalOrDialog || !seen.insert(f->app).second)
            continue;
        auto identity = apps_->identity(f->app);
        if (!identity)
            continue; // let go by a newer listing in the meantime
        platform::RunningApplication app;
        app.pid = f->app;
        app.bundleId = identity->bundleId;
        app.localizedName = identity->localizedName;
        app.icon = identity->icon;
        app.windowClasses = identity->windowClasses;
        app.activationPolicy = platform::ActivationPolicy::Regular;
        app.isActive = activeApp == f->app;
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
    const auto clients = table_->clients();
    if (auto focus = clients->focus; focus && apps_->isOwnWindow(*focus)) {
        platform::RunningApplication self;
        self.pid = apps_->ownPid();
        if (auto identity = apps_->identity(self.pid)) {
            self.bundleId = identity->bundleId;
            self.localizedName = identity->localizedName;
            self.icon = identity->icon;
            self.windowClasses = identity->windowClasses;
        }
        self.activationPolicy = platform::ActivationPolicy::Accessory;
        self.isActive = true;
        return self;
    }
    // An active window the manager does not list is none of the applications'.
    if (clients->active && !clients->find(*clients->active))
        return std::nullopt;
    for (auto& a : runningApplications(*clients))
        if (a.isActive)
            return a;
    return std::nullopt;
}

bool X11Workspace::activate(int32_t pid) {
    if (conn_->isBroken())
        return false;
    // A reading asks the server for the active window: when it is one of the application's, it
    // is the one used last for certain, even if the notice of it is still on its way to the main
    // thread (the user clicked it and pressed a chord at once). Else the last one heard of.
    const auto clients = table_->clients();
    auto usable = [&](std::optional<xcb_window_t> w) -> const WindowFacts* {
        const WindowFacts* f = w ? clients->find(*w) : nullptr;
        return f && f->app == pid && f->normalOrDialog ? f : nullptr;
    };
    const WindowFacts* chosen = usable(clients->active);
    if (!chosen) {
        std::optional<xcb_window_t> last;
        {
            std::lock_guard lock(notices_->lastActiveMutex);
            if (auto it = notices_->lastActive.find(pid); it != notices_->lastActive.end())
                last = it->second;
        }
        chosen = usable(last);
    }
    // Else its front window.
    for (const auto& f : clients->frontToBack)
        if (!chosen && f->app == pid && f->normalOrDialog)
            chosen = f.get();
    if (!chosen)
        return false;
    const std::optional<xcb_window_t> current = clients->active.value_or(XCB_WINDOW_NONE);
    const bool elsewhere = chosen->desktop && *chosen->desktop != ewmh::kAllDesktops &&
                           *chosen->desktop != clients->currentDesktop;
    if (elsewhere && conn_->runtime().main().isCurrent()) {
        // Going to its desktop waits for the window manager: not on the main thread.
        switching_->async([conn = conn_, window = chosen->window] {
            if (!conn->isBroken())
                ewmh::requestActivateOnItsDesktop(*conn, window);
        });
        return true;
    }
    return ewmh::requestActivateOnItsDesktop(*conn_, chosen->window, current);
}

void X11Workspace::terminate(int32_t pid) {
    if (conn_->isBroken())
        return;
    // Politely, window by window: the application may ask to save, or refuse. Its processes are
    // left alone; each goes when its last window does, as closing by hand would have it.
    for (const auto& f : table_->clients()->frontToBack)
        if (f->app == pid)
            ewmh::requestClose(*conn_, f->window);
}

std::expected<void, std::string> X11Workspace::launch(const std::vector<std::string>& arguments,
                                                      const platform::LaunchOptions& options) {
    if (!options.inTerminal)
        return linux_::PosixProcessLauncher::spawnDetached(arguments, options.workingDirectory);
    return linux_::PosixProcessLauncher::spawnDetached(
        linux_::PosixProcessLauncher::inTerminal(arguments, std::getenv("TERMINAL")),
        options.workingDirectory);
}

} // namespace ovrik::x11
