#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace ovrik::sim {

namespace {
constexpr uint64_t kWindowKind = 1ull << 32;
constexpr uint64_t kCloseButtonKind = 2ull << 32;
} // namespace

SimDesktop::SimDesktop(std::shared_ptr<SimRuntime> runtime) : runtime_(std::move(runtime)) {
    // Each remote-token attempt costs a little time, as a round trip to the application would.
    delays_["elementFromRemoteToken"] = platform::millis(1);
}

void SimDesktop::record(std::string entry) {
    std::lock_guard lock(mutex_);
    recordLocked(std::move(entry));
}

std::vector<std::string> SimDesktop::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void SimDesktop::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

void SimDesktop::injectFailure(const std::string& point, int times) {
    std::lock_guard lock(mutex_);
    failures_[point] = times;
}

void SimDesktop::clearFailure(const std::string& point) {
    std::lock_guard lock(mutex_);
    failures_.erase(point);
}

bool SimDesktop::shouldFail(const std::string& point) {
    std::lock_guard lock(mutex_);
    return shouldFailLocked(point);
}

bool SimDesktop::shouldFailLocked(const std::string& point) {
    auto it = failures_.find(point);
    if (it == failures_.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
}

void SimDesktop::setDelay(const std::string& point, Duration d) {
    std::lock_guard lock(mutex_);
    delays_[point] = d;
}

Duration SimDesktop::delay(const std::string& point) const {
    std::lock_guard lock(mutex_);
    auto it = delays_.find(point);
    return it == delays_.end() ? Duration::zero() : it->second;
}

void SimDesktop::charge(const std::string& point) {
    Duration d;
    {
        std::lock_guard lock(mutex_);
        ++calls_[point];
        auto it = delays_.find(point);
        d = it == delays_.end() ? Duration::zero() : it->second;
    }
    if (d > Duration::zero()) runtime_->clock().sleep(d);
}

int SimDesktop::callCount(const std::string& point) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(point);
    return it == calls_.end() ? 0 : it->second;
}

size_t SimDesktop::addDisplay(std::optional<std::string> identifier, std::vector<uint64_t> spaces,
                              platform::Rect bounds) {
    std::lock_guard lock(mutex_);
    SimDisplay d;
    d.identifier = std::move(identifier);
    d.current = spaces.empty() ? 0 : spaces.front();
    d.spaces = std::move(spaces);
    d.bounds = bounds;
    displays_.push_back(std::move(d));
    return displays_.size() - 1;
}

void SimDesktop::setCurrentSpace(size_t display, uint64_t space) {
    std::lock_guard lock(mutex_);
    if (display < displays_.size()) displays_[display].current = space;
}

uint64_t SimDesktop::currentSpace(size_t display) const {
    std::lock_guard lock(mutex_);
    return display < displays_.size() ? displays_[display].current : 0;
}

void SimDesktop::setSpaceType(uint64_t space, int type) {
    std::lock_guard lock(mutex_);
    spaceTypes_[space] = type;
}

int SimDesktop::spaceType(uint64_t space) const {
    std::lock_guard lock(mutex_);
    auto it = spaceTypes_.find(space);
    return it == spaceTypes_.end() ? 0 : it->second;
}

std::vector<SimDisplay> SimDesktop::displays() const {
    std::lock_guard lock(mutex_);
    return displays_;
}

SimProcess& SimDesktop::addProcess(int32_t pid, std::optional<std::string> bundleId, std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    SimProcess p;
    p.pid = pid;
    p.bundleId = std::move(bundleId);
    p.name = std::move(name);
    processes_.push_back(std::move(p));
    return processes_.back();
}

void SimDesktop::exitProcess(int32_t pid) {
    std::lock_guard lock(mutex_);
    if (auto p = processLocked(pid)) p->running = false;
    std::erase_if(windows_, [pid](const SimWindow& w) { return w.pid == pid; });
    if (frontmost_ == pid) frontmost_.reset();
}

void SimDesktop::setFrontmost(std::optional<int32_t> pid) {
    std::lock_guard lock(mutex_);
    frontmost_ = pid;
}

std::optional<int32_t> SimDesktop::frontmost() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

void SimDesktop::addWindow(SimWindow window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const SimWindow& w) { return w.number == window.number; });
    window.tokenId = nextTokenId_[window.pid]++;
    windows_.insert(windows_.begin(), std::move(window));
}

void SimDesktop::addWindow(uint32_t number, int32_t pid, uint64_t space, std::string title) {
    SimWindow w;
    w.number = number;
    w.pid = pid;
    w.space = space;
    w.serverTitle = title;
    w.propertyTitle = title;
    w.axTitle = title;
    addWindow(std::move(w));
}

void SimDesktop::removeWindow(uint32_t number) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [number](const SimWindow& w) { return w.number == number; });
}

void SimDesktop::updateWindow(uint32_t number, const std::function<void(SimWindow&)>& change) {
    std::lock_guard lock(mutex_);
    if (auto w = findLocked(number)) change(*w);
}

std::optional<SimWindow> SimDesktop::window(uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto w = findLocked(number);
    return w ? std::optional<SimWindow>(*w) : std::nullopt;
}

std::optional<uint32_t> SimDesktop::focusedWindow(int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = focused_.find(pid);
    return it == focused_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

void SimDesktop::setFocusedWindow(int32_t pid, std::optional<uint32_t> number) {
    std::lock_guard lock(mutex_);
    if (number) focused_[pid] = *number;
    else focused_.erase(pid);
}

void SimDesktop::setBoundsAvailable(bool available) {
    std::lock_guard lock(mutex_);
    boundsAvailable_ = available;
}

uint64_t SimDesktop::tokenAttempts() const {
    std::lock_guard lock(mutex_);
    return tokenAttempts_;
}

platform::AXElement SimDesktop::windowElement(int32_t pid, uint32_t number, uint8_t generation) {
    return {pid, kWindowKind | (uint64_t(generation) << 40) | number};
}
platform::AXElement SimDesktop::closeButtonElement(int32_t pid, uint32_t number) {
    return {pid, kCloseButtonKind | number};
}

SimWindow* SimDesktop::findLocked(uint32_t number) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [number](const SimWindow& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

const SimWindow* SimDesktop::findLocked(uint32_t number) const {
    auto it = std::find_if(windows_.begin(), windows_.end(), [number](const SimWindow& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

SimProcess* SimDesktop::processLocked(int32_t pid) {
    for (auto& p : processes_)
        if (p.pid == pid && p.running) return &p;
    return nullptr;
}

bool SimDesktop::onCurrentSpaceLocked(const SimWindow& w) const {
    return std::any_of(displays_.begin(), displays_.end(), [&](const SimDisplay& d) { return d.current == w.space; });
}

} // namespace ovrik::sim
