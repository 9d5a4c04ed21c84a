#pragma once

#include <string>
#include <string_view>

// Key characters: single grapheme clusters compared by canonical equivalence. The tap matches
// one against every chord on each keystroke, so plain ASCII, which is its own canonical form,
// is compared without normalising.
namespace ovrik::text {

// The first grapheme cluster of s; empty when s is empty.
std::string firstCharacter(std::string_view s);

// Canonically equal, without normalising when both sides are ASCII.
bool sameCharacter(std::string_view a, std::string_view b);

// A total order consistent with sameCharacter: <0, 0, >0.
int compareCharacters(std::string_view a, std::string_view b);

// The composed (NFC) form; ASCII is returned unchanged. Equal for canonically equal texts.
std::string canonicalForm(std::string_view s);

} // namespace ovrik::text
