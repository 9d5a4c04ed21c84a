#include "platform/x11/X11Applications.h"

#include <algorithm>
#include <unistd.h>

namespace ovrik::x11 {

X11Applications::X11Applications(std::shared_ptr<platform::InstalledApplications> installed, OwnWindowIds own)
    : X11Applications(std::move(installed), static_cast<int32_t>(::getpid()), std::move(own)) {}

X11Applications::X11Applications(std::shared_ptr<platform::InstalledApplications> installed, int32_t ownPid,
                                 OwnWindowIds own)
    : installed_(std::move(installed)), ownPid_(ownPid), own_(std::move(own)) {}

uint64_t X11Applications::beginReading() {
    std::lock_guard lock(mutex_);
    return ++readings_;
}

void X11Applications::assign(std::vector<WindowFacts>& facts, uint64_t reading, bool complete) {
    std::lock_guard lock(mutex_);
    // A newer listing has already let go of what this one holds and it no longer did: closed
    // since this one was read.
    const bool overtaken = complete && reading < listed_;
    std::set<xcb_window_t> present;
    // Windows with a class first, so a window without one finds its process's application
    // whatever the listing's order.
    for (bool withClass : {true, false})
        for (auto& f : facts) {
            if (withClass == (f.wmClass.empty() && f.wmInstance.empty()))
                continue;
            if (f.exists && overtaken && !windows_.count(f.window))
                f.exists = false;
            f.app = f.exists ? place(f, reading) : 0;
            if (f.exists)
                present.insert(f.window);
        }
    if (!complete)
        return;
    listed_ = std::max(listed_, reading);
    forgetUnseen(present, reading);
}

void X11Applications::retainListed(const std::vector<xcb_window_t>& clients, uint64_t reading) {
    std::lock_guard lock(mutex_);
    listed_ = std::max(listed_, reading);
    forgetUnseen({clients.begin(), clients.end()}, reading);
}

void X11Applications::forgetUnseen(const std::set<xcb_window_t>& present, uint64_t reading) {
    // A window found by a reading that began after this one may be newer than its list.
    std::vector<xcb_window_t> gone;
    for (const auto& [window, seen] : windows_)
        if (!present.count(window) && seen.reading < reading)
            gone.push_back(window);
    for (auto w : gone)
        forget(w);
}

std::string X11Applications::keyOf(const WindowFacts& f, Identity& identity) const {
    const std::string& className = f.wmInstance.empty() ? f.wmClass : f.wmInstance;
    for (const std::string* name : {&f.wmClass, &f.wmInstance})
        if (!name->empty() && std::find(identity.windowClasses.begin(), identity.windowClasses.end(),
                                        *name) == identity.windowClasses.end())
            identity.windowClasses.push_back(*name);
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
    // Our own windows stay our own process, whatever they are called. Told by their ids: any
    // client can claim our process id.
    if (own_.contains(f.window))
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

int32_t X11Applications::place(const WindowFacts& f, uint64_t reading) {
    if (auto it = windows_.find(f.window); it != windows_.end()) {
        Seen& seen = it->second;
        if (seen.pid == f.pid && seen.wmClass == f.wmClass && seen.wmInstance == f.wmInstance) {
            seen.reading = std::max(seen.reading, reading);
            return apps_.at(seen.key).id;
        }
        forget(f.window); // its class changed: it may belong elsewhere now
    }
    Identity identity;
    std::string key = keyOf(f, identity);
    windows_[f.window] = Seen{f.pid, f.wmClass, f.wmInstance, key, reading};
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

std::optional<int32_t> X11Applications::applicationOf(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    auto seen = windows_.find(window);
    if (seen == windows_.end())
        return std::nullopt;
    auto app = apps_.find(seen->second.key);
    if (app == apps_.end())
        return std::nullopt;
    return app->second.id;
}

} // namespace ovrik::x11
