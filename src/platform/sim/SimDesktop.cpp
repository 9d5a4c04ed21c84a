/*
 * Implements the scripted desktop model behind the simulated platform interfaces. Every public
 * entry takes the one recursive mutex, then works on displays, processes, windows, focus and
 * observer lists, recording platform calls in the journal. Desktop switches from gesture bursts
 * are queued in `pending_` with a virtual time and applied lazily by `applyDueLocked`, so any
 * query made once the runtime's clock has reached a switch sees it. Observers, application-event
 * handlers and desktop-change handlers are held weakly, pruned when expired, and reached through
 * tasks posted to the main queue.
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace ovrik::sim {

namespace {
// Element ids pack a kind into bits 32 and up and the window number into the low 32 bits, with
// window elements adding a generation from bit 40. For example, window 7 at generation 2 is
// (1<<32)|(2<<40)|7. The kind is never zero, so no element id equals the application element's id
// of 0.
constexpr uint64_t kWindowKind = 1ull << 32;
constexpr uint64_t kCloseButtonKind = 2ull << 32;
constexpr uint64_t kDuplicateKind = 3ull << 32;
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

// A missing or zero count never fails. A positive count fails and counts down. A negative count is
// left unchanged, so it fails until `clearFailure`. For example, after `injectFailure("x", 2)` the
// answers are true, true, then false.
bool SimDesktop::shouldFailLocked(const std::string& point) {
    auto it = failures_.find(point);
    if (it == failures_.end() || it->second == 0)
        return false;
    if (it->second > 0)
        --it->second;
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
    // The call is counted and its delay read under the lock, but the sleep happens after the lock
    // is released. Other threads can therefore use the model while virtual time passes.
    Duration d;
    {
        std::lock_guard lock(mutex_);
        ++calls_[point];
        auto it = delays_.find(point);
        d = it == delays_.end() ? Duration::zero() : it->second;
    }
    if (d > Duration::zero())
        runtime_->clock().sleep(d);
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
    // A display with no desktops shows desktop 0.
    d.current = spaces.empty() ? 0 : spaces.front();
    d.spaces = std::move(spaces);
    d.bounds = bounds;
    displays_.push_back(std::move(d));
    return displays_.size() - 1;
}

void SimDesktop::setMainDisplay(size_t display) {
    std::lock_guard lock(mutex_);
    mainDisplay_ = display;
}

void SimDesktop::setCurrentSpace(size_t display, uint64_t space) {
    std::lock_guard lock(mutex_);
    // An unknown display or an unchanged desktop returns without telling the subscribers. A real
    // change notifies them at once.
    if (display >= displays_.size() || displays_[display].current == space)
        return;
    displays_[display].current = space;
    spacesChangedLocked();
}

void SimDesktop::setDisplaySpaces(size_t display, std::vector<uint64_t> spaces) {
    std::lock_guard lock(mutex_);
    // Due switches are applied first, so the check below sees the desktop actually shown now.
    applyDueLocked();
    if (display >= displays_.size())
        return;
    auto& d = displays_[display];
    d.spaces = std::move(spaces);
    // If the shown desktop was removed, the last remaining one is shown. For example, with {1,2,3}
    // showing 3, setting {1,2} shows 2. Subscribers are told even when nothing visible changed.
    if (std::find(d.spaces.begin(), d.spaces.end(), d.current) == d.spaces.end())
        d.current = d.spaces.empty() ? 0 : d.spaces.back();
    spacesChangedLocked();
}

void SimDesktop::spacesChangedLocked(Duration after) {
    // Each handler is captured only weakly, so one released before the delayed task runs is
    // skipped.
    std::erase_if(spaceHandlers_, [](auto& w) { return w.expired(); });
    for (auto& weak : spaceHandlers_)
        runtime_->main().asyncAfter(after, [weak] {
            if (auto handler = weak.lock())
                (*handler)();
        });
}

uint64_t SimDesktop::currentSpace(size_t display) const {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    return display < displays_.size() ? displays_[display].current : 0;
}

void SimDesktop::applyDueLocked() const {
    auto now = runtime_->now();
    // The stable sort keeps the scheduling order among switches due at the same time. Because they
    // are applied in that order, the last one scheduled wins. Application stops at the first
    // switch still in the future, and only the applied prefix is erased. A switch naming a display
    // that no longer exists is consumed without effect.
    std::stable_sort(pending_.begin(), pending_.end(), [](auto& a, auto& b) { return a.at < b.at; });
    size_t applied = 0;
    for (auto& p : pending_) {
        if (p.at > now)
            break;
        if (p.display < displays_.size())
            displays_[p.display].current = p.space;
        ++applied;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(applied));
}

void SimDesktop::scheduleSwitchLocked(MonoTime at, size_t display, uint64_t space) {
    pending_.push_back({at, display, space});
    // The subscribers' notice is posted to arrive when the switch takes effect, not when it is
    // scheduled.
    spacesChangedLocked(at - runtime_->now());
}

std::optional<size_t> SimDesktop::displayOfSpaceLocked(uint64_t space) const {
    // Returns the first display whose list contains the desktop.
    for (size_t i = 0; i < displays_.size(); ++i)
        if (std::find(displays_[i].spaces.begin(), displays_[i].spaces.end(), space) !=
            displays_[i].spaces.end())
            return i;
    return std::nullopt;
}

void SimDesktop::receiveBurstLocked(const std::vector<platform::GestureEvent>& events) {
    // An event counts as a gesture when integer field 132 equals 1. The sign comes from the last
    // event carrying double field 124: positive means "+", anything else "-".
    bursts_.push_back(events);
    int gestures = 0;
    double sign = 0;
    for (auto& e : events) {
        auto phase = e.integerFields.find(132);
        if (phase != e.integerFields.end() && phase->second == 1)
            ++gestures;
        if (auto f = e.doubleFields.find(124); f != e.doubleFields.end())
            sign = f->second > 0 ? 1 : -1;
    }
    recordLocked("gestures n=" + std::to_string(gestures) + (sign > 0 ? " sign=+" : " sign=-"));
    applyDueLocked();
    // The desktop under the pointer moves.
    size_t display = 0;
    // The burst acts on the last display whose bounds contain the pointer. With no pointer, or
    // none containing it, display 0 is used.
    for (size_t i = 0; i < displays_.size(); ++i)
        if (pointer_ && displays_[i].bounds.contains(*pointer_))
            display = i;
    // With no displays at all, index 0 is out of range, so a burst with displays missing or
    // without gestures is recorded but moves nothing.
    if (display >= displays_.size() || gestures == 0)
        return;
    int moved = gestures;
    if (!scriptedSwipes_.empty()) {
        // A scripted entry replaces the gesture count for exactly one burst. A negative entry
        // keeps the count.
        moved = scriptedSwipes_.front() < 0 ? gestures : scriptedSwipes_.front();
        scriptedSwipes_.pop_front();
    }
    if (switching_.swipesStall)
        moved = 0;
    auto& d = displays_[display];
    auto it = std::find(d.spaces.begin(), d.spaces.end(), d.current);
    // A shown desktop missing from its own list gives no position to move from.
    if (it == d.spaces.end())
        return;
    long index = it - d.spaces.begin();
    auto at = runtime_->now() + switching_.swipeDelay;
    // One switch is scheduled per step until the list ends. For example, with {10,20,30,40}
    // showing 20, sign "+", three steps, a 120 ms delay and a 0 interval, 30 and 40 both fall due
    // at now+120 ms and step three stops. In-order application then leaves 40 shown.
    for (int k = 1; k <= moved; ++k) {
        long next = index + (sign > 0 ? k : -k);
        if (next < 0 || next >= static_cast<long>(d.spaces.size()))
            break;
        scheduleSwitchLocked(at + switching_.stepInterval * (k - 1), display,
                             d.spaces[static_cast<size_t>(next)]);
    }
}

void SimDesktop::scriptSwipes(std::vector<int> moved) {
    std::lock_guard lock(mutex_);
    scriptedSwipes_.assign(moved.begin(), moved.end());
}

std::vector<std::vector<platform::GestureEvent>> SimDesktop::gestureBursts() const {
    std::lock_guard lock(mutex_);
    return bursts_;
}

std::optional<platform::Point> SimDesktop::pointer() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void SimDesktop::setPointer(std::optional<platform::Point> location) {
    std::lock_guard lock(mutex_);
    pointer_ = location;
}

std::optional<int32_t> SimDesktop::spaceFrontProcess(uint64_t space) const {
    std::lock_guard lock(mutex_);
    auto it = spaceFront_.find(space);
    return it == spaceFront_.end() ? std::nullopt : std::optional(it->second);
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
    applyDueLocked();
    return displays_;
}

// `processes_` is a deque, so pushing at the back leaves the returned reference, and earlier ones,
// valid. The Launched notice is only posted here.
SimProcess& SimDesktop::addProcess(int32_t pid, std::optional<std::string> bundleId,
                                   std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    SimProcess p;
    p.pid = pid;
    p.bundleId = std::move(bundleId);
    p.name = std::move(name);
    processes_.push_back(std::move(p));
    applicationEventLocked(platform::ApplicationEvent::Launched, pid);
    return processes_.back();
}

// Only a running process is found. It stays in `processes_` marked not running, so the posted
// Terminated task can still describe it. Its windows vanish without the "AXUIElementDestroyed"
// notices that `removeWindow` sends.
void SimDesktop::exitProcess(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto p = processLocked(pid);
    if (!p)
        return;
    p->running = false;
    std::erase_if(windows_, [pid](const SimWindow& w) { return w.pid == pid; });
    applicationEventLocked(platform::ApplicationEvent::Terminated, pid);
    if (frontmost_ == pid)
        frontmost_.reset();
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
    // A window with the same number is replaced. Token ids per process start at 0 and survive
    // removals. For example, a pid's first window with a duplicate gets id 0, and its next window
    // gets id 2.
    std::erase_if(windows_, [&](const SimWindow& w) { return w.number == window.number; });
    window.tokenId = nextTokenId_[window.pid]++;
    if (window.duplicateElement)
        ++nextTokenId_[window.pid]; // the duplicate takes the next id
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
    if (auto w = findLocked(number))
        windowGoneLocked(*w);
}

void SimDesktop::windowGoneLocked(const SimWindow& w) {
    // `w` may refer into `windows_`, so the element and number are copied before the erase
    // invalidates it.
    auto element = windowElement(w.pid, w.number, w.generation);
    uint32_t number = w.number;
    std::erase_if(windows_, [number](const SimWindow& x) { return x.number == number; });
    notifyLocked(element, "AXUIElementDestroyed", element);
}

void SimDesktop::notify(const platform::AXElement& registeredOn, const std::string& name,
                        const platform::AXElement& subject) {
    std::lock_guard lock(mutex_);
    notifyLocked(registeredOn, name, subject);
}

void SimDesktop::notifyLocked(const platform::AXElement& registeredOn, const std::string& name,
                              const platform::AXElement& subject) {
    // Delivery goes only to observers of the same pid subscribed to exactly (`registeredOn`,
    // `name`). The observer is looked up again when the task runs, so one dropped in between hears
    // nothing.
    std::erase_if(observers_, [](auto& w) { return w.expired(); });
    for (auto& weak : observers_) {
        auto state = weak.lock();
        if (!state || state->pid != registeredOn.pid || !state->subscriptions.contains({registeredOn, name}))
            continue;
        runtime_->main().async([weak, subject, name] {
            if (auto s = weak.lock(); s && s->handler)
                s->handler(subject, name);
        });
    }
}

size_t SimDesktop::subscriptionCount(int32_t pid) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Only observers still alive are summed.
    for (auto& weak : observers_)
        if (auto state = weak.lock(); state && state->pid == pid)
            n += state->subscriptions.size();
    return n;
}

platform::RunningApplication SimDesktop::snapshotLocked(const SimProcess& p) const {
    platform::RunningApplication a;
    a.pid = p.pid;
    a.bundleId = p.bundleId;
    a.localizedName = p.name;
    a.activationPolicy = p.policy;
    a.isActive = frontmost_ == p.pid;
    a.icon = p.icon;
    a.windowClasses = p.windowClasses;
    return a;
}

void SimDesktop::applicationEventLocked(platform::ApplicationEvent event, int32_t pid) {
    std::erase_if(applicationHandlers_, [](auto& w) { return w.expired(); });
    for (auto& weak : applicationHandlers_) {
        // The application is described as it is when the notice arrives.
        runtime_->main().async([desktop = weak_from_this(), weak, event, pid] {
            auto self = desktop.lock();
            auto handler = weak.lock();
            if (!self || !handler)
                return;
            std::optional<platform::RunningApplication> app;
            {
                std::lock_guard lock(self->mutex_);
                for (auto& p : self->processes_)
                    if (p.pid == pid)
                        app = self->snapshotLocked(p);
            }
            if (app)
                (*handler)(event, *app);
        });
    }
}

void SimDesktop::updateWindow(uint32_t number, const std::function<void(SimWindow&)>& change) {
    std::lock_guard lock(mutex_);
    // `change` runs while the lock is held.
    if (auto w = findLocked(number))
        change(*w);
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
    if (number)
        focused_[pid] = *number;
    else
        focused_.erase(pid);
}

void SimDesktop::click(uint32_t number) {
    std::lock_guard lock(mutex_);
    auto w = findLocked(number);
    if (!w)
        return;
    // A copy is taken because the erase invalidates `w`. The activation notice is queued before
    // the focus notice, and each is sent only when its state actually changes.
    SimWindow clicked = *w;
    std::erase_if(windows_, [number](const SimWindow& x) { return x.number == number; });
    windows_.insert(windows_.begin(), clicked);
    bringForwardLocked(clicked.pid);
    focusLocked(clicked);
}

void SimDesktop::focusLocked(const SimWindow& w) {
    auto it = focused_.find(w.pid);
    if (it != focused_.end() && it->second == w.number)
        return;
    focused_[w.pid] = w.number;
    // The notice is registered on the application element {pid, 0}. Its subject is the window's
    // current-generation element.
    notifyLocked({w.pid, 0}, "AXFocusedWindowChanged", windowElement(w.pid, w.number, w.generation));
}

void SimDesktop::bringForwardLocked(int32_t pid) {
    if (frontmost_ == pid)
        return;
    frontmost_ = pid;
    notifyLocked({pid, 0}, "AXApplicationActivated", {pid, 0});
}

void SimDesktop::setBoundsAvailable(bool available) {
    std::lock_guard lock(mutex_);
    boundsAvailable_ = available;
}

void SimDesktop::setTokenLimitKnown(bool known) {
    std::lock_guard lock(mutex_);
    tokenLimitKnown_ = known;
}

uint64_t SimDesktop::tokenAttempts() const {
    std::lock_guard lock(mutex_);
    return tokenAttempts_;
}

platform::AXElement SimDesktop::windowElement(int32_t pid, uint32_t number, uint8_t generation) {
    // A window's generation goes into the id, so a handle from before the application replaced the
    // element no longer matches.
    return {pid, kWindowKind | (uint64_t(generation) << 40) | number};
}
platform::AXElement SimDesktop::duplicateElement(int32_t pid, uint32_t number) {
    return {pid, kDuplicateKind | number};
}

platform::AXElement SimDesktop::closeButtonElement(int32_t pid, uint32_t number) {
    return {pid, kCloseButtonKind | number};
}

// Returns the frontmost match. The pointer stays valid only until `windows_` changes.
SimWindow* SimDesktop::findLocked(uint32_t number) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [number](const SimWindow& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

const SimWindow* SimDesktop::findLocked(uint32_t number) const {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [number](const SimWindow& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

SimProcess* SimDesktop::processLocked(int32_t pid) {
    // Processes that have exited are skipped.
    for (auto& p : processes_)
        if (p.pid == pid && p.running)
            return &p;
    return nullptr;
}

bool SimDesktop::onCurrentSpaceLocked(const SimWindow& w) const {
    // Due switches are applied first. A window counts as current when its desktop is shown on any
    // display.
    applyDueLocked();
    return std::any_of(displays_.begin(), displays_.end(),
                       [&](const SimDisplay& d) { return d.current == w.space; });
}

} // namespace ovrik::sim
