/*
 * Percent-encodes text byte by byte: unreserved ASCII and bytes in alsoAllowed are copied, and
 * every other byte becomes "%" plus two hex digits.
 */
#include "core/support/PercentEncoding.h"

namespace ovrik {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string percentEncode(std::string_view text, std::string_view alsoAllowed) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c) || alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, so a space (0x20) gives "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace ovrik
