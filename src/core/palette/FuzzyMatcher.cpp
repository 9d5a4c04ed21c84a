#include "core/palette/FuzzyMatcher.h"

#include "core/text/Text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovrik {

namespace {

constexpr uint32_t kCluster = FuzzyTextView::kCluster;

bool isSeparatorByte(unsigned char c) {
    return c == ' ' || c == '-' || c == '_' || c == '/' || c == '.';
}

bool isSeparator(std::string_view g) {
    return g.size() == 1 && isSeparatorByte(static_cast<unsigned char>(g[0]));
}

uint64_t presenceBit(uint32_t key) {
    return (key & kCluster) ? uint64_t{1} << 63 : uint64_t{1} << (key & 63u);
}

uint8_t bonusAt(size_t i, bool prevSeparator, bool upper, bool prevLower) {
    return (i == 0 || prevSeparator) ? 20 : (upper && prevLower) ? 15 : 0;
}

// What the matcher needs of one non-ASCII character. Worked out with several ICU calls.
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

// Characters of several code points, remembered across texts: window titles repeat the same few.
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

} // namespace

void FuzzyTexts::reserve(size_t texts, size_t characters) {
    // Room for the last text's whole last block as well.
    keys_.reserve(characters + 16);
    bonus_.reserve(characters + 16);
    start_.reserve(texts + 1);
    presence_.reserve(texts);
    wideStart_.reserve(texts);
}

void FuzzyTexts::clear() {
    keys_.clear();
    bonus_.clear();
    start_.assign(1, 0);
    presence_.clear();
    wide_.clear();
    wideStart_.clear();
    if (clusters_.size() > 4096) { // bounded: texts can hold anything
        clusters_.clear();
        clusterIds_.clear();
        codePoints_.clear(); // some are keyed by the clusters just forgotten
    }
}

void FuzzyTexts::add(std::string_view text) {
    if (!appendSimple(text))
        appendSegmented(text);
}

void FuzzyTexts::finishText(size_t count) {
    const size_t begin = start_.back();
    keys_.resize(begin + count);
    bonus_.resize(begin + count);
    start_.push_back(begin + count);
    presence_.push_back(pendingPresence_);
    if (!pending_.empty()) {
        wideStart_.push_back(wide_.size());
        wide_.insert(wide_.end(), pending_.begin(), pending_.end());
    } else {
        wideStart_.push_back(kNoWide);
    }
}

const FuzzyTexts::CodePoint& FuzzyTexts::codePoint(uint32_t c) {
    const size_t page = c >> 8;
    if (page >= codePoints_.size())
        codePoints_.resize(page + 1);
    auto& entries = codePoints_[page];
    if (entries.empty())
        entries.resize(256);
    CodePoint& cp = entries[c & 0xFF];
    if (cp.known)
        return cp;
    char utf8[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(utf8), length, static_cast<UChar32>(c));
    CharacterInfo info = describe(std::string_view(utf8, static_cast<size_t>(length)));
    cp.upper = info.upper;
    cp.lower = info.lower;
    cp.key = info.single != 0 ? info.single : clusterKey(std::move(info.lowered));
    const int kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    cp.alone = kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_LF;
    cp.known = true;
    return cp;
}

uint32_t FuzzyTexts::clusterKey(std::string lowered) {
    auto [it, added] = clusterIds_.try_emplace(std::move(lowered), static_cast<uint32_t>(clusters_.size()));
    if (added)
        clusters_.push_back(it->first);
    return kCluster | it->second;
}

namespace {

// Each ASCII key's presence bit.
struct PresenceBits {
    uint64_t bit[128];
    constexpr PresenceBits() : bit() {
        for (int i = 0; i < 128; ++i)
            bit[i] = uint64_t{1} << (i & 63);
    }
};
constexpr PresenceBits kPresence;

#if defined(__SSE2__)
// Up to sixteen ASCII characters at once (none of them a carriage return): keys lowered,
// bonuses from the character before each. All sixteen are written, `count` of them count.
// `prevSeparator` and `prevLower` carry the state from one block to the next.
inline uint64_t asciiBlock(__m128i c, int count, char* keys, uint8_t* bonus, bool& prevSeparator,
                           bool& prevLower) {
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('Z' + 1)));
    const __m128i lower =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('z' + 1)));
    const __m128i sep = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8('-'))),
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('_')), _mm_cmpeq_epi8(c, _mm_set1_epi8('/'))),
            _mm_cmpeq_epi8(c, _mm_set1_epi8('.'))));
    const __m128i key = _mm_add_epi8(c, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    const __m128i beforeSep =
        _mm_or_si128(_mm_slli_si128(sep, 1), _mm_cvtsi32_si128(prevSeparator ? 0xFF : 0));
    const __m128i beforeLower =
        _mm_or_si128(_mm_slli_si128(lower, 1), _mm_cvtsi32_si128(prevLower ? 0xFF : 0));
    const __m128i hump = _mm_and_si128(_mm_and_si128(upper, beforeLower), _mm_set1_epi8(15));
    const __m128i b =
        _mm_or_si128(_mm_and_si128(beforeSep, _mm_set1_epi8(20)), _mm_andnot_si128(beforeSep, hump));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys), key);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bonus), b);
    const unsigned lastBit = 1u << (count - 1);
    prevSeparator = (static_cast<unsigned>(_mm_movemask_epi8(sep)) & lastBit) != 0;
    prevLower = (static_cast<unsigned>(_mm_movemask_epi8(lower)) & lastBit) != 0;
    uint64_t p0 = 0, p1 = 0;
    int k = 0;
    for (; k + 1 < count; k += 2) {
        p0 |= kPresence.bit[static_cast<uint8_t>(keys[k])];
        p1 |= kPresence.bit[static_cast<uint8_t>(keys[k + 1])];
    }
    if (k < count)
        p0 |= kPresence.bit[static_cast<uint8_t>(keys[k])];
    return p0 | p1;
}
#endif

} // namespace

// Texts whose every code point is a character of its own (no carriage return, nothing the
// segmentation rules join to a neighbour) and valid UTF-8: the common case, read in one pass,
// runs of ASCII sixteen bytes at a time and other code points through what was learnt of them.
// Answers false, having appended nothing, for any other text.
bool FuzzyTexts::appendSimple(std::string_view text) {
    const size_t begin = start_.back();
    const size_t n = text.size();
    // A text has at most as many characters as bytes, plus room for a whole last block; the
    // tail is cut in finishText.
    keys_.resize(begin + n + 16);
    bonus_.resize(begin + n + 16);
    char* keys = keys_.data() + begin;
    uint8_t* bonus = bonus_.data() + begin;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    pending_.clear(); // the keys outside ASCII, in order
    uint64_t presence = 0;
    bool prevSeparator = true, prevLower = false; // the start counts as a word start
    size_t i = 0, j = 0;
    while (i < n) {
#if defined(__SSE2__)
        const size_t avail = std::min<size_t>(16, n - i);
        __m128i c;
        if (avail == 16) {
            c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        } else {
            alignas(16) uint8_t tail[16] = {};
            std::memcpy(tail, bytes + i, avail);
            c = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        }
        const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
                                     _mm_or_si128(c, _mm_cmpeq_epi8(c, _mm_set1_epi8('\r'))))) &
                                 ((1u << avail) - 1);
        const size_t clean = special ? static_cast<size_t>(__builtin_ctz(special)) : avail;
        if (clean > 0) {
            presence |= asciiBlock(c, static_cast<int>(clean), keys + j, bonus + j, prevSeparator, prevLower);
            i += clean;
            j += clean;
            continue;
        }
#endif
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            if (b == '\r')
                return false;
            // Only A to Z change case in ASCII.
            const bool upper = static_cast<unsigned>(b - 'A') < 26u;
            const uint8_t key = upper ? static_cast<uint8_t>(b + ('a' - 'A')) : b;
            keys[j] = static_cast<char>(key);
            bonus[j] = bonusAt(j, prevSeparator, upper, prevLower);
            presence |= kPresence.bit[key];
            prevSeparator = isSeparatorByte(b);
            prevLower = static_cast<unsigned>(b - 'a') < 26u;
            ++i;
            ++j;
            continue;
        }
        UChar32 cp = 0;
        size_t next = i;
        U8_NEXT(bytes, next, n, cp);
        if (cp < 0)
            return false;
        const CodePoint& info = codePoint(static_cast<uint32_t>(cp));
        if (!info.alone)
            return false;
        keys[j] = static_cast<char>(info.key < 0x80 ? info.key : 0x80);
        bonus[j] = bonusAt(j, prevSeparator, info.upper, prevLower);
        presence |= presenceBit(info.key);
        if (info.key >= 0x80)
            pending_.push_back(info.key);
        prevSeparator = false;
        prevLower = info.lower;
        i = next;
        ++j;
    }
    pendingPresence_ = presence;
    finishText(j);
    pending_.clear();
    return true;
}

// Any text: split by the segmentation rules, each character described on its own.
void FuzzyTexts::appendSegmented(std::string_view text) {
    auto bounds = text::graphemeBoundaries(text);
    const size_t n = bounds.size() - 1;
    const size_t begin = start_.back();
    keys_.resize(begin + n);
    bonus_.resize(begin + n);
    pending_.clear();
    pendingPresence_ = 0;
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
            CharacterInfo info = cachedDescription(g);
            upper = info.upper;
            lower = info.lower;
            key = info.single != 0 ? info.single : clusterKey(std::move(info.lowered));
        }
        if (key >= 0x80)
            pending_.push_back(key);
        keys_[begin + i] = static_cast<char>(key < 0x80 ? key : 0x80);
        bonus_[begin + i] = bonusAt(i, prevSeparator, upper, prevLower);
        pendingPresence_ |= presenceBit(key);
        prevSeparator = isSeparator(g);
        prevLower = lower;
    }
    finishText(n);
    pending_.clear();
}

bool FuzzyText::extends(const FuzzyText& prefix) const {
    const FuzzyTextView a = view(), b = prefix.view();
    if (a.count < b.count)
        return false;
    for (int i = 0; i < b.count; ++i) {
        const uint32_t x = a.key(i), y = b.key(i);
        if (((x | y) & kCluster) == 0
                ? x != y
                : ((x & y & kCluster) == 0 || a.clusters[x & ~kCluster] != b.clusters[y & ~kCluster]))
            return false;
    }
    return true;
}

namespace {

// Keys outside ASCII of a text and of a query: code points compare as numbers, characters of
// several code points by their lowered forms.
bool sameKey(const FuzzyTextView& c, uint32_t a, const FuzzyTextView& q, uint32_t b) {
    if (((a | b) & kCluster) == 0)
        return a == b;
    if ((a & b & kCluster) == 0)
        return false;
    return c.clusters[a & ~kCluster] == q.clusters[b & ~kCluster];
}

// The greedy walk: each query character takes the first candidate position after the previous
// match where it fits. Calls onMatch(position, previousMatch) and answers whether every query
// character was found.
template <class OnMatch> bool walk(const FuzzyTextView& q, const FuzzyTextView& c, OnMatch&& onMatch) {
    if ((q.presence & ~c.presence) != 0)
        return false;
    const int m = q.count, n = c.count;
    const char* bytes = c.keys;
    int last = -1, i = 0;
    // Keys outside ASCII are read in order: `wideAt` of them lie before position `counted`.
    int counted = 0, wideAt = 0;
    int qWide = 0; // the same for the query, read front to back
    for (int k = 0; k < m; ++k) {
        const auto qByte = static_cast<unsigned char>(q.keys[k]);
        if (qByte != 0x80) {
            const void* hit =
                i < n ? std::memchr(bytes + i, static_cast<int>(qByte), static_cast<size_t>(n - i)) : nullptr;
            if (!hit)
                return false;
            i = static_cast<int>(static_cast<const char*>(hit) - bytes);
        } else {
            // Only a text with keys outside ASCII can hold this character.
            if (!c.wide)
                return false;
            const uint32_t want = q.wide[qWide++];
            for (; counted < i; ++counted)
                wideAt += static_cast<unsigned char>(bytes[counted]) == 0x80;
            for (;; ++i) {
                const void* hit = i < n ? std::memchr(bytes + i, 0x80, static_cast<size_t>(n - i)) : nullptr;
                if (!hit)
                    return false;
                const int at = static_cast<int>(static_cast<const char*>(hit) - bytes);
                for (; counted < at; ++counted)
                    wideAt += static_cast<unsigned char>(bytes[counted]) == 0x80;
                i = at;
                if (sameKey(c, c.wide[wideAt], q, want))
                    break;
            }
        }
        onMatch(i, last);
        last = i++;
    }
    return true;
}

} // namespace

std::optional<int> FuzzyMatcher::score(const FuzzyText& query, const FuzzyTextView& c) {
    const FuzzyTextView q = query.view();
    if (q.count == 0)
        return 0;
    int total = 0;
    const uint8_t* bonus = c.bonus;
    bool all = walk(q, c, [&](int i, int last) {
        int worth = (i - 1 == last) ? 25 : 10;
        worth += bonus[i];
        if (last >= 0)
            worth -= std::min(i - 1 - last, 10);
        total += worth;
    });
    if (!all)
        return std::nullopt;
    return total - c.count / 20;
}

bool FuzzyMatcher::mayMatch(const FuzzyText& query, std::string_view candidate) {
    const FuzzyTextView q = query.view();
    const char* at = candidate.data();
    const char* const end = at + candidate.size();
    for (int k = 0; k < q.count; ++k) {
        const auto key = static_cast<unsigned char>(q.keys[k]);
        if (key == 0x80) {
            // A character keyed outside ASCII holds a byte outside ASCII, or is a CR LF pair.
            while (at != end && static_cast<unsigned char>(*at) < 0x80 && *at != '\r')
                ++at;
            if (at == end)
                return false;
            ++at;
            continue;
        }
        if (kKeysAlsoOutsideAscii.find(static_cast<char>(key)) != std::string_view::npos)
            continue;
        const void* hit = std::memchr(at, key, static_cast<size_t>(end - at));
        const char* found = hit ? static_cast<const char*>(hit) : end;
        if (key >= 'a' && key <= 'z')
            if (const void* upper = std::memchr(at, key - ('a' - 'A'), static_cast<size_t>(found - at)))
                found = static_cast<const char*>(upper);
        if (found == end)
            return false;
        at = found + 1;
    }
    return true;
}

std::optional<std::vector<int>> FuzzyMatcher::matchedIndices(const FuzzyText& query, const FuzzyTextView& c) {
    std::vector<int> out;
    const FuzzyTextView q = query.view();
    if (q.count == 0)
        return out;
    out.reserve(static_cast<size_t>(q.count));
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
