#include "core/stats/SwitchStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovrik {

namespace {

// Names like "Preview.app" lose the bundle suffix; a ".app" elsewhere in a name is part of it.
std::string displayName(std::string name) {
    constexpr std::string_view suffix = ".app";
    if (name.size() > suffix.size() && name.ends_with(suffix))
        name.resize(name.size() - suffix.size());
    return name;
}

// A stored number as a count. The file is outside input: a value beyond what a count holds (a
// total of 1e300, an unsigned 2^64 - 1) is taken as the largest or smallest count, never
// converted with undefined or wrapped results.
long long toCount(const nlohmann::json& v) {
    constexpr auto most = std::numeric_limits<long long>::max();
    constexpr auto least = std::numeric_limits<long long>::min();
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(most) ? most : static_cast<long long>(u);
    }
    if (v.is_number_integer())
        return v.get<long long>();
    const double d = v.get<double>();
    if (std::isnan(d))
        return 0;
    // 2^63 is exactly representable; every double below it and at or above -2^63 converts.
    if (d >= 0x1p63)
        return most;
    if (d < -0x1p63)
        return least;
    return static_cast<long long>(d);
}

// Counting on never overflows, however large the stored count was.
void countOne(long long& n) {
    if (n < std::numeric_limits<long long>::max())
        ++n;
}

} // namespace

SwitchStats::SwitchStats(std::shared_ptr<platform::UserDefaults> defaults,
                         std::shared_ptr<platform::InstalledApplications> applications)
    : defaults_(std::move(defaults)), applications_(std::move(applications)) {
    load();
    storedChanged_ = defaults_->observe([this] { load(); });
}

void SwitchStats::load() {
    // The counters are taken whole or not at all: one foreign value discards the dictionary,
    // and the next record removes it from the defaults before it counts.
    std::map<std::string, long long> loaded;
    bool discard = false;
    if (auto stored = defaults_->value(countsKey); stored && stored->is_object()) {
        for (const auto& [id, count] : stored->items()) {
            if (!count.is_number_integer()) {
                discard = true;
                loaded.clear();
                break;
            }
            loaded[id] = toCount(count);
        }
    }
    long long total = 0;
    if (auto stored = defaults_->value(totalKey); stored && stored->is_number())
        total = toCount(*stored);
    discardStoredCounts_ = discard;
    if (loaded != counts_) {
        counts_ = std::move(loaded);
        countsChanged.emit(counts_);
    }
    if (total != total_) {
        total_ = total;
        totalChanged.emit(total_);
    }
}

void SwitchStats::record(const std::optional<std::string>& bundleId) {
    if (!bundleId || bundleId->empty())
        return;
    countOne(counts_[*bundleId]);
    countsChanged.emit(counts_);
    countOne(total_);
    totalChanged.emit(total_);
    // Additions rather than the counts themselves: another instance sharing the defaults (a
    // second display of the same user) counts into them too.
    if (discardStoredCounts_) {
        defaults_->remove(countsKey);
        discardStoredCounts_ = false;
    }
    defaults_->add(countsKey, *bundleId, 1);
    defaults_->add(totalKey, std::nullopt, 1);
}

std::vector<TopApp> SwitchStats::topApps(std::size_t limit) const {
    std::vector<std::pair<std::string, long long>> pairs(counts_.begin(), counts_.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    if (pairs.size() > limit)
        pairs.resize(limit);

    std::vector<TopApp> result;
    result.reserve(pairs.size());
    for (auto& [id, count] : pairs) {
        TopApp row{id, id, std::nullopt, count};
        if (auto app = applications_ ? applications_->application(id) : std::nullopt) {
            row.name = displayName(app->name);
            if (!app->icon.empty())
                row.icon = app->icon;
        }
        result.push_back(std::move(row));
    }
    return result;
}

void SwitchStats::reset() {
    counts_.clear();
    countsChanged.emit(counts_);
    total_ = 0;
    totalChanged.emit(total_);
    discardStoredCounts_ = false;
    defaults_->remove(countsKey);
    defaults_->remove(totalKey);
}

} // namespace ovrik
