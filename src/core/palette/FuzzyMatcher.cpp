#include "core/palette/FuzzyMatcher.h"

#include "core/text/Text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unordered_map>

namespace ovrik {

namespace {

bool isSeparator(std::string_view g) {
    return g.size() == 1 && (g[0] == ' ' || g[0] == '-' || g[0] == '_' || g[0] == '/' || g[0] == '.');
}

bool isAsciiWithoutCr(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r')
            return false;
    return true;
}

uint64_t presenceBit(uint32_t key) {
    return uint64_t{1} << (key & 63u);
}

uint8_t bonusAt(size_t i, bool prevSeparator, bool upper, bool prevLower) {
    return (i == 0 || prevSeparator) ? 20 : (upper && prevLower) ? 15 : 0;
}

// What the matcher needs of one non-ASCII character. Worked out with several ICU calls, so
// remembered: window titles repeat the same few characters.
struct CharacterInfo {
    std::string lowered; // lower-cased on its own, composed
    uint32_t single = 0; // that form's code point when it is only one, else 0
    bool upper = false, lower = false;
};

CharacterInfo describe(std::string_view g) {
    std::string self = text::nfc(g);
    CharacterInfo info;
    info.lowered = text::nfc(text::lowercased(self));
    std::string raised = text::nfc(text::uppercased(self));
    info.upper = info.lowered != self && raised == self;
    info.lower = raised != self && info.lowered == self;
    auto cps = text::toUtf32(info.lowered);
    if (cps.size() == 1)
        info.single = static_cast<uint32_t>(cps[0]);
    return info;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

CharacterInfo cachedDescription(std::string_view g) {
    static std::mutex mutex;
    static std::unordered_map<std::string, CharacterInfo, TextHash, std::equal_to<>> cache;
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(g);
        if (it != cache.end())
            return it->second;
    }
    CharacterInfo info = describe(g);
    std::lock_guard lock(mutex);
    if (cache.size() > 8192)
        cache.clear(); // bounded: titles can hold anything
    cache.emplace(std::string(g), info);
    return info;
}

// Byte offsets of the text's characters, plus its length. When no code point of the text can
// join a neighbour under the segmentation rules (grapheme-break class Other, Control or LF, and
// no CR), every code point is a character of its own and the segmenter is not needed; otherwise
// it decides.
std::vector<size_t> characterBoundaries(std::string_view text) {
    if (!text::isValidUtf8(text))
        return text::graphemeBoundaries(text);
    std::vector<size_t> out;
    out.reserve(text.size() + 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        out.push_back(i);
        UChar32 c;
        U8_NEXT_UNSAFE(bytes, i, c);
        if (c == '\r')
            return text::graphemeBoundaries(text);
        if (c >= 0x80) {
            int kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
            if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_LF)
                return text::graphemeBoundaries(text);
        }
    }
    out.push_back(text.size());
    return out;
}

} // namespace

FuzzyText::FuzzyText(std::string_view text) {
    if (isAsciiWithoutCr(text))
        appendAscii(text);
    else
        appendUnicode(text);
}

// Every byte is a character of its own here, and only A to Z change case.
void FuzzyText::appendAscii(std::string_view text) {
    count_ = static_cast<int>(text.size());
    data_.resize(text.size() * 2);
    bool prevSeparator = false, prevLower = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool upper = c >= 'A' && c <= 'Z';
        char key = upper ? static_cast<char>(c - 'A' + 'a') : c;
        data_[i] = key;
        data_[text.size() + i] = static_cast<char>(bonusAt(i, prevSeparator, upper, prevLower));
        presence_ |= presenceBit(static_cast<unsigned char>(key));
        prevSeparator = isSeparator(text.substr(i, 1));
        prevLower = c >= 'a' && c <= 'z';
    }
}

void FuzzyText::appendUnicode(std::string_view text) {
    auto bounds = characterBoundaries(text);
    size_t n = bounds.size() - 1;
    std::vector<uint32_t> keys;
    std::vector<uint8_t> bonus;
    keys.reserve(n);
    bonus.reserve(n);
    bool prevSeparator = false, prevLower = false, wide = false;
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
            CharacterInfo info = cachedDescription(g);
            upper = info.upper;
            lower = info.lower;
            if (info.single != 0) {
                key = info.single;
            } else {
                auto found = std::find(clusters_.begin(), clusters_.end(), info.lowered);
                key = kCluster | static_cast<uint32_t>(found - clusters_.begin());
                if (found == clusters_.end())
                    clusters_.push_back(std::move(info.lowered));
            }
            wide = wide || key >= 0x80;
        }
        keys.push_back(key);
        bonus.push_back(bonusAt(i, prevSeparator, upper, prevLower));
        prevSeparator = isSeparator(g);
        prevLower = lower;
    }
    count_ = static_cast<int>(n);
    data_.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        data_[i] = static_cast<char>(keys[i] < 0x80 ? keys[i] : 0x80);
        data_[n + i] = static_cast<char>(bonus[i]);
        presence_ |= (keys[i] & kCluster) ? presenceBit(63) : presenceBit(keys[i]);
    }
    if (wide)
        wide_ = std::move(keys);
}

bool FuzzyText::sameCharacter(int i, const FuzzyText& query, int k) const {
    uint32_t a = key(i), b = query.key(k);
    if (((a | b) & kCluster) == 0)
        return a == b;
    if ((a & b & kCluster) == 0)
        return false;
    return clusters_[a & ~kCluster] == query.clusters_[b & ~kCluster];
}

// The greedy walk: each query character takes the first candidate position after the previous
// match where it fits. Calls onMatch(position, previousMatch) and answers whether every query
// character was found.
template <class OnMatch> bool FuzzyMatcher::walk(const FuzzyText& q, const FuzzyText& c, OnMatch&& onMatch) {
    if ((q.presence_ & ~c.presence_) != 0)
        return false;
    const int m = q.size(), n = c.size();
    const char* bytes = c.keyBytes();
    int last = -1, i = 0;
    for (int k = 0; k < m; ++k) {
        uint32_t want = q.key(k);
        if (want < 0x80) {
            const void* hit =
                i < n ? std::memchr(bytes + i, static_cast<int>(want), static_cast<size_t>(n - i)) : nullptr;
            if (!hit)
                return false;
            i = static_cast<int>(static_cast<const char*>(hit) - bytes);
        } else {
            // Only a text with keys outside ASCII can hold this character.
            if (c.wide_.empty())
                return false;
            while (i < n && !c.sameCharacter(i, q, k))
                ++i;
            if (i == n)
                return false;
        }
        onMatch(i, last);
        last = i++;
    }
    return true;
}

std::optional<int> FuzzyMatcher::score(const FuzzyText& q, const FuzzyText& c) {
    if (q.empty())
        return 0;
    int total = 0;
    const uint8_t* bonus = c.bonus();
    bool all = walk(q, c, [&](int i, int last) {
        int worth = (i - 1 == last) ? 25 : 10;
        worth += bonus[i];
        if (last >= 0)
            worth -= std::min(i - 1 - last, 10);
        total += worth;
    });
    if (!all)
        return std::nullopt;
    return total - c.size() / 20;
}

std::optional<std::vector<int>> FuzzyMatcher::matchedIndices(const FuzzyText& q, const FuzzyText& c) {
    std::vector<int> out;
    if (q.empty())
        return out;
    out.reserve(static_cast<size_t>(q.size()));
    if (!walk(q, c, [&](int i, int) { out.push_back(i); }))
        return std::nullopt;
    return out;
}

std::optional<int> FuzzyMatcher::score(std::string_view query, std::string_view candidate) {
    if (query.empty())
        return 0;
    return score(FuzzyText(query), FuzzyText(candidate));
}

std::optional<std::vector<int>> FuzzyMatcher::matchedIndices(std::string_view query,
                                                             std::string_view candidate) {
    if (query.empty())
        return std::vector<int>{};
    return matchedIndices(FuzzyText(query), FuzzyText(candidate));
}

} // namespace ovrik
