/*
 * Checks that firstCharacter returns the whole first grapheme cluster, and that the comparison
 * helpers treat a precomposed letter and its base-plus-combining-mark spelling as one character
 * while keeping distinct letters apart.
 */
#include "core/text/Characters.h"

#include <gtest/gtest.h>

using namespace ovrik::text;

TEST(Characters, FirstCharacterIsOneCluster) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"k", "k"},
        {"ab", "a"},
        {"\r\n", "\r\n"},
        {"e\u0301x", "e\u0301"},
        {"\U0001F44D\U0001F3FDz", "\U0001F44D\U0001F3FD"},
        {"\u00E9", "\u00E9"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(firstCharacter(in), out) << in;
}

TEST(Characters, CanonicalComparison) {
    EXPECT_TRUE(sameCharacter("\u00E9", "e\u0301"));
    EXPECT_TRUE(sameCharacter("a", "a"));
    EXPECT_FALSE(sameCharacter("a", "b"));
    // A bare base letter is not the accented character, even though the decomposed spelling begins
    // with it.
    EXPECT_FALSE(sameCharacter("e", "\u00E9"));
    EXPECT_EQ(compareCharacters("\u00E9", "e\u0301"), 0);
    EXPECT_LT(compareCharacters("a", "b"), 0);
    EXPECT_GT(compareCharacters("\u00E9", "z"), 0);
    EXPECT_EQ(canonicalForm("e\u0301"), "\u00E9");
}
