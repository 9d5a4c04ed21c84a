#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovrik::linux_ {

// Which X server a $DISPLAY value names: [protocol/][host]:number[.screen], as the X libraries
// read it. The screen is left out: one X server is one desktop session, whatever its screens.
struct DisplayName {
    // Empty for the local server (no host, or "unix"); otherwise the host with every character
    // but letters, digits, '.', '-' and '_' made '_', at most 64 of them.
    std::string host;
    unsigned number = 0;

    // Absent when `value` is not a display name.
    static std::optional<DisplayName> parse(std::string_view value);

    // ":1" or "host:10", for messages.
    std::string text() const;
    // "1" or "host-10": a piece of a file name, which never holds a slash.
    std::string fileKey() const;
};

} // namespace ovrik::linux_
