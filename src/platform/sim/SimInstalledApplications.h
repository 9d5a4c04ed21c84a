/*
 * Keeps test-supplied applications keyed by bundle id. Answers lookups by id, a full listing in
 * bundle-id order, or a window's class and instance names.
 */
#pragma once

#include "platform/InstalledApplications.h"

#include <map>

namespace ovrik::sim {

// A fixed index of installed applications, filled by the test.
class SimInstalledApplications : public platform::InstalledApplications {
public:
    // Adding an app whose bundleId is already present replaces the earlier entry.
    void add(platform::InstalledApplication app) { apps_[app.bundleId] = std::move(app); }

    std::optional<platform::InstalledApplication> application(const std::string& bundleId) const override {
        auto it = apps_.find(bundleId);
        return it == apps_.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<platform::InstalledApplication> all() const override {
        std::vector<platform::InstalledApplication> out;
        for (auto& [id, app] : apps_)
            out.push_back(app);
        return out;
    }
    std::optional<platform::InstalledApplication>
    forWindowClass(const std::string& wmClass, const std::string& wmInstance) const override {
        // A declared startupWMClass that matches either name wins first. Failing that, a bundle id
        // equal to the class is tried, then one equal to the instance. When several apps match,
        // the one with the smallest bundle id is returned, because the map iterates in key order.
        for (auto& [id, app] : apps_)
            if (!app.startupWMClass.empty() &&
                (app.startupWMClass == wmClass || app.startupWMClass == wmInstance))
                return app;
        for (const std::string& name : {wmClass, wmInstance})
            if (auto it = apps_.find(name); it != apps_.end())
                return it->second;
        return std::nullopt;
    }

private:
    std::map<std::string, platform::InstalledApplication> apps_;
};

} // namespace ovrik::sim
