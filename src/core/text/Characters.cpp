#include "core/text/Characters.h"

#include "core/text/Text.h"

#include <algorithm>

namespace ovrik::text {

namespace {
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

std::string firstCharacter(std::string_view s) {
    if (s.empty())
        return {};
    // A lone ASCII character that no combining mark follows is a cluster on its own (CR LF is
    // the one ASCII pair that forms a single cluster).
    const auto pair = s.substr(0, 2);
    if (s.size() == 1 || (isAscii(pair) && pair != "\r\n"))
        return std::string(s.substr(0, 1));
    auto b = graphemeBoundaries(s);
    return std::string(s.substr(0, b.size() > 1 ? b[1] : s.size()));
}

std::string canonicalForm(std::string_view s) {
    return isAscii(s) ? std::string(s) : nfc(s);
}

bool sameCharacter(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicallyEqual(a, b);
}

int compareCharacters(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b))
        return a.compare(b);
    return canonicalForm(a).compare(canonicalForm(b));
}

} // namespace ovrik::text
