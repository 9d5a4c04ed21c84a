#include "core/settings/FeedbackMail.h"

#include <algorithm>

namespace ovrik::FeedbackMail {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string encode(std::string_view text, std::string_view alsoAllowed) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c) || alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::string mailto(std::string_view address, std::string_view subject, std::string_view fallback) {
    if (address.empty())
        return std::string(fallback);
    // One mailbox, so the address cannot add recipients or headers of its own.
    const bool single = std::count(address.begin(), address.end(), '@') == 1 && address.front() != '@' &&
                        address.back() != '@' &&
                        address.find_first_of(",;?&=%<> \t\r\n") == std::string_view::npos;
    if (!single)
        return std::string(fallback);
    return "mailto:" + encode(address, "@+!$'*") + "?subject=" + encode(subject, "");
}

} // namespace ovrik::FeedbackMail
