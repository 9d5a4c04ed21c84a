/*
 * Exercises the text helpers: grapheme counting and boundaries, case mapping, canonical
 * equivalence, locale-aware caseless ordering, UTF-8 repair, UTF-16 offsets and trimming.
 */
#include "core/text/Text.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(Text, GraphemeClusters) {
    struct Case {
        std::string in;
        size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"e\xCC\x81", 1},                                    // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1}, // woman technologist (ZWJ)
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},             // flag
        {"a\r\nb", 3},
        {"\xFF"
         "a",
         2}, // invalid byte is one character
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::graphemeCount(c.in), c.count) << c.in;
    // Boundaries are byte offsets into the UTF-8 string, from 0 to its length: x takes byte 0, the
    // decomposed accented e spans bytes 1 to 4, and y ends at 5.
    auto b = text::graphemeBoundaries("xe\xCC\x81y");
    EXPECT_EQ(b, (std::vector<size_t>{0, 1, 4, 5}));
}

TEST(Text, CaseMappingAndEquivalence) {
    EXPECT_EQ(text::lowercased("ÄBC"), "äbc");
    EXPECT_EQ(text::lowercased("ΣΑΣ"), "σας"); // whole-word rule gives a final sigma
    EXPECT_EQ(text::lowercased("Σ"), "σ");
    EXPECT_TRUE(text::canonicallyEqual("\xC3\xA9", "e\xCC\x81"));
    EXPECT_FALSE(text::canonicallyEqual("e", "\xC3\xA9"));
    EXPECT_EQ(text::localizedCaseInsensitiveCompare("apple", "Banana"), -1);
    EXPECT_EQ(text::localizedCaseInsensitiveCompare("ABC", "abc"), 0);
    EXPECT_EQ(text::sanitizeUtf8("a\xC3"), "a\xEF\xBF\xBD");
    // Byte offset 5 lies after a one-byte letter and one four-byte character, which needs a
    // surrogate pair in UTF-16, so the offset becomes 1 + 2 = 3.
    EXPECT_EQ(text::utf16Offset("a\xF0\x9F\x98\x80"
                                "b",
                                5),
              3u);
    EXPECT_EQ(text::trimmed("  x y \n"), "x y");
}
