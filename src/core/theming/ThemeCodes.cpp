// Share codes: a theme as one line of text. Every code read here was pasted or hand-edited, so
// every read is bounds-checked and anything unusable gives no theme.
#include "core/text/Text.h"
#include "core/theming/Theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ovrik {

namespace {

// The prefixes tell the two coded forms apart: ctd1_ carries a seed, ctd2_ a full theme.
constexpr std::string_view compactPrefix = "ctd1_";
constexpr std::string_view fullPrefix = "ctd2_";
// Compact codes need flags, width and two colours: 2 + 3 + 3 = 8 bytes. Full codes need flags,
// width and eight colours (26 bytes), or 29 bytes with the gradient end.
constexpr std::size_t compactMinimumBytes = 8;
constexpr std::size_t fullMinimumBytes = 26;
constexpr std::size_t fullBytes = 29;
// The highest width a code can carry: 12 quarter steps.
constexpr double maximumCodedWidth = 3.0;

// Indexed by 6-bit value; base64url swaps the last two characters after encoding.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of alphabet. Any other character gives -1, including '-' and '_', which base64urlDecode
// replaces before decoding.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict standard base64: whole quads, "=" only as the padding of the last one.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view s) {
    // Padded input only: base64urlDecode fills the length to a multiple of four first.
    if (s.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 4 * 3);
    for (std::size_t i = 0; i < s.size(); i += 4) {
        bool last = i + 4 == s.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[i + static_cast<std::size_t>(k)];
            // '=' is taken as padding only in the third or fourth place of the final quad;
            // anywhere else it reaches base64Value and fails.
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            if (padding > 0)
                return std::nullopt; // a digit after padding
            v[k] = base64Value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // Four 6-bit values make 24 bits. Each '=' drops one trailing byte, so a final quad ending
        // "==" gives one byte and one ending "=" gives two.
        std::uint32_t quad = (static_cast<std::uint32_t>(v[0]) << 18) |
                             (static_cast<std::uint32_t>(v[1]) << 12) |
                             (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        out.push_back(static_cast<std::uint8_t>(quad >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>((quad >> 8) & 0xFF));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(quad & 0xFF));
    }
    return out;
}

// Stored in quarter steps: 1.0 gives 4, and 1.1 rounds 4.4 to 4. Anything above 3 caps at 12.
// Zero, negatives and NaN give 0, because !(v > 0) is also true for NaN.
std::uint8_t widthByte(double borderWidth) {
    double v = std::round(borderWidth * 4);
    if (!(v > 0))
        return 0;
    return static_cast<std::uint8_t>(std::min(v, 12.0));
}

// Inverse of widthByte; bytes above 12 in hand-edited codes are capped at 3.0.
double widthFromByte(std::uint8_t b) {
    return std::min(b * 0.25, maximumCodedWidth);
}

// Three bytes per colour with no alpha, matching the offsets the readers use.
void appendColor(std::vector<std::uint8_t>& out, const Color& c) {
    auto b = c.sRGBBytes();
    out.insert(out.end(), b.begin(), b.end());
}

// Callers check that three bytes are there.
Color colorAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Color::fromBytes(bytes[offset], bytes[offset + 1], bytes[offset + 2]);
}

// The payload of a prefixed code, after trimming white space and newlines around it.
std::optional<std::vector<std::uint8_t>> payload(std::string_view text, std::string_view prefix) {
    // The prefix test is case-sensitive and runs after trimming, so only surrounding white space
    // is forgiven.
    std::string s = text::trimmed(text);
    if (!s.starts_with(prefix))
        return std::nullopt;
    return ThemeSeed::base64urlDecode(std::string_view(s).substr(prefix.size()));
}

bool isInlineSpace(UChar32 c) {
    // Tab is listed apart because Unicode types it as a control character, not a space separator;
    // line breaks match neither test.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Trims tabs and space separators, not line breaks.
std::string_view trimSpaces(std::string_view s) {
    // Walks UTF-8 code points so multi-byte space separators are trimmed too; an ill-formed
    // sequence gives c < 0 and stops the trim on that side.
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto n = static_cast<std::int32_t>(s.size());
    std::int32_t begin = 0;
    while (begin < n) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(p, next, n, c);
        if (c < 0 || !isInlineSpace(c))
            break;
        begin = next;
    }
    std::int32_t end = n;
    while (end > begin) {
        std::int32_t prev = end;
        UChar32 c;
        // Steps back to the start of the previous code point, never before begin, so the two trims
        // cannot cross.
        U8_PREV(p, begin, prev, c);
        if (c < 0 || !isInlineSpace(c))
            break;
        end = prev;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Splits at commas, line feeds and spaces. A line feed after a carriage return is one character
// with it, a line break that is not a separator.
std::vector<std::string_view> legacyParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Trims and keeps the text between separators; empty parts from doubled separators or spaces
    // after commas are dropped.
    auto flush = [&](std::size_t end) {
        auto part = trimSpaces(text.substr(start, end - start));
        if (!part.empty())
            parts.push_back(part);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool separator = c == ',' || c == ' ' || (c == '\n' && !(i > 0 && text[i - 1] == '\r'));
        if (!separator)
            continue;
        flush(i);
        start = i + 1;
    }
    // The tail after the last separator is a part too.
    flush(text.size());
    return parts;
}

// A number in C-locale notation filling the whole text, as a user would type it.
std::optional<double> parseNumber(std::string_view s) {
    // The sign is taken by hand because from_chars accepts a leading minus but never a plus; a
    // second sign is rejected just below.
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars in hex format expects no "0x", so it is stripped here: "0x1.8" reads as 1.5.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        format = std::chars_format::hex;
        if (s.empty() || s.front() == '+' || s.front() == '-')
            return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, format);
    // The number must fill the text: "1.5px" fails instead of giving 1.5.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    // "inf" and "nan" parse here, with either sign; the caller rejects values that are not finite.
    return negative ? -value : value;
}

} // namespace

std::string ThemeSeed::base64url(std::span<const std::uint8_t> bytes) {
    std::string out;
    // The reserve is the padded size, an upper bound, since no '=' is written.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // A final group of one byte writes two characters and a group of two writes three, the
        // unpadded form.
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        if (n > 1)
            out.push_back(alphabet[(v >> 6) & 63]);
        if (n > 2)
            out.push_back(alphabet[v & 63]);
    }
    // Swapped after encoding, so the lookup above can use the standard alphabet.
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
    return out;
}

std::optional<std::vector<std::uint8_t>> ThemeSeed::base64urlDecode(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '-', '+');
    std::replace(s.begin(), s.end(), '_', '/');
    // Lengths of 4k+2 get "==" and 4k+3 get "=". A length of 4k+1 gets "===", which decodeBase64
    // rejects because one digit holds no whole byte.
    while (s.size() % 4 != 0)
        s.push_back('=');
    return decodeBase64(s);
}

std::string ThemeSeed::compactCode() const {
    // Bit 1 is the marker, 2 translucent, 4 the gradient end, 8 filled, 16 glow; bits 1 and 4
    // decide which optional colours follow.
    std::uint8_t flags = 0;
    if (marker)
        flags |= 1;
    if (translucent)
        flags |= 2;
    if (accentEnd)
        flags |= 4;
    if (selectionFilled)
        flags |= 8;
    if (selectionGlow)
        flags |= 16;
    // The background is at offset 2 and the accent at 5, then the marker and the gradient end if
    // present, in that order. A seed with neither is 8 bytes, eleven characters after the prefix.
    std::vector<std::uint8_t> bytes{flags, widthByte(borderWidth)};
    appendColor(bytes, background);
    appendColor(bytes, accent);
    if (marker)
        appendColor(bytes, *marker);
    if (accentEnd)
        appendColor(bytes, *accentEnd);
    return std::string(compactPrefix) + base64url(bytes);
}

std::optional<ThemeSeed> ThemeSeed::fromCompactCode(std::string_view text) {
    auto bytes = payload(text, compactPrefix);
    if (!bytes || bytes->size() < compactMinimumBytes)
        return std::nullopt;
    const auto& b = *bytes;
    std::uint8_t flags = b[0];
    ThemeSeed seed;
    // Bits 1 and 4 go into no field; they only say which colours follow.
    seed.translucent = flags & 2;
    seed.selectionFilled = flags & 8;
    seed.selectionGlow = flags & 16;
    seed.borderWidth = widthFromByte(b[1]);
    seed.background = colorAt(b, 2);
    seed.accent = colorAt(b, 5);
    std::size_t p = 8;
    // A set flag without enough bytes leaves the colour absent, and fromSeed then derives it.
    // Without a marker, the gradient end is read from offset 8.
    if ((flags & 1) && b.size() >= 11) {
        seed.marker = colorAt(b, 8);
        p = 11;
    }
    if ((flags & 4) && b.size() >= p + 3)
        seed.accentEnd = colorAt(b, p);
    return seed;
}

std::string Theme::fullCode() const {
    // Full codes use different flag bits from compact codes: 1 translucent, 2 filled, 4 glow.
    std::uint8_t flags = 0;
    if (translucent)
        flags |= 1;
    if (selectionFilled)
        flags |= 2;
    if (selectionGlow)
        flags |= 4;
    std::vector<std::uint8_t> bytes{flags, widthByte(borderWidth)};
    // Each colour's offset in fromFullCode is 2 + 3 × its place in this list, so both lists must
    // change together. The gradient end is last, and fromFullCode accepts codes that stop before
    // it.
    for (const Color* c : {&background, &backgroundSecondary, &accent, &accentText, &text, &textSecondary,
                           &border, &marker, &accentEnd})
        appendColor(bytes, *c);
    return std::string(fullPrefix) + ThemeSeed::base64url(bytes);
}

std::optional<Theme> Theme::fromFullCode(std::string_view text) {
    auto bytes = payload(text, fullPrefix);
    // Bytes past the 29th are ignored.
    if (!bytes || bytes->size() < fullMinimumBytes)
        return std::nullopt;
    const auto& b = *bytes;
    Theme t;
    t.translucent = b[0] & 1;
    t.selectionFilled = b[0] & 2;
    t.selectionGlow = b[0] & 4;
    t.borderWidth = widthFromByte(b[1]);
    t.background = colorAt(b, 2);
    t.backgroundSecondary = colorAt(b, 5);
    t.accent = colorAt(b, 8);
    t.accentText = colorAt(b, 11);
    t.text = colorAt(b, 14);
    t.textSecondary = colorAt(b, 17);
    t.border = colorAt(b, 20);
    t.marker = colorAt(b, 23);
    // For a code of 26 to 28 bytes, the gradient end is derived from the accent.
    t.accentEnd = b.size() >= fullBytes ? colorAt(b, 26) : defaultAccentEnd(t.accent);
    return t;
}

std::optional<Theme> Theme::fromLegacyShareCode(std::string_view text) {
    auto parts = legacyParts(text);
    std::vector<Color> colors;
    // Parts that are not hex colours are skipped, not rejected, so the fourth readable colour
    // becomes accent text however many unreadable parts come before it.
    for (auto part : parts)
        if (auto c = Color::fromHex(part))
            colors.push_back(*c);
    if (colors.size() < 4)
        return std::nullopt;

    // Missing text, secondary text, border and marker colours come from the midnight built-in
    // theme.
    const Theme& fallback = midnight();
    auto at = [&](std::size_t i, const Color& missing) { return i < colors.size() ? colors[i] : missing; };
    Theme t;
    t.background = colors[0];
    t.backgroundSecondary = colors[1];
    t.accent = colors[2];
    t.accentText = colors[3];
    t.text = at(4, fallback.text);
    t.textSecondary = at(5, fallback.textSecondary);
    t.border = at(6, fallback.border);
    t.marker = at(7, fallback.marker);
    // Legacy codes carry no gradient end, so it is always derived.
    t.accentEnd = defaultAccentEnd(t.accent);

    // Only the last part can be the width. A width that is not a finite number (nan, inf)
    // cannot be drawn or encoded, so it falls back like any other unreadable width.
    t.borderWidth = 1;
    // parts is not empty here, since at least four colours were read from it.
    std::string_view last = parts.back();
    if (!Color::fromHex(last)) {
        auto width = parseNumber(last);
        // A readable width is clamped: "5" gives 3 and "-1" gives 0.
        if (width && std::isfinite(*width))
            t.borderWidth = std::clamp(*width, 0.0, 3.0);
    }
    // Legacy codes carry no flags, so these take the seed defaults.
    t.translucent = false;
    t.selectionFilled = false;
    t.selectionGlow = true;
    return t;
}

std::optional<Theme> Theme::fromPasteCode(std::string_view text) {
    // The prefixes differ, so at most one of the two coded forms can read; the colour list is the
    // last resort.
    if (auto t = fromFullCode(text))
        return t;
    if (auto seed = ThemeSeed::fromCompactCode(text))
        return fromSeed(*seed);
    return fromLegacyShareCode(text);
}

std::string Theme::shareCode() const {
    ThemeSeed s = seed();
    // Equality is exact. A marker or gradient end that seed() dropped because it differs only
    // below 8 bits makes the rebuild unequal, so such a theme, like one with a hand-changed
    // derived colour, gets the full code.
    if (*this == fromSeed(s))
        return s.compactCode();
    return fullCode();
}

} // namespace ovrik
