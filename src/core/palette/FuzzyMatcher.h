#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// A text split into user-perceived characters, each lower-cased on its own and composed, with
// the word-start and camel-case bonus of every position worked out once. The palette prepares
// each window's title and application name when a scan arrives, so a keystroke only walks
// integers.
class FuzzyText {
public:
    FuzzyText() = default;
    explicit FuzzyText(std::string_view text);

    // Number of characters (grapheme clusters).
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    friend struct FuzzyMatcher;
    // A character whose lowered, composed form is one code point is keyed by that code point;
    // any other is tagged and indexes `clusters_`.
    static constexpr uint32_t kCluster = 0x80000000u;

    void appendAscii(std::string_view text);
    void appendUnicode(std::string_view text);
    void finish(std::vector<uint32_t>&& keys, std::vector<uint8_t>&& bonus);
    const char* keyBytes() const { return data_.data(); }
    const uint8_t* bonus() const { return reinterpret_cast<const uint8_t*>(data_.data()) + count_; }
    uint32_t key(int i) const {
        return wide_.empty() ? static_cast<unsigned char>(data_[static_cast<size_t>(i)])
                             : wide_[static_cast<size_t>(i)];
    }
    bool sameCharacter(int i, const FuzzyText& query, int k) const;

    int count_ = 0;
    // One block per text, read front to back by a keystroke: each character's key as a byte
    // (0x80 standing for every key outside ASCII, so that memchr finds ASCII query characters),
    // then each character's bonus: 20 at a word start, 15 at a camel-case hump, else 0.
    std::string data_;
    // Every key, kept only when some key lies outside ASCII.
    std::vector<uint32_t> wide_;
    std::vector<std::string> clusters_;
    uint64_t presence_ = 0; // one bit per key bucket: a quick "cannot match" test
};

// Scores a typed query against a text by one greedy left-to-right walk: consecutive matches and
// word starts earn more, skipped characters cost, and long texts lose a little.
struct FuzzyMatcher {
    // Absent when some query character is not found in order; 0 for the empty query.
    static std::optional<int> score(std::string_view query, std::string_view candidate);
    static std::optional<int> score(const FuzzyText& query, const FuzzyText& candidate);
    // Character positions the walk matched, increasing; empty for the empty query.
    static std::optional<std::vector<int>> matchedIndices(std::string_view query, std::string_view candidate);
    static std::optional<std::vector<int>> matchedIndices(const FuzzyText& query, const FuzzyText& candidate);

private:
    template <class OnMatch>
    static bool walk(const FuzzyText& query, const FuzzyText& candidate, OnMatch&& onMatch);
};

} // namespace ovrik
