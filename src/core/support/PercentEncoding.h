#pragma once

#include <string>
#include <string_view>

namespace ovrik {

// `text` with every byte outside the unreserved characters of an address (ASCII letters and
// digits, "-", ".", "_", "~") and outside `alsoAllowed` written as "%XX" in upper-case hex.
std::string percentEncode(std::string_view text, std::string_view alsoAllowed = {});

} // namespace ovrik
