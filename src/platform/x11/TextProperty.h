#pragma once

#include <string>
#include <string_view>

namespace ovrik::x11 {

// How a text property's bytes are written, from the property's type.
enum class TextEncoding {
    latin1,       // STRING: ISO 8859-1
    utf8,         // UTF8_STRING
    compoundText, // COMPOUND_TEXT: ISO 2022 segments, as Xlib writes what Latin-1 cannot hold
    other,        // any other type: read as UTF-8, which is what clients that mislabel mean
};

// The property's text as UTF-8. Bytes that do not decode become U+FFFD. `truncated` says the
// server held more than was read: a character cut by the read limit is dropped rather than
// shown as U+FFFD.
std::string decodeText(TextEncoding encoding, std::string_view bytes, bool truncated);

} // namespace ovrik::x11
