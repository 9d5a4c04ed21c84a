/*
 * Finds the accessibility elements of an application's windows in two ways. One reads the
 * application's "AXWindows" list. The other walks remote tokens for the process, element id by
 * element id, until a match callback ends the walk, the platform's id limit is reached or a time
 * budget runs out. The window-number matching in axElement, axElements and resolveElement, and the
 * subrole filter in bruteForceWindowElements, are all callbacks on that one walk. Found elements
 * go into a cache keyed by window number, and a per-process set records which applications have
 * had manual accessibility switched on; each container has its own mutex.
 */
#include "core/windows/ElementSearch.h"

#include "core/windows/AXAttributes.h"

#include <limits>

namespace ovrik {

using platform::AXElement;
namespace AXErrorCode = platform::AXErrorCode;

ElementSearch::ElementSearch(std::shared_ptr<platform::Accessibility> accessibility, platform::Clock& clock)
    : accessibility_(std::move(accessibility)), clock_(clock) {}

std::vector<AXElement> ElementSearch::windowElements(const AXElement& application) {
    // Any error, or a value of another type than a list of elements, yields an empty vector, so
    // callers cannot tell a failure from an application with no windows.
    auto r = accessibility_->copyAttributeValue(application, "AXWindows");
    if (r.error != AXErrorCode::success)
        return {};
    if (auto list = std::get_if<std::vector<AXElement>>(&r.value))
        return *list;
    return {};
}

std::map<uint32_t, AXElement> ElementSearch::currentSpaceElementsByWindowId(int32_t pid) {
    std::map<uint32_t, AXElement> out;
    // Windows the platform gives no number are left out.
    for (auto& element : windowElements(accessibility_->applicationElement(pid)))
        if (auto number = accessibility_->windowNumber(element))
            out[*number] = element;
    return out;
}

// Each field is written least significant byte first. The pid is converted to uint32_t, so a
// negative pid writes its two's-complement bits. For pid 0x1234 the four pid bytes are 34 12 00
// 00. Every byte no field covers stays zero.
platform::RemoteToken ElementSearch::remoteToken(int32_t pid, uint64_t elementId) {
    platform::RemoteToken token{};
    auto put = [&token](size_t at, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i)
            token[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(platform::remoteToken::kPidAt, static_cast<uint32_t>(pid), 4);
    put(platform::remoteToken::kMarkerAt, platform::remoteToken::kMarker, 4);
    put(platform::remoteToken::kElementAt, elementId, 8);
    return token;
}

// Each pass tries the current id before any stop test, so id 0 is always tried, even with a zero
// budget.
template <class Match> void ElementSearch::searchTokens(int32_t pid, double budgetMs, Match&& match) {
    platform::RemoteToken token = remoteToken(pid, 0);
    const auto start = clock_.now();
    // For example, a 350 ms budget becomes 350,000,000 ns.
    const auto budgetNs = static_cast<uint64_t>(budgetMs * 1'000'000.0);
    // Where the platform knows its ids end, the search ends there too: the budget is for ids that
    // may lie anywhere, and spinning it out only holds the queue (a window that just closed).
    const auto limit = accessibility_->remoteTokenLimit(pid);
    uint64_t elementId = 0;
    for (;;) {
        // Only bytes 12 to 19 change between passes, set to elementId least significant byte
        // first; the rest of the token stays as remoteToken built it for element 0.
        for (size_t i = 0; i < 8; ++i)
            token[12 + i] = static_cast<uint8_t>(elementId >> (8 * i));
        if (auto element = accessibility_->elementFromRemoteToken(token))
            if (match(*element))
                return;
        // The limit check comes after the attempt. With a limit of 3, ids 0, 1 and 2 are tried and
        // the walk ends before 3.
        if (limit && elementId + 1 >= *limit)
            return;
        // A clock that reads earlier than start counts as zero elapsed rather than wrapping to a
        // huge unsigned value.
        auto elapsed = static_cast<uint64_t>(std::max<int64_t>(0, (clock_.now() - start).count()));
        if (elapsed > budgetNs)
            return;
        // The walk ends before trying the largest uint64_t id.
        if (++elementId == std::numeric_limits<uint64_t>::max())
            return;
    }
}

std::optional<AXElement> ElementSearch::axElement(int32_t pid, uint32_t matchingWindowId, double budgetMs) {
    std::optional<AXElement> found;
    // windowNumber returns an optional; an element without a number never equals matchingWindowId,
    // so it is passed over.
    searchTokens(pid, budgetMs, [&](const AXElement& element) {
        if (accessibility_->windowNumber(element) != matchingWindowId)
            return false;
        found = element;
        return true;
    });
    return found;
}

std::map<uint32_t, AXElement>
ElementSearch::axElements(int32_t pid, const std::set<uint32_t>& matchingWindowIds, double budgetMs) {
    std::map<uint32_t, AXElement> found;
    searchTokens(pid, budgetMs, [&](const AXElement& element) {
        auto number = accessibility_->windowNumber(element);
        // An element is kept only if it has a number, the number is wanted and it is not already
        // found; a second element with the same number leaves the first in place. The walk ends
        // once every wanted number is found, for example after the third find when three ids were
        // asked for.
        if (!number || !matchingWindowIds.contains(*number) || !found.try_emplace(*number, element).second)
            return false;
        return found.size() >= matchingWindowIds.size();
    });
    return found;
}

std::vector<AXElement> ElementSearch::bruteForceWindowElements(int32_t pid) {
    std::vector<AXElement> found;
    // The callback never returns true, so this walk always runs until the platform's id limit or
    // the 350 ms budget, collecting every element whose attributes read as a standard window or
    // dialog.
    searchTokens(pid, bruteForceBudgetMs, [&](const AXElement& element) {
        auto attributes = AXAttributes::read(*accessibility_, element);
        if (attributes && (attributes->subrole == "AXStandardWindow" || attributes->subrole == "AXDialog"))
            found.push_back(element);
        return false;
    });
    return found;
}

// budgetMs is used only when bruteForce is true; otherwise only the "AXWindows" list is consulted.
std::optional<AXElement> ElementSearch::resolveElement(int32_t pid, uint32_t wid, bool bruteForce,
                                                       double budgetMs) {
    for (auto& element : windowElements(accessibility_->applicationElement(pid)))
        if (accessibility_->windowNumber(element) == wid)
            return element;
    if (bruteForce)
        return axElement(pid, wid, budgetMs);
    return std::nullopt;
}

std::optional<std::string> ElementSearch::copyStringAttribute(const AXElement& element,
                                                              const std::string& attribute) {
    auto r = accessibility_->copyAttributeValue(element, attribute);
    if (r.error != AXErrorCode::success)
        return std::nullopt;
    if (auto s = std::get_if<std::string>(&r.value))
        return *s;
    return std::nullopt;
}

// The pid is recorded before the platform calls and stays recorded whatever they return, so the
// switch is not tried again until forgetManualAccessibility clears it.
bool ElementSearch::enableManualAccessibility(int32_t pid) {
    {
        std::lock_guard lock(axEnabledLock_);
        if (!axEnabledPids_.insert(pid).second)
            return false;
    }
    // Decided under the lock, done after it: two scans starting together switch it on once.
    auto app = accessibility_->applicationElement(pid);
    accessibility_->setMessagingTimeout(app, 1.0f);
    accessibility_->setAttributeValue(app, "AXManualAccessibility", true);
    return true;
}

void ElementSearch::forgetManualAccessibility(int32_t pid) {
    std::lock_guard lock(axEnabledLock_);
    axEnabledPids_.erase(pid);
}

// An existing entry for the same window number is overwritten. An empty map returns before taking
// the lock.
void ElementSearch::cacheElements(const std::map<uint32_t, AXElement>& elements) {
    if (elements.empty())
        return;
    std::lock_guard lock(elementCacheLock_);
    for (auto& [wid, element] : elements)
        elementCache_[wid] = element;
}

// Ids not in the cache are simply absent from the result.
std::map<uint32_t, AXElement> ElementSearch::cachedElements(const std::vector<uint32_t>& windowIds) {
    std::map<uint32_t, AXElement> out;
    std::lock_guard lock(elementCacheLock_);
    for (uint32_t wid : windowIds)
        if (auto it = elementCache_.find(wid); it != elementCache_.end())
            out[wid] = it->second;
    return out;
}

std::optional<AXElement> ElementSearch::cachedElement(uint32_t windowId) {
    std::lock_guard lock(elementCacheLock_);
    auto it = elementCache_.find(windowId);
    return it == elementCache_.end() ? std::nullopt : std::optional(it->second);
}

void ElementSearch::storeElement(const AXElement& element, uint32_t windowId) {
    cacheElements({{windowId, element}});
}

void ElementSearch::forgetElement(uint32_t windowId) {
    std::lock_guard lock(elementCacheLock_);
    elementCache_.erase(windowId);
}

// Each process's elements are cached as soon as that process is read, so an earlier process's
// entries are visible while a later one is read.
void ElementSearch::harvestCurrentSpace(const std::vector<int32_t>& pids) {
    for (int32_t pid : pids)
        cacheElements(currentSpaceElementsByWindowId(pid));
}

} // namespace ovrik
