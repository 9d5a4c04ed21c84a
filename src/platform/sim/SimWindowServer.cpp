/*
 * Answers window-server queries from the shared SimDesktop. Each query takes the desktop's mutex,
 * checks its named failure point and reads displays, windows, space types and processes. The
 * front-process, event-record and space-front calls append a line to the desktop's log before
 * acting. Readings are separate per-thread bookkeeping under their own mutex, reported through
 * onReading.
 */
#include "platform/sim/SimWindowServer.h"

#include <algorithm>
#include <cstdio>

namespace ovrik::sim {

std::vector<platform::ManagedDisplay> SimWindowServer::managedDisplaySpaces() {
    desktop_->charge("managedDisplaySpaces");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("managedDisplaySpaces"))
        return {};
    std::vector<platform::ManagedDisplay> out;
    for (auto& d : desktop_->displays_)
        out.push_back({d.identifier, d.spaces});
    return out;
}

std::optional<std::vector<uint32_t>> SimWindowServer::windowsOnSpaces(const std::vector<uint64_t>& spaces) {
    desktop_->charge("windowsOnSpaces");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("windowsOnSpaces"))
        return std::nullopt;
    std::vector<uint32_t> out;
    // The output follows the desktop's window order, not the order of spaces. An empty spaces list
    // gives an empty result rather than nullopt.
    for (auto& w : desktop_->windows_)
        if (std::find(spaces.begin(), spaces.end(), w.space) != spaces.end())
            out.push_back(w.number);
    return out;
}

std::optional<std::vector<platform::WindowRecord>>
SimWindowServer::queryWindows(const std::vector<uint32_t>& numbers) {
    desktop_->charge("queryWindows");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("queryWindows"))
        return std::nullopt;
    std::vector<platform::WindowRecord> out;
    for (uint32_t n : numbers) {
        const SimWindow* w = desktop_->findLocked(n);
        // Unknown numbers are skipped, so the result can be shorter than numbers and positions
        // need not line up.
        if (!w)
            continue;
        platform::WindowRecord r;
        r.pid = w->pid;
        r.level = w->level;
        auto type = desktop_->spaceTypes_.find(w->space);
        // Only a space recorded with the fullscreen type sets the bit; a space with no recorded
        // type counts as ordinary.
        r.spaceTypeMask =
            (type != desktop_->spaceTypes_.end() && type->second == platform::kFullscreenSpaceType)
                ? platform::kOnFullscreenSpaceBit
                : 0;
        r.attributes = w->attributes;
        r.tags = w->tags;
        r.number = w->number;
        r.parent = w->parent;
        r.title = w->serverTitle;
        if (desktop_->boundsAvailable_)
            r.bounds = w->bounds;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::string> SimWindowServer::windowTitleProperty(uint32_t number) {
    desktop_->charge("windowTitleProperty");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("windowTitleProperty"))
        return std::nullopt;
    const SimWindow* w = desktop_->findLocked(number);
    return w ? w->propertyTitle : std::nullopt;
}

uint64_t SimWindowServer::currentSpace(const std::string& display) {
    std::lock_guard lock(desktop_->mutex_);
    // Switches due by now are applied first, under the same lock, so a raise scheduled by
    // setFrontProcess shows here once its delay has passed. An unknown display gives 0.
    desktop_->applyDueLocked();
    for (auto& d : desktop_->displays_)
        if (d.identifier == display)
            return d.current;
    return 0;
}

int SimWindowServer::spaceType(uint64_t space) {
    return desktop_->spaceType(space);
}

std::optional<std::vector<uint64_t>> SimWindowServer::spacesForWindow(uint32_t number) {
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("spacesForWindow"))
        return std::nullopt;
    const SimWindow* w = desktop_->findLocked(number);
    // An unknown window gives an empty list, unlike a failure's nullopt; a known one is on exactly
    // one space.
    if (!w)
        return std::vector<uint64_t>{};
    return std::vector<uint64_t>{w->space};
}

std::optional<platform::ProcessSerial> SimWindowServer::processForPid(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("processForPid") || !desktop_->processLocked(pid))
        return std::nullopt;
    return static_cast<platform::ProcessSerial>(pid);
}

bool SimWindowServer::setFrontProcess(platform::ProcessSerial process, uint32_t window, uint32_t options) {
    std::lock_guard lock(desktop_->mutex_);
    auto pid = static_cast<int32_t>(process);
    char text[80];
    // The call is logged before the pid is checked, so refused calls appear too. snprintf cuts the
    // line at 79 characters.
    std::snprintf(text, sizeof text, "front pid=%d wid=%u options=0x%x", pid, window, options);
    desktop_->recordLocked(text);
    if (!desktop_->processLocked(pid))
        return false;
    desktop_->bringForwardLocked(pid);
    const SimWindow* w = desktop_->findLocked(window);
    // Success needs only a known process. A missing window, one of another process, or
    // raiseFollowsWindow off just skips the switch.
    if (!w || w->pid != pid || !desktop_->switching_.raiseFollowsWindow)
        return true;
    if (desktop_->onCurrentSpaceLocked(*w))
        return true;
    // Example: with now at 1000 and raiseDelay 300, the switch is scheduled for 1300, and only
    // when the window's space belongs to some display.
    if (auto display = desktop_->displayOfSpaceLocked(w->space))
        desktop_->scheduleSwitchLocked(desktop_->runtime_->now() + desktop_->switching_.raiseDelay, *display,
                                       w->space);
    return true;
}

bool SimWindowServer::postEventRecord(platform::ProcessSerial process, const platform::EventRecord& record) {
    std::lock_guard lock(desktop_->mutex_);
    namespace layout = platform::keyWindowRecord;
    uint32_t wid = 0;
    // The window number is read little-endian: bytes 0x34, 0x12, then zeros give 0x1234.
    for (size_t i = 0; i < layout::kWindowWidth; ++i)
        wid |= uint32_t(record[layout::kWindowAt + i]) << (8 * i);
    char text[80];
    std::snprintf(text, sizeof text, "record pid=%d wid=%u kind=0x%02x", static_cast<int32_t>(process), wid,
                  record[layout::kKindAt]);
    desktop_->recordLocked(text);
    return desktop_->processLocked(static_cast<int32_t>(process)) != nullptr;
}

bool SimWindowServer::setSpaceFrontProcess(uint64_t space, platform::ProcessSerial process) {
    std::lock_guard lock(desktop_->mutex_);
    desktop_->recordLocked("space-front space=" + std::to_string(space) + " pid=" + std::to_string(process));
    // Neither space nor process is checked, and a later call for the same space replaces the
    // entry.
    desktop_->spaceFront_[space] = static_cast<int32_t>(process);
    return true;
}

std::shared_ptr<const void> SimWindowServer::currentReading() {
    std::shared_ptr<const int> out;
    {
        std::lock_guard lock(readingMutex_);
        auto& mine = held_[std::this_thread::get_id()];
        // Within a hold, the outermost one's reading, made when first asked for.
        if (!mine.empty() && mine.front())
            return mine.front();
        // Every hold of this thread gets the new reading, so inner holds and later calls share it.
        // Returning a held reading tells nothing.
        out = std::make_shared<const int>(++readings_);
        for (auto& h : mine)
            h = out;
    }
    // onReading runs after the mutex is released, so it may call back into this server without
    // deadlock.
    tell("read " + std::to_string(*out));
    return out;
}

std::shared_ptr<void> SimWindowServer::holdReading() {
    tell("hold new");
    return hold(nullptr);
}

std::shared_ptr<void> SimWindowServer::holdReading(std::shared_ptr<const void> reading) {
    if (!reading)
        return holdReading();
    // The cast holds only for readings this server made, which are shared ints.
    auto numbered = std::static_pointer_cast<const int>(reading);
    tell("hold " + std::to_string(*numbered));
    return hold(std::move(numbered));
}

std::shared_ptr<void> SimWindowServer::hold(std::shared_ptr<const int> reading) {
    std::lock_guard lock(readingMutex_);
    const auto thread = std::this_thread::get_id();
    auto& mine = held_[thread];
    // A hold inside another shares the outer one's reading.
    mine.push_back(mine.empty() ? std::move(reading) : mine.front());
    const size_t depth = mine.size();
    // The deleter runs when the last copy of the handle goes and cuts the thread's list back to
    // the entries below this hold. It captures this, so handles must not outlive the server.
    return std::shared_ptr<void>(nullptr, [this, thread, depth](void*) {
        std::lock_guard lock(readingMutex_);
        held_[thread].resize(depth - 1);
    });
}

void SimWindowServer::tell(const std::string& what) {
    if (onReading)
        onReading(what);
}

} // namespace ovrik::sim
