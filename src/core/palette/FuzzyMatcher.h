#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ovrik {

// One prepared text: its characters (grapheme clusters), each lower-cased on its own and
// composed, with the word-start and camel-case bonus of every position worked out once. A view
// into the arrays of the FuzzyTexts that holds it.
struct FuzzyTextView {
    // A character whose lowered, composed form is one code point is keyed by that code point;
    // any other is tagged and indexes `clusters`.
    static constexpr uint32_t kCluster = 0x80000000u;

    // Each character's key as a byte, 0x80 standing for every key outside ASCII, so that memchr
    // finds ASCII query characters.
    const char* keys = nullptr;
    // Each character's bonus: 20 at a word start, 15 at a camel-case hump, else 0.
    const uint8_t* bonus = nullptr;
    // The keys outside ASCII, one for each 0x80 key byte in order; absent when there is none.
    const uint32_t* wide = nullptr;
    const std::string* clusters = nullptr;
    int count = 0;
    uint64_t presence = 0; // one bit per key bucket: a quick "cannot match" test

    // The key of a character, looked up from the start (for short texts such as queries).
    uint32_t key(int i) const {
        const auto byte = static_cast<unsigned char>(keys[i]);
        if (byte != 0x80)
            return byte;
        int before = 0;
        for (int k = 0; k < i; ++k)
            before += static_cast<unsigned char>(keys[k]) == 0x80;
        return wide[before];
    }
};

// Many prepared texts in a few shared arrays, appended one after another: a window list of any
// size costs a handful of allocations, and a keystroke reads memory front to back. Every
// character takes two bytes; a character whose key lies outside ASCII adds four more.
class FuzzyTexts {
public:
    void reserve(size_t texts, size_t characters);
    // Prepares a text (UTF-8; invalid sequences read as U+FFFD) and appends it.
    void add(std::string_view text);
    // Forgets the texts but keeps the memory and what was learnt about characters.
    void clear();

    size_t size() const { return start_.size() - 1; }
    FuzzyTextView operator[](size_t i) const {
        FuzzyTextView v;
        const size_t begin = start_[i];
        v.keys = keys_.data() + begin;
        v.bonus = bonus_.data() + begin;
        v.count = static_cast<int>(start_[i + 1] - begin);
        v.presence = presence_[i];
        if (wideStart_[i] != kNoWide)
            v.wide = wide_.data() + wideStart_[i];
        v.clusters = clusters_.data();
        return v;
    }

private:
    struct CodePoint {
        uint32_t key = 0;
        bool known = false;
        bool upper = false, lower = false;
        bool alone = false; // always a character of its own, whatever its neighbours
    };
    static constexpr size_t kNoWide = SIZE_MAX;
    bool appendSimple(std::string_view text);
    void appendSegmented(std::string_view text);
    void finishText(size_t count);
    const CodePoint& codePoint(uint32_t c);
    uint32_t clusterKey(std::string lowered);

    std::vector<char> keys_;
    std::vector<uint8_t> bonus_;
    std::vector<size_t> start_ = {0}; // where each text's characters begin, and the end
    std::vector<uint64_t> presence_;
    std::vector<uint32_t> wide_;
    std::vector<size_t> wideStart_; // each text's first key in wide_, or kNoWide when it has none
    std::vector<std::string> clusters_;
    std::unordered_map<std::string, uint32_t> clusterIds_;
    // What is known of each code point met so far, in pages of 256 made on first use.
    std::vector<std::vector<CodePoint>> codePoints_;
    // The text being appended: its keys outside ASCII.
    std::vector<uint32_t> pending_;
    uint64_t pendingPresence_ = 0;
};

// A single prepared text (a query, or a title to highlight).
class FuzzyText {
public:
    FuzzyText() : FuzzyText(std::string_view()) {}
    explicit FuzzyText(std::string_view text) { texts_.add(text); }

    // Number of characters (grapheme clusters).
    int size() const { return view().count; }
    bool empty() const { return size() == 0; }
    FuzzyTextView view() const { return texts_[0]; }
    // Whether this text's characters begin with all of `prefix`'s, compared as the matcher
    // compares them.
    bool extends(const FuzzyText& prefix) const;

private:
    FuzzyTexts texts_;
};

// Scores a typed query against a text by one greedy left-to-right walk: consecutive matches and
// word starts earn more, skipped characters cost, and long texts lose a little.
struct FuzzyMatcher {
    // Absent when some query character is not found in order; 0 for the empty query.
    static std::optional<int> score(std::string_view query, std::string_view candidate);
    static std::optional<int> score(const FuzzyText& query, const FuzzyTextView& candidate);
    static std::optional<int> score(const FuzzyText& query, const FuzzyText& candidate) {
        return score(query, candidate.view());
    }
    // False when `candidate` (unprepared) certainly has no score for the query: some ASCII query
    // character is missing, in order and either case, from its bytes, or a query character
    // outside ASCII finds no byte outside ASCII (or CR) in its place. Lets a one-off ranking skip
    // preparing most texts that cannot match.
    static bool mayMatch(const FuzzyText& query, std::string_view candidate);
    // The ASCII keys that characters outside ASCII can also have (U+212A KELVIN SIGN lowers to
    // 'k'; U+1FEF and U+037E compose to '`' and ';'), which mayMatch therefore does not look for.
    static constexpr std::string_view kKeysAlsoOutsideAscii = "k`;";
    // Character positions the walk matched, increasing; empty for the empty query.
    static std::optional<std::vector<int>> matchedIndices(std::string_view query, std::string_view candidate);
    static std::optional<std::vector<int>> matchedIndices(const FuzzyText& query,
                                                          const FuzzyTextView& candidate);
    static std::optional<std::vector<int>> matchedIndices(const FuzzyText& query,
                                                          const FuzzyText& candidate) {
        return matchedIndices(query, candidate.view());
    }
};

} // namespace ovrik
