#include "core/settings/FeedbackMail.h"

#include "core/support/PercentEncoding.h"

#include <algorithm>

namespace ovrik::FeedbackMail {

std::string mailto(std::string_view address, std::string_view subject, std::string_view fallback) {
    if (address.empty())
        return std::string(fallback);
    // One mailbox, so the address cannot add recipients or headers of its own.
    const bool single = std::count(address.begin(), address.end(), '@') == 1 && address.front() != '@' &&
                        address.back() != '@' &&
                        address.find_first_of(",;?&=%<> \t\r\n") == std::string_view::npos;
    if (!single)
        return std::string(fallback);
    return "mailto:" + percentEncode(address, "@+!$'*") + "?subject=" + percentEncode(subject);
}

} // namespace ovrik::FeedbackMail
