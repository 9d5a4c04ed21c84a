#pragma once

#include <string>
#include <string_view>
#include <vector>

// Unicode rules shared by the tap, the shortcut recorder, the session keys and the matcher, so
// that they agree on what a "character" is. Input is UTF-8; invalid sequences read as U+FFFD.
namespace ovrik::text {

// Grapheme clusters (user-perceived characters), in order.
std::vector<std::string> graphemes(std::string_view s);
// Byte offset at which each grapheme cluster starts, plus s.size() at the end.
std::vector<size_t> graphemeBoundaries(std::string_view s);
size_t graphemeCount(std::string_view s);

std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
// Equal after canonical normalisation ("é" precomposed equals "e" + combining acute).
bool canonicallyEqual(std::string_view a, std::string_view b);
// Ordering that ignores case but not accents, in the user's locale: <0, 0, >0.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);

bool isValidUtf8(std::string_view s);
// Replaces every invalid sequence with U+FFFD.
std::string sanitizeUtf8(std::string_view s);

// UTF-16 code-unit offset of a UTF-8 byte offset (for toolkits that index text in UTF-16).
size_t utf16Offset(std::string_view s, size_t byteOffset);
// Code points of a UTF-8 string.
std::u32string toUtf32(std::string_view s);
std::string fromUtf32(std::u32string_view s);
std::string trimmed(std::string_view s); // Unicode white space and newlines at both ends

} // namespace ovrik::text
