#include "platform/x11/X11Applications.h"

#include "platform/x11/X11Ewmh.h"

#include <unistd.h>

namespace ovrik::x11 {

X11Applications::X11Applications(std::shared_ptr<platform::InstalledApplications> installed)
    : X11Applications(std::move(installed), static_cast<int32_t>(::getpid())) {}

X11Applications::X11Applications(std::shared_ptr<platform::InstalledApplications> installed, int32_t ownPid)
    : installed_(std::move(installed)), ownPid_(ownPid) {}

std::vector<WindowFacts> X11Applications::clients(X11Connection& c, bool frontToBack) {
    std::vector<xcb_window_t> list;
    if (frontToBack) {
        auto stacking = ewmh::clientListStacking(c);
        list.assign(stacking.rbegin(), stacking.rend());
    }
    if (list.empty())
        list = ewmh::clientList(c);
    auto facts = probeWindows(c, list);
    assign(facts, true);
    return facts;
}

std::vector<WindowFacts> X11Applications::probe(X11Connection& c, const std::vector<xcb_window_t>& windows) {
    auto facts = probeWindows(c, windows);
    assign(facts, false);
    return facts;
}

void X11Applications::assign(std::vector<WindowFacts>& facts, bool complete) {
    std::lock_guard lock(mutex_);
    std::set<xcb_window_t> present;
    // Windows with a class first, so a window without one finds its process's application
    // whatever the listing's order.
    for (bool withClass : {true, false})
        for (auto& f : facts) {
            if (withClass == (f.wmClass.empty() && f.wmInstance.empty()))
                continue;
            f.app = f.exists ? place(f) : 0;
            if (f.exists)
                present.insert(f.window);
        }
    if (!complete)
        return;
    std::vector<xcb_window_t> gone;
    for (const auto& [window, seen] : windows_)
        if (!present.count(window))
            gone.push_back(window);
    for (auto w : gone)
        forget(w);
}

void X11Applications::retainListed(const std::vector<xcb_window_t>& clientList) {
    std::lock_guard lock(mutex_);
    const std::set<xcb_window_t> listed(clientList.begin(), clientList.end());
    std::vector<xcb_window_t> gone;
    for (const auto& [window, seen] : windows_)
        if (!listed.count(window))
            gone.push_back(window);
    for (auto w : gone)
        forget(w);
}

std::string X11Applications::keyOf(const WindowFacts& f, Identity& identity) const {
    const std::string& className = f.wmInstance.empty() ? f.wmClass : f.wmInstance;
    if (auto entry = installed_ ? installed_->forWindowClass(f.wmClass, f.wmInstance) : std::nullopt) {
        identity.bundleId = entry->bundleId;
        identity.localizedName = entry->name;
        if (!entry->icon.empty())
            identity.icon = entry->icon;
    } else if (!className.empty()) {
        identity.bundleId = className;
        identity.localizedName = f.wmClass.empty() ? f.wmInstance : f.wmClass;
        identity.icon = platform::IconRef{className, {}};
    }
    // Our own windows stay our own process, whatever they are called.
    if (f.pid != 0 && static_cast<int32_t>(f.pid) == ownPid_)
        return "own";
    if (identity.bundleId)
        return "app:" + *identity.bundleId;
    // A window without a class goes with another window of its process, when it has one.
    if (f.pid != 0) {
        for (const auto& [window, seen] : windows_)
            if (seen.pid == f.pid && window != f.window && seen.key.starts_with("app:")) {
                identity = apps_.at(seen.key).identity;
                return seen.key;
            }
        return "pid:" + std::to_string(f.pid);
    }
    return "window:" + std::to_string(f.window);
}

int32_t X11Applications::place(const WindowFacts& f) {
    if (auto it = windows_.find(f.window); it != windows_.end()) {
        const Seen& seen = it->second;
        if (seen.pid == f.pid && seen.wmClass == f.wmClass && seen.wmInstance == f.wmInstance)
            return apps_.at(seen.key).id;
        forget(f.window); // its class changed: it may belong elsewhere now
    }
    Identity identity;
    std::string key = keyOf(f, identity);
    windows_[f.window] = Seen{f.pid, f.wmClass, f.wmInstance, key};
    auto [it, added] = apps_.try_emplace(key);
    App& app = it->second;
    if (added) {
        app.id = key == "own" ? ownPid_ : nextId_++;
        app.identity = std::move(identity);
        keys_[app.id] = key;
    }
    app.windows.insert(f.window);
    return app.id;
}

void X11Applications::forget(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end())
        return;
    auto app = apps_.find(it->second.key);
    windows_.erase(it);
    if (app == apps_.end())
        return;
    app->second.windows.erase(window);
    if (!app->second.windows.empty())
        return;
    keys_.erase(app->second.id);
    apps_.erase(app);
}

std::optional<X11Applications::Identity> X11Applications::identity(int32_t app) const {
    std::lock_guard lock(mutex_);
    auto key = keys_.find(app);
    if (key == keys_.end())
        return std::nullopt;
    return apps_.at(key->second).identity;
}

} // namespace ovrik::x11
