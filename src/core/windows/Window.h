#pragma once

#include "core/windows/ElementSearch.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ovrik {

// One top-level window of a running application as it was listed. The small operations act on
// the live window through its accessibility element; none of them changes the value, and every
// failure of the platform answers false or nothing.
struct Window {
    uint32_t id = 0; // window number: the identity of the value
    int32_t pid = 0;
    std::optional<std::string> title;
    std::optional<platform::Rect> bounds; // global display space
    std::optional<platform::AXElement> cachedElement;

    Window() = default;
    Window(uint32_t id, int32_t pid, std::optional<std::string> title, std::optional<platform::Rect> bounds,
           std::optional<platform::AXElement> element)
        : id(id), pid(pid), title(std::move(title)), bounds(bounds), cachedElement(element) {}

    // The cached element, else the application's "AXWindows" entry with this number (asked
    // again on every call). A window on another desktop has none unless it was cached.
    std::optional<platform::AXElement> axElement(ElementSearch& search) const;
    static std::optional<platform::AXElement> resolveElement(ElementSearch& search, int32_t pid, uint32_t wid,
                                                             bool bruteForce, double budgetMs) {
        return search.resolveElement(pid, wid, bruteForce, budgetMs);
    }

    // Presses the close button; true only when the press was accepted.
    bool close(ElementSearch& search) const;
    // Asks the application to minimize the window; whether the request was accepted.
    bool minimize(ElementSearch& search) const;
    bool isMinimized(ElementSearch& search) const;
    // `bounds` when known, else the element's position and size (both, or nothing).
    std::optional<platform::Rect> frame(ElementSearch& search) const;
};

} // namespace ovrik
