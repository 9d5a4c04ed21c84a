#include "core/palette/FuzzyMatcher.h"

#include "core/text/Text.h"

#include <algorithm>

namespace ovrik {

namespace {

bool isSeparator(std::string_view g) {
    return g.size() == 1 && (g[0] == ' ' || g[0] == '-' || g[0] == '_' || g[0] == '/' || g[0] == '.');
}

bool isAsciiWithoutCr(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r') return false;
    return true;
}

uint64_t presenceBit(uint32_t key) { return uint64_t{1} << (key & 63u); }

} // namespace

FuzzyText::FuzzyText(std::string_view text) {
    if (isAsciiWithoutCr(text))
        appendAscii(text);
    else
        appendUnicode(text);
}

// Every byte is a character of its own here, and only A to Z change case.
void FuzzyText::appendAscii(std::string_view text) {
    keys_.resize(text.size());
    bonus_.resize(text.size());
    bool prevSeparator = false, prevLower = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        uint32_t key = upper ? static_cast<uint32_t>(c - 'A' + 'a') : static_cast<uint32_t>(c);
        keys_[i] = key;
        presence_ |= presenceBit(key);
        bonus_[i] = (i == 0 || prevSeparator) ? 20 : (upper && prevLower) ? 15 : 0;
        prevSeparator = isSeparator(text.substr(i, 1));
        prevLower = lower;
    }
}

void FuzzyText::appendUnicode(std::string_view text) {
    auto bounds = text::graphemeBoundaries(text);
    size_t n = bounds.size() - 1;
    keys_.reserve(n);
    bonus_.reserve(n);
    bool prevSeparator = false, prevLower = false;
    for (size_t i = 0; i < n; ++i) {
        std::string_view g = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        bool upper = false, lower = false;
        uint32_t key = 0;
        if (g.size() == 1 && static_cast<unsigned char>(g[0]) < 0x80) {
            char c = g[0];
            upper = c >= 'A' && c <= 'Z';
            lower = c >= 'a' && c <= 'z';
            key = upper ? static_cast<uint32_t>(c - 'A' + 'a') : static_cast<uint32_t>(c);
        } else {
            // Compared in composed form, so that canonically equivalent spellings are one key.
            std::string self = text::nfc(g);
            std::string lowered = text::nfc(text::lowercased(self));
            std::string raised = text::nfc(text::uppercased(self));
            upper = lowered != self && raised == self;
            lower = raised != self && lowered == self;
            auto cps = text::toUtf32(lowered);
            if (cps.size() == 1) {
                key = static_cast<uint32_t>(cps[0]);
            } else {
                auto found = std::find(clusters_.begin(), clusters_.end(), lowered);
                key = kCluster | static_cast<uint32_t>(found - clusters_.begin());
                if (found == clusters_.end()) clusters_.push_back(std::move(lowered));
            }
        }
        keys_.push_back(key);
        presence_ |= (key & kCluster) ? presenceBit(63) : presenceBit(key);
        bonus_.push_back((i == 0 || prevSeparator) ? 20 : (upper && prevLower) ? 15 : 0);
        prevSeparator = isSeparator(g);
        prevLower = lower;
    }
}

bool FuzzyText::sameCharacter(int i, const FuzzyText& other, int j) const {
    uint32_t a = keys_[static_cast<size_t>(i)], b = other.keys_[static_cast<size_t>(j)];
    if (((a | b) & kCluster) == 0) return a == b;
    if ((a & b & kCluster) == 0) return false;
    return clusters_[a & ~kCluster] == other.clusters_[b & ~kCluster];
}

namespace {

// The greedy walk: each query character takes the first candidate position after the previous
// match where it fits. Calls onMatch(position, previousMatch) and answers whether every query
// character was found.
template <class OnMatch>
bool walk(const FuzzyText& q, const FuzzyText& c, const std::vector<uint32_t>& qKeys,
          const std::vector<uint32_t>& cKeys, bool queryHasClusters, OnMatch&& onMatch,
          auto&& sameAt) {
    int m = q.size(), n = c.size();
    int last = -1, i = 0;
    for (int k = 0; k < m; ++k) {
        if (!queryHasClusters) {
            // Plain keys: a cluster key of the candidate can never equal one, so this is exact.
            const uint32_t* begin = cKeys.data();
            const uint32_t* hit = std::find(begin + i, begin + n, qKeys[static_cast<size_t>(k)]);
            if (hit == begin + n) return false;
            i = static_cast<int>(hit - begin);
        } else {
            while (i < n && !sameAt(i, k)) ++i;
            if (i == n) return false;
        }
        onMatch(i, last);
        last = i++;
    }
    return true;
}

} // namespace

std::optional<int> FuzzyMatcher::score(const FuzzyText& q, const FuzzyText& c) {
    if (q.empty()) return 0;
    if ((q.presence_ & ~c.presence_) != 0) return std::nullopt;
    int total = 0;
    const auto& bonus = c.bonus_;
    auto onMatch = [&](int i, int last) {
        int worth = (i - 1 == last) ? 25 : 10;
        worth += bonus[static_cast<size_t>(i)];
        if (last >= 0) worth -= std::min(i - 1 - last, 10);
        total += worth;
    };
    auto sameAt = [&](int i, int k) { return c.sameCharacter(i, q, k); };
    if (!walk(q, c, q.keys_, c.keys_, !q.clusters_.empty(), onMatch, sameAt)) return std::nullopt;
    return total - c.size() / 20;
}

std::optional<std::vector<int>> FuzzyMatcher::matchedIndices(const FuzzyText& q, const FuzzyText& c) {
    std::vector<int> out;
    if (q.empty()) return out;
    if ((q.presence_ & ~c.presence_) != 0) return std::nullopt;
    out.reserve(static_cast<size_t>(q.size()));
    auto onMatch = [&](int i, int) { out.push_back(i); };
    auto sameAt = [&](int i, int k) { return c.sameCharacter(i, q, k); };
    if (!walk(q, c, q.keys_, c.keys_, !q.clusters_.empty(), onMatch, sameAt)) return std::nullopt;
    return out;
}

std::optional<int> FuzzyMatcher::score(std::string_view query, std::string_view candidate) {
    if (query.empty()) return 0;
    return score(FuzzyText(query), FuzzyText(candidate));
}

std::optional<std::vector<int>> FuzzyMatcher::matchedIndices(std::string_view query, std::string_view candidate) {
    if (query.empty()) return std::vector<int>{};
    return matchedIndices(FuzzyText(query), FuzzyText(candidate));
}

} // namespace ovrik
