/*
 * Builds Window values for one process. liveWindows takes the window server's list as the
 * authority on which windows exist. It attaches elements from three sources in turn: the current
 * desktop's "AXWindows", the shared element cache, and a timed remote-token search for whatever is
 * still missing, caching everything it finds. When the server cannot be asked, axLiveWindows falls
 * back to accessibility alone, filtering elements through isEligibleWindow and de-duplicating them
 * by window number in build.
 */
#include "core/windows/SystemWindowFinder.h"

#include "core/windows/AXAttributes.h"

#include <set>

namespace ovrik {

using platform::AXElement;
namespace AXErrorCode = platform::AXErrorCode;

SystemWindowFinder::SystemWindowFinder(std::shared_ptr<platform::Accessibility> accessibility,
                                       std::shared_ptr<WindowServer> windowServer,
                                       std::shared_ptr<ElementSearch> elements)
    : accessibility_(std::move(accessibility)), windowServer_(std::move(windowServer)),
      elements_(std::move(elements)) {}

std::vector<Window> SystemWindowFinder::getLiveWindows(int32_t pid) {
    // An untrusted process gets the prompt and an empty list, with no listing attempted.
    if (!accessibility_->isProcessTrusted()) {
        accessibility_->promptForAccessibility();
        return {};
    }
    return liveWindows(pid, interactiveBudgetMs).windows;
}

LiveWindows SystemWindowFinder::liveWindows(int32_t pid, double resolveBudgetMs) {
    // One reading of the server answers the listing and every window's element and facts.
    const auto held = windowServer_->server().holdReading();
    auto listed = windowServer_->windows(pid);
    // Only a failed listing falls back. An empty listing is trusted and returned confirmed, with
    // no accessibility work.
    if (!listed)
        return {axLiveWindows(pid), false};
    if (listed->empty())
        return {{}, true};

    elements_->enableManualAccessibility(pid);

    std::vector<uint32_t> ids;
    for (auto& w : *listed)
        ids.push_back(w.id);
    auto current = elements_->currentSpaceElementsByWindowId(pid);
    elements_->cacheElements(current);
    auto cached = elements_->cachedElements(ids);

    // The search is asked only for ids that neither the current desktop nor the cache could
    // supply, so windows seen once are not searched for again.
    std::set<uint32_t> missing;
    for (uint32_t id : ids)
        if (!current.contains(id) && !cached.contains(id))
            missing.insert(id);
    if (!missing.empty())
        elements_->cacheElements(elements_->axElements(pid, missing, resolveBudgetMs));
    // Read again so that elements the search just cached are picked up.
    cached = elements_->cachedElements(ids);

    LiveWindows out{{}, true};
    for (auto& w : *listed) {
        std::optional<AXElement> element;
        // A current-desktop element is preferred over a cached one for the same id; a window with
        // neither is still listed, with no element.
        if (auto it = current.find(w.id); it != current.end())
            element = it->second;
        else if (auto c = cached.find(w.id); c != cached.end())
            element = c->second;
        out.windows.emplace_back(w.id, pid, w.title, w.bounds, element);
    }
    return out;
}

std::vector<Window> SystemWindowFinder::axLiveWindows(int32_t pid) {
    auto app = accessibility_->applicationElement(pid);
    auto windows = build(elements_->windowElements(app), pid);
    if (windows.size() > 1)
        return windows;
    // One window or none may mean the others are on other desktops: search for them too.
    auto elements = elements_->windowElements(app);
    auto found = elements_->bruteForceWindowElements(pid);
    elements.insert(elements.end(), found.begin(), found.end());
    return build(elements, pid);
}

std::vector<Window> SystemWindowFinder::build(const std::vector<AXElement>& elements, int32_t pid) {
    std::vector<Window> out;
    std::set<uint32_t> seen;
    for (auto& element : elements) {
        if (!isEligibleWindow(element))
            continue;
        auto window = make(element, pid);
        if (!window || !seen.insert(window->id).second)
            continue;
        out.push_back(std::move(*window));
    }
    return out;
}

std::optional<Window> SystemWindowFinder::make(const AXElement& element, int32_t pid) {
    auto number = accessibility_->windowNumber(element);
    if (!number)
        return std::nullopt;
    auto attributes = AXAttributes::read(*accessibility_, element);
    std::optional<std::string> title = attributes ? attributes->title : std::nullopt;
    return Window(*number, pid, title, std::nullopt, element);
}

// A missing role or subrole does not exclude the element; only a readable value other than the
// expected ones does. Likewise, the size test rejects only a readable size under 1 in either
// dimension, such as 0 by 600.
bool SystemWindowFinder::isEligibleWindow(const AXElement& element) {
    auto role = elements_->copyStringAttribute(element, "AXRole");
    if (role && *role != "AXWindow")
        return false;
    auto subrole = elements_->copyStringAttribute(element, "AXSubrole");
    if (subrole && *subrole != "AXStandardWindow" && *subrole != "AXDialog")
        return false;
    auto size = accessibility_->copyAttributeValue(element, "AXSize");
    if (size.error == AXErrorCode::success)
        if (auto s = std::get_if<platform::Size>(&size.value); s && (s->width < 1 || s->height < 1))
            return false;
    return true;
}

std::optional<uint32_t> SystemWindowFinder::focusedWindowId(int32_t pid) {
    auto r = accessibility_->copyAttributeValue(accessibility_->applicationElement(pid), "AXFocusedWindow");
    if (r.error != AXErrorCode::success)
        return std::nullopt;
    // The focused window must come back as an element; any other value type yields nothing.
    auto element = std::get_if<AXElement>(&r.value);
    if (!element)
        return std::nullopt;
    return accessibility_->windowNumber(*element);
}

} // namespace ovrik
