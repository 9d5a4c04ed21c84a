#pragma once

#include "core/support/Signal.h"
#include "platform/InstalledApplications.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// One row of the most-switched list.
struct TopApp {
    std::string bundleId;
    std::string name;
    std::optional<platform::IconRef> icon;
    long long count = 0;
    bool operator==(const TopApp&) const = default;
};

// How often the user switched to each application, and the running total. Both survive
// restarts in the user defaults. Switches are stored as additions, so that instances sharing the
// defaults (one per display) add up; what another instance stores (its switches, its reset) is
// read again as it arrives and published like a change made here. Main thread.
class SwitchStats {
public:
    static constexpr const char* countsKey = "ovrik.switchCounts";
    static constexpr const char* totalKey = "ovrik.switchTotal";

    SwitchStats(std::shared_ptr<platform::UserDefaults> defaults,
                std::shared_ptr<platform::InstalledApplications> applications);

    // Switches per bundle identifier; an identifier appears with its first switch.
    const std::map<std::string, long long>& counts() const { return counts_; }
    // Switches since the last reset; kept on its own, not summed from the counts.
    long long total() const { return total_; }

    Signal<std::map<std::string, long long>> countsChanged;
    Signal<long long> totalChanged;

    // Counts one switch and stores both values at once. An absent or empty identifier (the
    // window's process was gone by commit time) counts nothing.
    void record(const std::optional<std::string>& bundleId);

    // Most switched first, ties by identifier; names and icons are looked up afresh each call,
    // and an application no longer installed is listed under its identifier without an icon.
    std::vector<TopApp> topApps(std::size_t limit) const;

    void reset();

private:
    // Takes the stored values; publishes each that differs from what was held.
    void load();

    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<platform::InstalledApplications> applications_;
    std::map<std::string, long long> counts_;
    long long total_ = 0;
    // The stored dictionary held a foreign value and was not taken.
    bool discardStoredCounts_ = false;
    std::unique_ptr<platform::UserDefaults::Observation> storedChanged_;
};

} // namespace ovrik
