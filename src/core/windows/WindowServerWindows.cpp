/*
 * Implements the window server lookup. listing() gathers every space of every managed display,
 * asks which windows are on them, reads their records and drops cached titles of windows no longer
 * listed. Both windows() overloads group those records by pid and hand each group to select().
 * select() keeps qualifying windows and asks resolveTitle() for each title, which tries several
 * sources in turn. The title cache is the only state these calls share, and titleCacheLock_ guards
 * every access to it.
 */
#include "core/windows/WindowServerWindows.h"

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {
// One level-0 record of the process, with its fullscreen and ordered-in flags read out of the
// record's bit masks.
struct Candidate {
    uint32_t wid = 0;
    uint32_t parentID = 0;
    std::optional<std::string> iteratorTitle;
    std::optional<platform::Rect> bounds;
    bool isFullscreen = false;
    bool orderedIn = false;
};

bool nonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}
} // namespace

WindowServer::WindowServer(std::shared_ptr<platform::WindowServer> server,
                           std::shared_ptr<ElementSearch> elements)
    : server_(std::move(server)), elements_(std::move(elements)) {}

std::optional<std::vector<platform::WindowRecord>> WindowServer::listing() {
    std::vector<uint64_t> spaces;
    for (auto& display : server_->managedDisplaySpaces())
        spaces.insert(spaces.end(), display.spaces.begin(), display.spaces.end());
    // No spaces at all is reported as a failed query, not as a process without windows.
    if (spaces.empty())
        return std::nullopt;

    auto numbers = server_->windowsOnSpaces(spaces);
    if (!numbers || numbers->empty())
        return std::nullopt;
    auto records = server_->queryWindows(*numbers);
    // The cache is pruned only after a successful query, so a failed query keeps every title.
    if (records)
        forgetTitlesOfWindowsGone(*records);
    return records;
}

void WindowServer::forgetTitlesOfWindowsGone(const std::vector<platform::WindowRecord>& records) {
    // A listing names every window there is; a title kept for one it leaves out would only ever
    // be wrong again, for a new window given the same number.
    std::vector<uint32_t> listed;
    listed.reserve(records.size());
    for (auto& r : records)
        listed.push_back(r.number);
    // Sorting lets each cached entry be checked with binary_search. For example, with listed
    // numbers {4, 9}, entries for 4 and 7 leave only 4.
    std::sort(listed.begin(), listed.end());
    std::lock_guard lock(titleCacheLock_);
    std::erase_if(titleCache_, [&](const auto& entry) {
        return !std::binary_search(listed.begin(), listed.end(), entry.first);
    });
}

std::optional<std::vector<WindowServerWindow>> WindowServer::windows(int32_t pid) {
    auto records = listing();
    if (!records)
        return std::nullopt;
    std::vector<const platform::WindowRecord*> own;
    for (auto& r : *records)
        if (r.pid == pid)
            own.push_back(&r);
    return select(own, pid);
}

std::optional<std::map<int32_t, std::vector<WindowServerWindow>>>
WindowServer::windows(const std::vector<int32_t>& pids) {
    auto records = listing();
    if (!records)
        return std::nullopt;
    std::map<int32_t, std::vector<const platform::WindowRecord*>> byPid;
    // Creates an empty entry for each requested pid, so every pid appears in the result even when
    // it owns no record. Repeated pids collapse into one entry.
    for (int32_t pid : pids)
        byPid[pid];
    for (auto& r : *records)
        if (auto it = byPid.find(r.pid); it != byPid.end())
            it->second.push_back(&r);
    std::map<int32_t, std::vector<WindowServerWindow>> out;
    for (auto& [pid, own] : byPid)
        out[pid] = select(own, pid);
    return out;
}

std::vector<WindowServerWindow>
WindowServer::select(const std::vector<const platform::WindowRecord*>& records, int32_t pid) {
    std::vector<Candidate> candidates;
    for (auto* r : records) {
        // Only level 0 is kept, so records on any other level are skipped.
        if (r->pid != pid || r->level != 0)
            continue;
        Candidate c;
        c.isFullscreen = (r->spaceTypeMask & platform::kOnFullscreenSpaceBit) != 0;
        c.orderedIn =
            (r->attributes & platform::kOrderedInAttribute) != 0 || (r->tags & platform::kOrderedInTag) != 0;
        c.wid = r->number;
        c.parentID = r->parent;
        c.iteratorTitle = r->title;
        c.bounds = r->bounds;
        candidates.push_back(std::move(c));
    }

    // A process whose every window has a parent is judged on all of them.
    std::vector<Candidate> roots;
    for (auto& c : candidates)
        if (c.parentID == 0)
            roots.push_back(c);
    // With no parentless candidate, every candidate is judged instead, so the result is not left
    // empty on that account alone.
    if (roots.empty())
        roots = candidates;

    std::vector<WindowServerWindow> out;
    for (auto& c : roots) {
        if (!c.orderedIn)
            continue;
        bool titled = nonEmpty(c.iteratorTitle);
        // An untitled 120×40 window is dropped because its height is under 50, while a titled
        // 10×10 window is kept.
        bool bigEnough = c.bounds && std::abs(c.bounds->width) >= 100 && std::abs(c.bounds->height) >= 50;
        if (!titled && !bigEnough)
            continue;
        out.push_back({c.wid, resolveTitle(c.wid, c.iteratorTitle, pid), c.bounds, c.isFullscreen});
    }
    return out;
}

std::optional<std::string>
WindowServer::resolveTitle(uint32_t wid, const std::optional<std::string>& iteratorTitle, int32_t pid) {
    auto found = [&](const std::string& title) {
        cacheTitle(title, wid);
        return std::optional<std::string>(title);
    };
    // Sources in order: the listing's own title, the title property, the AXTitle of the resolved
    // element, then of the cached element, and last the cached title. Each title found is also
    // stored in the cache.
    if (nonEmpty(iteratorTitle))
        return found(*iteratorTitle);
    auto property = server_->windowTitleProperty(wid);
    if (nonEmpty(property))
        return found(*property);

    // Both candidates are looked up before either is asked for its title.
    auto resolved = elements_->resolveElement(pid, wid, false, 0);
    auto cached = elements_->cachedElement(wid);
    // The resolved element is asked first; an absent element or an empty title moves on to the
    // next one.
    for (auto& element : {resolved, cached}) {
        if (!element)
            continue;
        if (auto title = elements_->copyStringAttribute(*element, "AXTitle"); nonEmpty(title))
            return found(*title);
    }
    // A title property that is there and empty is the window's answer, not silence: its title
    // was cleared, and the one it had is no longer true.
    if (property) {
        forgetTitle(wid);
        return std::nullopt;
    }
    // Reached only when the title property is absent, so the last title seen stands in for it.
    return cachedTitle(wid);
}

void WindowServer::forgetTitle(uint32_t wid) {
    std::lock_guard lock(titleCacheLock_);
    titleCache_.erase(wid);
}

void WindowServer::cacheTitle(const std::string& title, uint32_t wid) {
    std::lock_guard lock(titleCacheLock_);
    titleCache_[wid] = title;
}

std::optional<std::string> WindowServer::cachedTitle(uint32_t wid) {
    std::lock_guard lock(titleCacheLock_);
    auto it = titleCache_.find(wid);
    return it == titleCache_.end() ? std::nullopt : std::optional(it->second);
}

} // namespace ovrik
