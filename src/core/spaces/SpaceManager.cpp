/*
 * Lists the desktops (Spaces) of every display in one fixed order and switches to one of them by
 * its 1-based position. Displays are ordered with the main screen first and the rest by left edge,
 * and their Spaces are joined into one numbering that orderedSpaces, switchToPosition and
 * switchToSpaceContaining all share. A switch first moves the pointer onto the target's display.
 * It then tries the directFocus_ callback on a window of the target Space, then one multi-step
 * synthetic swipe, then single swipes with retries, and reads the current Space back after each.
 * Sleeps and deadlines go through the injected clock, and every arrival hands the Space's process
 * ids to the element search.
 */
#include "core/spaces/SpaceManager.h"

#include "core/support/Log.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace ovrik {

namespace {
// Returns the index of id in ids, or -1 when it is absent; the result is signed so that callers
// can subtract two indexes to get a step count.
long indexOf(const std::vector<uint64_t>& ids, uint64_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<long>(it - ids.begin());
}
} // namespace

SpaceManager::SpaceManager(std::shared_ptr<platform::WindowServer> server,
                           std::shared_ptr<platform::Displays> displays,
                           std::shared_ptr<platform::Workspace> workspace,
                           std::shared_ptr<ElementSearch> elements, platform::Clock& clock, int32_t ownPid)
    : server_(std::move(server)), displays_(std::move(displays)), workspace_(std::move(workspace)),
      elements_(std::move(elements)), clock_(clock), ownPid_(ownPid) {}

// Takes the first screen the display list reports as the main one. It is absent when there are no
// screens or that screen has an empty identifier, and orderedDisplayDicts then treats no display
// as main.
std::optional<std::string> SpaceManager::mainDisplayUUID() {
    auto screens = displays_->screens();
    if (screens.empty() || screens.front().identifier.empty())
        return std::nullopt;
    return screens.front().identifier;
}

// Gives default bounds when no screen has this identifier; warpCursorToDisplay reads zero bounds
// as unknown and does not move the pointer.
platform::Rect SpaceManager::boundsForDisplay(const std::string& uuid) {
    for (auto& s : displays_->screens())
        if (s.identifier == uuid)
            return s.bounds;
    return {};
}

// Puts the main display first, then the others by the x of their left edge. Example: main at x=0,
// others at 1920 and -1920 gives main, -1920, 1920. stable_sort keeps the server's order among
// ties, such as displays without an identifier, which count as x=0.
std::vector<platform::ManagedDisplay> SpaceManager::orderedDisplayDicts() {
    auto displays = server_->managedDisplaySpaces();
    if (displays.size() < 2)
        return displays;
    auto main = mainDisplayUUID();
    // Bounds are looked up for every comparison: displays are few.
    std::stable_sort(displays.begin(), displays.end(), [&](const auto& a, const auto& b) {
        bool aMain = main && a.identifier == main;
        bool bMain = main && b.identifier == main;
        if (aMain != bMain)
            return aMain;
        double ax = a.identifier ? boundsForDisplay(*a.identifier).x : 0;
        double bx = b.identifier ? boundsForDisplay(*b.identifier).x : 0;
        return ax < bx;
    });
    return displays;
}

// Drops displays without an identifier, so their Spaces get no position anywhere.
std::vector<SpaceManager::DisplayContext> SpaceManager::displayContexts() {
    std::vector<DisplayContext> out;
    for (auto& d : orderedDisplayDicts())
        if (d.identifier)
            out.push_back({*d.identifier, d.spaces});
    return out;
}

// Positions run across displays: main with 3 Spaces and a second display with 2 gives positions
// 1–3 and 4–5.
std::vector<uint64_t> SpaceManager::orderedSpaceIds() {
    std::vector<uint64_t> out;
    for (auto& c : displayContexts())
        out.insert(out.end(), c.orderedIds.begin(), c.orderedIds.end());
    return out;
}

std::optional<std::string> SpaceManager::displayUUID(uint64_t space) {
    for (auto& c : displayContexts())
        if (indexOf(c.orderedIds, space) >= 0)
            return c.uuid;
    return std::nullopt;
}

// position counts the same way as orderedSpaceIds, so info.position is an index there plus 1.
// displayIndex is the display's place in that order. Only fullscreen Spaces get an application
// name, taken from the owner of their chosen window.
std::vector<SpaceManager::SpaceInfo> SpaceManager::orderedSpaces() {
    std::vector<SpaceInfo> out;
    long position = 0;
    auto contexts = displayContexts();
    for (size_t d = 0; d < contexts.size(); ++d) {
        uint64_t current = server_->currentSpace(contexts[d].uuid);
        for (uint64_t space : contexts[d].orderedIds) {
            SpaceInfo info;
            info.position = ++position;
            info.isFullscreen = server_->spaceType(space) == platform::kFullscreenSpaceType;
            if (info.isFullscreen)
                if (auto owner = firstWindow(space))
                    if (auto app = workspace_->runningApplication(owner->pid)) {
                        info.appName = app->localizedName;
                        info.bundleId = app->bundleId;
                    }
            info.isCurrent = space == current;
            info.displayIndex = static_cast<long>(d);
            out.push_back(std::move(info));
        }
    }
    return out;
}

// Skips windows whose level or parent is nonzero and windows of our own process. A window with a
// cached element wins at once; otherwise the largest one does. A window without bounds has area 0,
// which still beats the starting -1, so any window that passes the filter can be returned.
std::optional<SpaceManager::WindowOnSpace> SpaceManager::firstWindow(uint64_t space) {
    auto numbers = server_->windowsOnSpaces({space});
    if (!numbers || numbers->empty())
        return std::nullopt;
    auto records = server_->queryWindows(*numbers);
    if (!records)
        return std::nullopt;
    std::optional<WindowOnSpace> largest;
    double largestArea = -1;
    for (auto& r : *records) {
        if (r.level != 0 || r.parent != 0 || r.pid == ownPid_)
            continue;
        if (elements_->cachedElement(r.number))
            return WindowOnSpace{r.number, r.pid};
        double area = r.bounds ? r.bounds->width * r.bounds->height : 0;
        if (area > largestArea) {
            largestArea = area;
            largest = WindowOnSpace{r.number, r.pid};
        }
    }
    return largest;
}

// The set drops duplicate process ids and returns them sorted.
std::vector<int32_t> SpaceManager::pidsOnSpace(uint64_t space) {
    auto numbers = server_->windowsOnSpaces({space});
    if (!numbers || numbers->empty())
        return {};
    auto records = server_->queryWindows(*numbers);
    if (!records)
        return {};
    std::set<int32_t> pids;
    for (auto& r : *records)
        if (r.pid != ownPid_)
            pids.insert(r.pid);
    return {pids.begin(), pids.end()};
}

void SpaceManager::harvestCurrentSpace(uint64_t space) {
    elements_->harvestCurrentSpace(pidsOnSpace(space));
}

// Does nothing when the display's bounds are unknown or the pointer is already on it. After a warp
// it pauses for cursorWarpPause before any switching step.
void SpaceManager::warpCursorToDisplay(const std::string& uuid) {
    auto bounds = boundsForDisplay(uuid);
    if (bounds.isZero())
        return;
    auto pointer = displays_->pointerLocation().value_or(platform::Point{});
    if (bounds.contains(pointer))
        return;
    displays_->warpPointer(bounds.mid());
    clock_.sleep(cursorWarpPause);
}

// Makes at least one step, each of three events with phase values 1, 2 and 4 in that order. The
// velocity grows with the step count: steps=3 and sign=-1 give nine events at velocity -6000.
std::vector<platform::GestureEvent> SpaceManager::swipeEvents(double sign, long steps) {
    long n = std::max(steps, 1L);
    double velocity = static_cast<double>(n) * sign * 2000.0;
    std::vector<platform::GestureEvent> events;
    for (long g = 0; g < n; ++g) {
        for (int64_t phase : {1, 2, 4}) {
            platform::GestureEvent e;
            e.integerFields = {{55, 30}, {110, 23}, {123, 1}, {132, phase}};
            e.doubleFields = {{124, sign * 1.401298464324817e-45}, {129, velocity}, {130, velocity}};
            events.push_back(std::move(e));
        }
    }
    return events;
}

void SpaceManager::postSwipe(double sign, long steps) {
    displays_->postGestureEvents(swipeEvents(sign, steps));
}

// Works in two phases under one deadline. It polls every firstMotionPoll until the current Space
// differs from `from`, and gives nothing if the deadline passes first. It then polls every
// settlePoll until two reads agree or time runs out, so a Space passed mid-animation is not
// reported as the landing.
std::optional<uint64_t> SpaceManager::waitForStableSpace(const std::string& display, uint64_t from,
                                                         long timeoutMs) {
    auto deadline = clock_.now() + std::chrono::milliseconds(timeoutMs);
    std::optional<uint64_t> moved;
    while (clock_.now() < deadline) {
        uint64_t now = server_->currentSpace(display);
        if (now != from) {
            moved = now;
            break;
        }
        clock_.sleep(firstMotionPoll);
    }
    if (!moved)
        return std::nullopt;
    uint64_t last = *moved;
    for (;;) {
        if (clock_.now() >= deadline)
            break;
        clock_.sleep(settlePoll);
        uint64_t again = server_->currentSpace(display);
        if (again == last)
            break;
        last = again;
    }
    return last;
}

// Escalates through direct focus, one multi-step swipe and single steps, and returns true only
// once the display's current Space is the target.
bool SpaceManager::switchToPosition(long position, std::optional<int32_t> originFrontPid,
                                    bool skipDirectFocus) {
    auto ids = orderedSpaceIds();
    auto count = static_cast<long>(ids.size());
    if (position < 1 || position > count) {
        Log::space.error("position=%ld out of range (count=%ld)", position, count);
        return false;
    }
    // Finds the display that owns the target; only that display's Spaces are counted and swiped.
    uint64_t target = ids[static_cast<size_t>(position - 1)];
    std::optional<DisplayContext> display;
    for (auto& c : displayContexts())
        if (indexOf(c.orderedIds, target) >= 0) {
            display = c;
            break;
        }
    if (!display) {
        Log::space.error("target=%llu belongs to no display; abort", target);
        return false;
    }
    warpCursorToDisplay(display->uuid);

    const auto& local = display->orderedIds;
    uint64_t current = server_->currentSpace(display->uuid);
    Log::space.debug(
        "switchToPosition %ld target=%llu display=%{public}s local=%ld active(before)=%llu count=%ld",
        position, target, display->uuid, indexOf(local, target), current, count);
    if (current == target) {
        Log::space.debug("position=%ld already current=%llu", position, current);
        return true;
    }

    // The callback gets a cached element when there is one. When it fails, the current Space is
    // read again, since the attempt may still have moved the display to the target.
    if (!skipDirectFocus && directFocus_) {
        if (auto window = firstWindow(target)) {
            auto cached = elements_->cachedElement(window->wid);
            Log::space.debug("direct-focus wid=%u pid=%d cachedElement=%{bool}d", window->wid, window->pid,
                             cached.has_value());
            if (directFocus_(window->wid, window->pid, cached, target, display->uuid, originFrontPid)) {
                harvestCurrentSpace(target);
                Log::space.debug("reached target=%llu via direct focus (no flash)", target);
                return true;
            }
            current = server_->currentSpace(display->uuid);
            Log::space.debug("direct focus did not commit (now=%llu); falling back to swipe", current);
            if (current == target) {
                harvestCurrentSpace(target);
                return true;
            }
        }
    }

    // Only runs when the current Space is in this display's list. Example: current at index 1 and
    // target at index 4 give steps=3 with sign +1. If the swipe lands short or does not move, the
    // per-step loop continues from wherever it is.
    if (long k = indexOf(local, current); k >= 0) {
        long l = indexOf(local, target);
        long steps = std::labs(l - k);
        double sign = k < l ? 1.0 : -1.0;
        Log::space.debug("instant swipe from=%llu(#%ld) toward=%llu(#%ld) steps=%ld", current, k, target, l,
                         steps);
        postSwipe(sign, steps);
        if (auto landed = waitForStableSpace(display->uuid, current, swipeTimeoutMs)) {
            current = *landed;
            if (current == target) {
                harvestCurrentSpace(target);
                Log::space.debug("reached target=%llu via instant swipe (no flash) in %ld step(s)", target,
                                 steps);
                return true;
            }
            Log::space.debug("instant swipe landed short at %llu; refining per-step", current);
        } else {
            Log::space.debug("instant swipe produced no motion; refining per-step");
        }
    }

    long landedSteps = 0;
    // Caps landed steps at the list size plus 2, so a swipe that keeps overshooting back and forth
    // cannot loop for ever.
    const long maxSteps = static_cast<long>(local.size()) + 2;
    for (;;) {
        if (current == target) {
            Log::space.debug("reached target=%llu active(final)=%llu in %ld step(s)", target, current,
                             landedSteps);
            return true;
        }
        // Indexes are recomputed after each landing, so an overshoot reverses the sign on the next
        // step.
        long j = indexOf(local, current);
        long i = indexOf(local, target);
        if (j < 0 || i < 0) {
            Log::space.error("lost track current=%llu target=%llu; abort", current, target);
            return false;
        }
        double sign = j < i ? 1.0 : -1.0;
        // One swipe is tried up to triesPerStep times, pausing stalledStepPause after each one
        // that shows no motion. Each landing harvests the Space it reached.
        for (int attempt = 0;; ++attempt) {
            Log::space.debug("step %ld attempt %ld from=%llu(#%ld) toward=%llu(#%ld) sign=%f", landedSteps,
                             static_cast<long>(attempt), current, j, target, i, sign);
            postSwipe(sign, 1);
            if (auto landed = waitForStableSpace(display->uuid, current, swipeTimeoutMs)) {
                current = *landed;
                Log::space.debug("step %ld landed active(now)=%llu", landedSteps, current);
                harvestCurrentSpace(current);
                if (++landedSteps > maxSteps) {
                    Log::space.error("exceeded maxSteps at %llu; abort", current);
                    return false;
                }
                break;
            }
            clock_.sleep(stalledStepPause);
            if (attempt == triesPerStep - 1) {
                Log::space.error("step stalled at %llu after retries; abort", current);
                return false;
            }
        }
    }
}

// Uses only the first Space reported for the window and turns its 0-based index in the shared
// order into the 1-based position switchToPosition expects.
bool SpaceManager::switchToSpaceContaining(uint32_t wid, std::optional<int32_t> originFrontPid,
                                           bool skipDirectFocus) {
    auto spaces = server_->spacesForWindow(wid);
    if (!spaces || spaces->empty()) {
        Log::space.error("switchToSpaceContaining wid=%u: no hosting Space", wid);
        return false;
    }
    uint64_t space = spaces->front();
    auto ids = orderedSpaceIds();
    long index = indexOf(ids, space);
    if (index < 0) {
        Log::space.error("switchToSpaceContaining wid=%u: Space %llu not in ordering", wid, space);
        return false;
    }
    return switchToPosition(index + 1, originFrontPid, skipDirectFocus);
}

} // namespace ovrik
