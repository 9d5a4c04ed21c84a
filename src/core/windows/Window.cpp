/*
 * Carries out actions on a listed window through its accessibility element. Attributes are read
 * with one typed helper that turns any error or wrongly typed value into nothing.
 */
#include "core/windows/Window.h"

namespace ovrik {

using platform::AXElement;
namespace AXErrorCode = platform::AXErrorCode;

namespace {
// Answers nothing both on a platform error and when the value holds a type other than T.
template <class T>
std::optional<T> copyValue(platform::Accessibility& ax, const AXElement& element,
                           const std::string& attribute) {
    auto r = ax.copyAttributeValue(element, attribute);
    if (r.error != AXErrorCode::success)
        return std::nullopt;
    if (auto v = std::get_if<T>(&r.value))
        return *v;
    return std::nullopt;
}
} // namespace

std::optional<AXElement> Window::axElement(ElementSearch& search) const {
    if (cachedElement)
        return cachedElement;
    // Without brute force the budget is unused, so this asks only "AXWindows" and never searches.
    return search.resolveElement(pid, id, false, 0);
}

bool Window::close(ElementSearch& search) const {
    auto element = axElement(search);
    if (!element)
        return false;
    auto& ax = search.accessibility();
    // Closing takes two platform steps: read the close button element, then press it. A window
    // without a readable button reports false.
    auto button = copyValue<AXElement>(ax, *element, "AXCloseButton");
    if (!button)
        return false;
    return ax.performAction(*button, "AXPress") == AXErrorCode::success;
}

bool Window::minimize(ElementSearch& search) const {
    auto element = axElement(search);
    if (!element)
        return false;
    return search.accessibility().setAttributeValue(*element, "AXMinimized", true) == AXErrorCode::success;
}

bool Window::isMinimized(ElementSearch& search) const {
    auto element = axElement(search);
    if (!element)
        return false;
    // An unreadable attribute counts as not minimized.
    return copyValue<bool>(search.accessibility(), *element, "AXMinimized").value_or(false);
}

std::optional<platform::Rect> Window::frame(ElementSearch& search) const {
    // Listed bounds are returned without any accessibility call.
    if (bounds)
        return bounds;
    auto element = axElement(search);
    if (!element)
        return std::nullopt;
    auto position = copyValue<platform::Point>(search.accessibility(), *element, "AXPosition");
    if (!position)
        return std::nullopt;
    auto size = copyValue<platform::Size>(search.accessibility(), *element, "AXSize");
    if (!size)
        return std::nullopt;
    return platform::Rect{position->x, position->y, size->width, size->height};
}

} // namespace ovrik
