#include "core/palette/FuzzyMatcher.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

using namespace ovrik;

namespace {

const std::string kAcute = "\xC3\xA9";                                            // é, precomposed
const std::string kAcuteSplit = "e\xCC\x81";                                      // e + combining acute
const std::string kCapAcute = "\xC3\x89";                                         // É
const std::string kTechnologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"; // ZWJ sequence
const std::string kOdos = "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3";                     // ΟΔΟΣ

} // namespace

TEST(FuzzyMatcher, Scores) {
    struct Case {
        std::string query, candidate;
        std::optional<int> score;
    };
    const Case cases[] = {
        {"abc", "abc", 95},
        {"ab", "a b", 74},
        {"fb", "FooBar", 68},
        {"fb", "fooBar", 68},
        {"fb", "foo_bar", 72},
        {"fb", "foobar", 53},
        {"az", "a" + std::string(15, 'x') + "z", 45},
        {"a", std::string(25, 'a'), 44},
        {"x", "abc", std::nullopt},
        {"a", "", std::nullopt},
        {"", "abc", 0},
        {"", "", 0},
        {"", std::string(45, 'a'), 0}, // no length penalty for the empty query
        {" ", "abc", std::nullopt},    // spaces are characters like any other
        {"SAF", "Safari", 95},
        {"saf", "Safari", 95},
        {"ba", "abc", std::nullopt}, // order matters
        {"sx", "s-x/y.z", 74},       // separators . / - _ and space all start words
        {"z", "s-x/y.z", 30},        // first match costs nothing however far, +20 after '.'
        // Characters are grapheme clusters, compared by canonical equivalence.
        {kAcute, kAcuteSplit, 45},
        {kAcuteSplit, "caf" + kAcute, 10},
        {"e", kAcute, std::nullopt},
        {"f" + kCapAcute, "foo" + kCapAcute + "tude", 68}, // hump on a non-ASCII capital
        {"a",
         "a" +
             [] {
                 std::string s;
                 for (int i = 0; i < 19; ++i)
                     s += "\xC3\xA9";
                 return s;
             }(),
         44},
        {kTechnologist, "x" + kTechnologist + "y", 10},
        {kOdos, kOdos, 120}, // a trailing capital sigma lowers to the same letter in both
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyMatcher::score(c.query, c.candidate), c.score)
            << "'" << c.query << "' in '" << c.candidate << "'";
}

TEST(FuzzyMatcher, MatchedIndicesCountCharacters) {
    struct Case {
        std::string query, candidate;
        std::optional<std::vector<int>> indices;
    };
    const Case cases[] = {
        {"", "abc", std::vector<int>{}},
        {"fb", "FooBar", std::vector<int>{0, 3}},
        {"ab", "aab", std::vector<int>{0, 2}}, // greedy: the first 'a' wins
        {"x", "abc", std::nullopt},
        {kAcute + "y", "x" + kAcuteSplit + "y", std::vector<int>{1, 2}},
        {"ey", "x" + kAcuteSplit + "y", std::nullopt},
        {"y", "x" + kTechnologist + "y", std::vector<int>{2}},
        {"b", "a\r\nb", std::vector<int>{2}},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "de \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         std::vector<int>{3}}, // flag
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyMatcher::matchedIndices(c.query, c.candidate), c.indices)
            << "'" << c.query << "' in '" << c.candidate << "'";
}

TEST(FuzzyMatcher, PreparedTextsGiveTheSameAnswers) {
    const std::string candidates[] = {"Inbox - Mail", "main.cpp — ovrik", kOdos + " " + kAcuteSplit, ""};
    const std::string queries[] = {"", "in", "m", "ovr", kAcute, "zz"};
    for (const auto& cand : candidates) {
        FuzzyText prepared(cand);
        for (const auto& q : queries) {
            FuzzyText pq(q);
            EXPECT_EQ(FuzzyMatcher::score(pq, prepared), FuzzyMatcher::score(q, cand)) << q << " / " << cand;
            EXPECT_EQ(FuzzyMatcher::matchedIndices(pq, prepared), FuzzyMatcher::matchedIndices(q, cand));
        }
    }
}

TEST(FuzzyMatcher, OnlyTheListedCharactersOutsideAsciiMatchAsAscii) {
    // Every assigned code point outside ASCII: the quick test on unprepared text relies on no
    // other one having an ASCII key.
    std::string found;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        const int8_t type = u_charType(c);
        if (type == U_UNASSIGNED || type == U_SURROGATE || type == U_PRIVATE_USE_CHAR)
            continue;
        char utf8[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(utf8), length, c);
        const FuzzyText text(std::string_view(utf8, static_cast<size_t>(length)));
        if (text.size() == 1 && text.view().key(0) < 0x80)
            found += static_cast<char>(text.view().key(0));
    }
    std::sort(found.begin(), found.end());
    std::string listed(FuzzyMatcher::kKeysAlsoOutsideAscii);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(found, listed);
}

TEST(FuzzyMatcher, QuickTestOnUnpreparedTextLooksForAsciiCharactersInOrderEitherCase) {
    struct Case {
        std::string query, candidate;
        bool may;
    };
    const Case cases[] = {
        {"abc", "xAyBzC", true},
        {"abc", "cba", false},
        {"ab", "a", false},
        {"", "", true},
        {"k", "\xE2\x84\xAA", true},                     // Kelvin sign: not looked for
        {kAcute + "z", "caf" + kAcuteSplit + "z", true}, // which character outside ASCII is left to scoring
        {"a" + kAcute, "a-b-c", false},                  // but some byte outside ASCII must follow
        {"a" + kAcute, "ab\r\n", true},                  // or a CR, whose pair with LF is one character
        {"q", "Quit", true},
        {"Q", "quit", true},
        {"x", "\xC3\x97", false}, // multiplication sign: no ASCII byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyMatcher::mayMatch(FuzzyText(c.query), c.candidate), c.may)
            << c.query << " / " << c.candidate;
}
