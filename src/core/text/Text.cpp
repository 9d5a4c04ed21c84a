/*
 * Implements the shared UTF-8 text rules. A hand-written decoder and encoder back validation,
 * repair, UTF-32 conversion and UTF-16 offsets, while ICU does grapheme breaking, case mapping,
 * normalisation and collation. Invalid input is repaired to U+FFFD before ICU's break iterator
 * sees it, and the resulting offsets are mapped back onto the caller's bytes. Pure-ASCII text
 * skips ICU in graphemeBoundaries and lowercased.
 */
#include "core/text/Text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace ovrik::text {

namespace {

icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Decodes one code point; returns its length, or 0 with cp = U+FFFD for an invalid sequence
// (consuming one byte).
size_t decode(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = 0;
    char32_t min = 0;
    // The lead byte fixes the length and its payload bits. `min` is the smallest code point that
    // length may carry, so an overlong form, such as a two-byte encoding of an ASCII value, is
    // refused below.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        cp = 0xFFFD;
        return 0;
    }
    // A sequence cut short by the end of the string is invalid, and this is checked before any
    // continuation byte is read.
    if (i + len > s.size()) {
        cp = 0xFFFD;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 0;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Surrogates and values past U+10FFFF are refused along with overlong forms.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
        return 0;
    }
    return len;
}

// Writes the shortest UTF-8 form. cp must already be a Unicode scalar value, which decode's output
// and fromUtf32's filter ensure.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = decode(s, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view s) {
    // Valid input is copied unchanged. Otherwise the loop steps one byte past each invalid
    // sequence, so every bad byte becomes its own three-byte U+FFFD.
    if (isValidUtf8(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = decode(s, i, cp);
        encode(cp, out);
        i += n ? n : 1;
    }
    return out;
}

std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = decode(s, i, cp);
        out += cp;
        i += n ? n : 1;
    }
    return out;
}

std::string fromUtf32(std::u32string_view s) {
    std::string out;
    // Values that are not Unicode scalars are written as U+FFFD rather than as malformed bytes.
    for (char32_t cp : s)
        encode(cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp, out);
    return out;
}

std::vector<size_t> graphemeBoundaries(std::string_view input) {
    std::string clean;
    std::string_view s = input;
    // ICU works on the repaired copy. `clean` stays empty for valid input, and that later decides
    // whether offsets need mapping back.
    if (!isValidUtf8(s)) {
        clean = sanitizeUtf8(s);
        s = clean;
    }
    std::vector<size_t> out;
    if (s.empty()) {
        // Empty text has the single boundary 0, so graphemes yields nothing and graphemeCount
        // yields 0.
        out.push_back(0);
        return out;
    }
    bool ascii = true;
    // Without non-ASCII bytes or CR, every byte is a cluster of its own. CR is excluded because CR
    // LF forms one cluster.
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r') {
            ascii = false;
            break;
        }
    if (ascii) {
        out.reserve(s.size() + 1);
        for (size_t i = 0; i <= s.size(); ++i)
            out.push_back(i);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    // Each thread creates one iterator on first use and reuses it, so no two threads ever share an
    // iterator.
    thread_local std::unique_ptr<icu::BreakIterator> iter;
    if (!iter) {
        UErrorCode st = U_ZERO_ERROR;
        iter.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
    }
    iter->setText(ut, status);
    for (int32_t p = iter->first(); p != icu::BreakIterator::DONE; p = iter->next())
        out.push_back(static_cast<size_t>(p));
    iter->setText(icu::UnicodeString());
    utext_close(ut);
    if (!clean.empty()) {
        // Offsets refer to the cleaned text; map them back to the input's bytes.
        std::vector<size_t> map; // clean offset -> input offset at code point starts
        // Example: input a, FF, b is cleaned to a, EF BF BD, b. Then cleanStarts is 0, 1, 4 and
        // map is 0, 1, 2, so boundary 4 maps to 2 and boundary 5, the clean end, maps to 3.
        std::vector<size_t> cleanStarts;
        size_t ci = 0;
        for (size_t i = 0; i < input.size();) {
            char32_t cp;
            size_t n = decode(input, i, cp);
            std::string tmp;
            encode(cp, tmp);
            cleanStarts.push_back(ci);
            map.push_back(i);
            ci += tmp.size();
            i += n ? n : 1;
        }
        for (auto& o : out) {
            // Cluster boundaries fall on code point starts, so lower_bound lands on an exact
            // entry. The clean end maps to the input's end.
            if (o >= clean.size()) {
                o = input.size();
                continue;
            }
            auto it = std::lower_bound(cleanStarts.begin(), cleanStarts.end(), o);
            o = map[static_cast<size_t>(it - cleanStarts.begin())];
        }
    }
    return out;
}

std::vector<std::string> graphemes(std::string_view s) {
    // Slices the caller's own bytes, which is why boundaries found in repaired text are mapped
    // back to input offsets.
    auto b = graphemeBoundaries(s);
    std::vector<std::string> out;
    if (b.size() < 2)
        return out;
    out.reserve(b.size() - 1);
    for (size_t i = 0; i + 1 < b.size(); ++i)
        out.emplace_back(s.substr(b[i], b[i + 1] - b[i]));
    return out;
}

size_t graphemeCount(std::string_view s) {
    return graphemeBoundaries(s).size() - 1;
}

std::string lowercased(std::string_view s) {
    // In ASCII only A to Z change. Other text goes through ICU's root-locale case mapping, which
    // applies no language-specific rules.
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out(s);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    auto u = toUnicode(s);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string uppercased(std::string_view s) {
    auto u = toUnicode(s);
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string nfc(std::string_view s) {
    UErrorCode st = U_ZERO_ERROR;
    // If ICU cannot supply or apply the normaliser, the input comes back repaired but not
    // normalised. nfd does the same.
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(st);
    if (U_FAILURE(st))
        return sanitizeUtf8(s);
    auto out = n->normalize(toUnicode(s), st);
    return U_FAILURE(st) ? sanitizeUtf8(s) : toUtf8(out);
}

std::string nfd(std::string_view s) {
    UErrorCode st = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(st);
    if (U_FAILURE(st))
        return sanitizeUtf8(s);
    auto out = n->normalize(toUnicode(s), st);
    return U_FAILURE(st) ? sanitizeUtf8(s) : toUtf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    return a == b || nfd(a) == nfd(b);
}

namespace {
// Guards the one process-wide collator, so concurrent callers never use it at the same time.
std::mutex collatorMutex;
icu::Collator* caseInsensitiveCollator() {
    static icu::Collator* c = [] {
        UErrorCode st = U_ZERO_ERROR;
        // The C/POSIX locale collates by code point (all capitals first); users expect the
        // language-neutral order there.
        icu::Locale loc = icu::Locale::getDefault();
        if (std::string(loc.getVariant()) == "POSIX")
            loc = icu::Locale::getRoot();
        icu::Collator* col = icu::Collator::createInstance(loc, st);
        // A failed default-locale collator falls back to the root locale. If that fails too, null
        // is cached for good, and compare then orders the lowercased bytes.
        if (U_FAILURE(st) || !col) {
            st = U_ZERO_ERROR;
            col = icu::Collator::createInstance(icu::Locale::getRoot(), st);
        }
        if (col)
            col->setStrength(icu::Collator::SECONDARY);
        return col;
    }();
    return c;
}
} // namespace

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    std::lock_guard lock(collatorMutex);
    icu::Collator* c = caseInsensitiveCollator();
    if (!c) {
        auto la = lowercased(a), lb = lowercased(b);
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    UErrorCode st = U_ZERO_ERROR;
    auto r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), st);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle) {
    // An empty needle is found in every haystack. Otherwise both sides are composed and then
    // lowercased, and the match is a plain byte search.
    if (needle.empty())
        return true;
    return lowercased(nfc(haystack)).find(lowercased(nfc(needle))) != std::string::npos;
}

size_t utf16Offset(std::string_view s, size_t byteOffset) {
    size_t units = 0;
    // Counts each code point that starts before byteOffset: one unit each, or two for a
    // supplementary one. Example: "a" followed by a four-byte character, at byte 5, gives 3.
    for (size_t i = 0; i < s.size() && i < byteOffset;) {
        char32_t cp;
        size_t n = decode(s, i, cp);
        units += cp >= 0x10000 ? 2 : 1;
        i += n ? n : 1;
    }
    return units;
}

std::string trimmed(std::string_view s) {
    // Trims whole code points by ICU's White_Space property. Invalid bytes read as U+FFFD, which
    // is not white space, so they are kept and written back as U+FFFD.
    auto cps = toUtf32(s);
    size_t b = 0, e = cps.size();
    while (b < e && u_isUWhiteSpace(static_cast<UChar32>(cps[b])))
        ++b;
    while (e > b && u_isUWhiteSpace(static_cast<UChar32>(cps[e - 1])))
        --e;
    return fromUtf32(std::u32string_view(cps).substr(b, e - b));
}

} // namespace ovrik::text
