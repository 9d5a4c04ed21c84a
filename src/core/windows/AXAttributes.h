#pragma once

#include "platform/Accessibility.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

enum class AxError { permissionError, runtimeError, invalidElement };

// A few attributes of one element, read in a single round trip.
struct AXAttributes {
    std::optional<std::string> title;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    // The attributes of each element of the element's "AXWindows", when it has that list.
    std::optional<std::vector<AXAttributes>> windows;

    bool operator==(const AXAttributes&) const = default;

    // Fails with invalidElement when the element no longer exists, runtimeError for any other
    // failure (of the element or of one of its windows).
    static std::expected<AXAttributes, AxError> read(platform::Accessibility& ax,
                                                     const platform::AXElement& element);
};

} // namespace ovrik
