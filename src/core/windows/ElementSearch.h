#pragma once

#include "platform/Accessibility.h"
#include "platform/Runtime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovrik {

// Finds the accessibility elements of windows, including those on other desktops, which an
// application's "AXWindows" does not list, and keeps every element found in one shared cache.
// One instance serves the whole process; every member may be called from any thread.
//
// The two locks each guard one container and are held only around operations on it: never
// across a platform call and never together, so no lock order exists.
class ElementSearch {
public:
    ElementSearch(std::shared_ptr<platform::Accessibility> accessibility, platform::Clock& clock);

    platform::Accessibility& accessibility() { return *accessibility_; }

    // The elements of an application's "AXWindows"; empty on any failure.
    std::vector<platform::AXElement> windowElements(const platform::AXElement& application);
    // The application's windows on the current desktop by window number (a later element for
    // the same number replaces an earlier one).
    std::map<uint32_t, platform::AXElement> currentSpaceElementsByWindowId(int32_t pid);

    // Remote-token searches, bounded by a time budget in milliseconds, never by a count of
    // attempts. The first attempt is always made.
    std::optional<platform::AXElement> axElement(int32_t pid, uint32_t matchingWindowId, double budgetMs);
    std::map<uint32_t, platform::AXElement>
    axElements(int32_t pid, const std::set<uint32_t>& matchingWindowIds, double budgetMs);
    // Every standard window or dialog of the process the search meets within 350 ms.
    std::vector<platform::AXElement> bruteForceWindowElements(int32_t pid);

    // The element of a window: the application's "AXWindows" entry with that number, else (with
    // brute force) the remote-token search within the budget.
    std::optional<platform::AXElement> resolveElement(int32_t pid, uint32_t wid, bool bruteForce,
                                                      double budgetMs);

    std::optional<std::string> copyStringAttribute(const platform::AXElement& element,
                                                   const std::string& attribute);

    // Switches an application's manual accessibility on, once per process until forgotten: an
    // application attribute that asks some toolkits to expose windows they otherwise keep from
    // accessibility. X11 needs none and answers that the attribute is unsupported.
    // True when it did so now.
    bool enableManualAccessibility(int32_t pid);
    void forgetManualAccessibility(int32_t pid);

    void cacheElements(const std::map<uint32_t, platform::AXElement>& elements);
    std::map<uint32_t, platform::AXElement> cachedElements(const std::vector<uint32_t>& windowIds);
    std::optional<platform::AXElement> cachedElement(uint32_t windowId);
    void storeElement(const platform::AXElement& element, uint32_t windowId);
    void forgetElement(uint32_t windowId);
    // Caches the current-desktop elements of each process, in order.
    void harvestCurrentSpace(const std::vector<int32_t>& pids);

    // The token naming element `elementId` of process `pid`.
    static platform::RemoteToken remoteToken(int32_t pid, uint64_t elementId);

    static constexpr double bruteForceBudgetMs = 350;

private:
    // Runs the token loop; `match` returns true to end the search early.
    template <class Match> void searchTokens(int32_t pid, double budgetMs, Match&& match);

    std::shared_ptr<platform::Accessibility> accessibility_;
    platform::Clock& clock_;

    std::mutex elementCacheLock_;
    std::map<uint32_t, platform::AXElement> elementCache_;
    std::mutex axEnabledLock_;
    std::set<int32_t> axEnabledPids_;
};

} // namespace ovrik
