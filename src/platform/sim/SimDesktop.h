#pragma once

#include "platform/sim/SimRuntime.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ovrik::sim {

// The one model behind every simulated platform interface, so that a test can script a whole
// situation (displays, desktops, processes, windows, focus) and then see what the system did
// through the journal of calls. Failures and delays are injected per named point.
class SimDesktop {
public:
    explicit SimDesktop(std::shared_ptr<SimRuntime> runtime) : runtime_(std::move(runtime)) {}

    SimRuntime& runtime() { return *runtime_; }
    const std::shared_ptr<SimRuntime>& runtimePtr() const { return runtime_; }

    // Journal of platform calls, in order, as short texts ("activate pid=12").
    void record(std::string entry) { journal_.push_back(std::move(entry)); }
    const std::vector<std::string>& journal() const { return journal_; }
    void clearJournal() { journal_.clear(); }

    // The next `times` calls at `point` fail (negative: every call until cleared).
    void injectFailure(const std::string& point, int times = 1) { failures_[point] = times; }
    void clearFailure(const std::string& point) { failures_.erase(point); }
    // True (and counts down) when a failure is injected at `point`.
    bool shouldFail(const std::string& point) {
        auto it = failures_.find(point);
        if (it == failures_.end() || it->second == 0) return false;
        if (it->second > 0) --it->second;
        return true;
    }
    // Virtual time a call at `point` takes (charged by sleeping on the caller's queue).
    void setDelay(const std::string& point, Duration d) { delays_[point] = d; }
    Duration delay(const std::string& point) const {
        auto it = delays_.find(point);
        return it == delays_.end() ? Duration::zero() : it->second;
    }
    void charge(const std::string& point) {
        auto d = delay(point);
        if (d > Duration::zero()) runtime_->clock().sleep(d);
    }

private:
    std::shared_ptr<SimRuntime> runtime_;
    std::vector<std::string> journal_;
    std::map<std::string, int> failures_;
    std::map<std::string, Duration> delays_;
};

} // namespace ovrik::sim
