/*
 * Tests decodeText, which turns the bytes of a text property into UTF-8 according to the
 * property's encoding and writes U+FFFD where bytes cannot be read. The first table covers each
 * encoding. The second covers a read that stopped at a size limit, where the last argument says
 * whether more bytes remain on the server.
 */
#include "platform/x11/TextProperty.h"

#include <gtest/gtest.h>

using namespace ovrik::x11;
using namespace std::string_literals;

// Compound text as Xlib writes it for xterm's titles (Xutf8TextListToTextProperty in a UTF-8
// locale), and the other types clients write titles in.
TEST(TextProperty, DecodesEachTypeClientsWrite) {
    // The name only labels a failure through SCOPED_TRACE; bytes is the raw property value and
    // text is the UTF-8 expected back.
    struct Case {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
        std::string text;
    };
    // Invalid UTF-8 becomes U+FFFD replacement characters rather than an error. In compound text,
    // escape sequences switch the character set partway through the string and add no characters
    // of their own.
    const std::vector<Case> cases{
        {"STRING is Latin-1", TextEncoding::latin1, "caf\xe9 \xa9", "café ©"},
        {"STRING bytes that would be UTF-8 stay Latin-1", TextEncoding::latin1, "\xc3\xa9", "Ã©"},
        {"UTF8_STRING", TextEncoding::utf8, "Ωmega — 日本", "Ωmega — 日本"},
        {"UTF8_STRING with a stray byte", TextEncoding::utf8,
         "a\xff"
         "b\xe2\x80z",
         "a\uFFFDb\uFFFDz"},
        {"UTF8_STRING: surrogates and overlong forms are not characters", TextEncoding::utf8,
         "\xed\xa0\x80|\xc0\xaf", "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD"},
        {"another type is read as UTF-8", TextEncoding::other, "λ", "λ"},
        {"compound text: plain ASCII and Latin-1 in GR", TextEncoding::compoundText, "caf\xe9", "café"},
        {"compound text: Greek in GR, then Latin-1 again", TextEncoding::compoundText,
         "\x1b-F\xd9mega: \xb6\xeb\xf6\xe1\x1b-A \xe9", "Ωmega: Άλφα é"},
        {"compound text: a UTF-8 segment", TextEncoding::compoundText,
         "journal \x1b%G\xe2\x80\x94\x1b%@ less", "journal — less"},
        {"compound text: JIS X 0208 in GL, ASCII again", TextEncoding::compoundText,
         "\x1b$(BF|K\\8l\x1b(B \x1b$(B%F%9%H", "日本語 テスト"},
        {"compound text: KS C 5601", TextEncoding::compoundText, "\x1b$(CGQ19>n", "한국어"},
        {"compound text: GB 2312 in GR", TextEncoding::compoundText, "\x1b$)A\xd6\xd0\xce\xc4", "中文"},
        {"compound text: Latin-4", TextEncoding::compoundText, "\x1b-D\xc0", "Ā"},
        {"compound text: JIS X 0201 katakana and Roman", TextEncoding::compoundText, "\x1b(I\x31\x1b(J\\",
         "ｱ¥"},
        {"compound text: an extended segment names its set", TextEncoding::compoundText,
         "\x1b%/1\x80\x89koi8-r\x02\xf0\xd2", "Пр"},
        {"compound text: a direction change and controls carry no text", TextEncoding::compoundText,
         "a\x9b"
         "2]b\x9b]\x07\tc",
         "ab\tc"},
        {"compound text: a set we cannot read", TextEncoding::compoundText, "\x1b$(Zab\x1b(Bc", "\uFFFDc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // False means the property was read to its end, so an incomplete character at the end
        // counts as bad input, not as a cut.
        EXPECT_EQ(decodeText(c.encoding, c.bytes, false), c.text);
    }
}

// A title longer than the read limit ends wherever the limit falls, often inside a character.
// What was read ends at the last whole character; a cut that is the client's own still shows.
TEST(TextProperty, ACutAtTheReadLimitEndsAtACharacterBoundary) {
    struct Case {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
        std::string truncated; // read up to the limit, more on the server
        std::string whole;     // the property ends there
    };
    // When truncated, an incomplete tail is dropped silently; when whole, the same tail becomes
    // U+FFFD. An unfinished escape yields nothing either way, and Latin-1 has no partial
    // characters because every byte is a whole character.
    const std::vector<Case> cases{
        {"UTF-8, two of three bytes", TextEncoding::utf8, "ab\xe2\x80", "ab", "ab\uFFFD"},
        {"UTF-8, one of four bytes", TextEncoding::utf8, "ab\xf0", "ab", "ab\uFFFD"},
        {"UTF-8, whole characters", TextEncoding::utf8, "aλ", "aλ", "aλ"},
        {"UTF-8 of another type", TextEncoding::other, "a\xce", "a", "a\uFFFD"},
        {"compound text, half a JIS X 0208 character", TextEncoding::compoundText, "\x1b$(BF|K", "日",
         "日\uFFFD"},
        {"compound text, inside a UTF-8 segment", TextEncoding::compoundText, "a\x1b%G\xe2\x80", "a",
         "a\uFFFD"},
        {"compound text, inside an escape", TextEncoding::compoundText, "a\x1b$(", "a", "a"},
        {"Latin-1 has no partial characters", TextEncoding::latin1, "a\xe9", "aé", "aé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // True says more bytes remain on the server, so a partial character at the end is dropped
        // rather than replaced.
        EXPECT_EQ(decodeText(c.encoding, c.bytes, true), c.truncated);
        EXPECT_EQ(decodeText(c.encoding, c.bytes, false), c.whole);
    }
}
