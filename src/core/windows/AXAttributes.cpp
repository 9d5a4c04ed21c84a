/*
 * Reads an accessibility element's title, role, subrole and window list in one batched request,
 * then reads each listed window the same way, recursively. Any failure, on the element or on any
 * window, fails the whole read.
 */
#include "core/windows/AXAttributes.h"

namespace ovrik {

std::expected<AXAttributes, AxError> AXAttributes::read(platform::Accessibility& ax,
                                                        const platform::AXElement& element) {
    static const std::vector<std::string> names{"AXTitle", "AXRole", "AXSubrole", "AXWindows"};
    auto result = ax.copyMultipleAttributeValues(element, names);
    if (result.error == platform::AXErrorCode::invalidElement)
        return std::unexpected(AxError::invalidElement);
    // Values are taken by position, so a count other than four is treated as a runtime failure.
    if (result.error != platform::AXErrorCode::success || !result.values ||
        result.values->size() != names.size())
        return std::unexpected(AxError::runtimeError);
    auto& values = *result.values;
    // A value that is missing or not text leaves the field empty rather than failing the read.
    auto text = [](const platform::AXValue& v) -> std::optional<std::string> {
        if (auto s = std::get_if<std::string>(&v))
            return *s;
        return std::nullopt;
    };
    AXAttributes out;
    out.title = text(values[0]);
    out.role = text(values[1]);
    out.subrole = text(values[2]);
    // When the fourth value is not an element list, `windows` stays unset, which differs from an
    // empty list.
    if (auto list = std::get_if<std::vector<platform::AXElement>>(&values[3])) {
        std::vector<AXAttributes> windows;
        for (auto& w : *list) {
            auto attrs = read(ax, w);
            if (!attrs)
                return std::unexpected(attrs.error());
            windows.push_back(std::move(*attrs));
        }
        out.windows = std::move(windows);
    }
    return out;
}

} // namespace ovrik
