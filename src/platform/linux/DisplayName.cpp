/*
 * Parses a $DISPLAY value into a sanitized host and a display number, dropping any protocol prefix
 * and screen. It then renders that pair as text for messages or as a piece of a file name.
 */
#include "platform/linux/DisplayName.h"

namespace ovrik::linux_ {

namespace {
constexpr size_t kMaxHost = 64;
// Nine digits stay below 1,000,000,000, so the stoul result always fits in a 32-bit unsigned.
constexpr size_t kMaxNumberDigits = 9;

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool keptInHost(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}
} // namespace

std::optional<DisplayName> DisplayName::parse(std::string_view value) {
    // Example: "tcp/host:1" becomes "host:1"; everything up to the last slash goes.
    if (auto slash = value.rfind('/'); slash != std::string_view::npos)
        value.remove_prefix(slash + 1);
    const auto colon = value.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = value.substr(0, colon);
    std::string_view rest = value.substr(colon + 1);
    // Example: ":1.0" gives number "1" and screen "0". The screen must be all digits, so ":1." is
    // rejected.
    std::string_view number = rest.substr(0, rest.find('.'));
    if (number.size() < rest.size() && !allDigits(rest.substr(number.size() + 1)))
        return std::nullopt;
    if (!allDigits(number) || number.size() > kMaxNumberDigits)
        return std::nullopt;
    // "host::0" is the older form of the same address.
    if (host.ends_with(':'))
        host.remove_suffix(1);
    DisplayName name;
    name.number = static_cast<unsigned>(std::stoul(std::string(number)));
    // "unix:0" and ":0" both yield an empty host.
    if (host != "unix") {
        // Characters beyond 64 are cut first, then others are replaced: "my host" becomes
        // "my_host".
        for (char c : host.substr(0, kMaxHost))
            name.host += keptInHost(c) ? c : '_';
    }
    return name;
}

std::string DisplayName::text() const {
    return host + ":" + std::to_string(number);
}

std::string DisplayName::fileKey() const {
    // Example: host "box" and number 10 give "box-10"; the local server 1 gives "1".
    return host.empty() ? std::to_string(number) : host + "-" + std::to_string(number);
}

} // namespace ovrik::linux_
