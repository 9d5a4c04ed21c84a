#include "platform/x11/TextProperty.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <cstdint>
#include <utility>

namespace ovrik::x11 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendCodePoint(std::string& out, char32_t cp) {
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

// Copies well-formed UTF-8 and puts U+FFFD for each ill-formed part. A sequence that the end
// of the bytes cuts short is dropped when `truncated`: the rest of it was never read.
void appendUtf8(std::string& out, std::string_view in, bool truncated) {
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F;
        } else {
            appendCodePoint(out, kReplacement);
            ++i;
            continue;
        }
        size_t good = 1;
        while (good < length && i + good < in.size()) {
            const auto c = static_cast<unsigned char>(in[i + good]);
            const bool fits = good == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
            if (!fits)
                break;
            ++good;
        }
        if (good == length) {
            out.append(in.substr(i, length));
        } else if (i + good == in.size() && truncated) {
            return;
        } else {
            appendCodePoint(out, kReplacement);
        }
        i += good;
    }
}

// A character set that compound text designates into GL (bytes 0x21-0x7E) or GR (0xA1-0xFE).
struct Charset {
    enum class Kind {
        ascii,
        latin1,    // the right half of ISO 8859-1, GR's set until told otherwise
        jisRoman,  // JIS X 0201 Roman: ASCII with a yen sign and an overline
        katakana,  // JIS X 0201 Katakana
        converted, // through an ICU converter, each byte (or pair) with its high bit set
        unknown,   // a set we cannot read: each character is U+FFFD
    };
    Kind kind = Kind::ascii;
    const char* converter = nullptr;
    int width = 1;      // bytes per character
    bool set96 = false; // 0xA0 and 0xFF are characters too
};

Charset set94(char final) {
    switch (final) {
    case 'B':
        return {Charset::Kind::ascii};
    case 'J':
        return {Charset::Kind::jisRoman};
    case 'I':
        return {Charset::Kind::katakana};
    default:
        return {Charset::Kind::unknown};
    }
}

Charset set96(char final) {
    if (final == 'A')
        return {Charset::Kind::latin1, nullptr, 1, true};
    static constexpr std::pair<char, const char*> sets[] = {
        {'B', "ISO-8859-2"},  {'C', "ISO-8859-3"},  {'D', "ISO-8859-4"},  {'F', "ISO-8859-7"},
        {'G', "ISO-8859-6"},  {'H', "ISO-8859-8"},  {'L', "ISO-8859-5"},  {'M', "ISO-8859-9"},
        {'T', "TIS-620"},     {'V', "ISO-8859-10"}, {'Y', "ISO-8859-13"}, {'_', "ISO-8859-14"},
        {'b', "ISO-8859-15"},
    };
    for (const auto& [f, name] : sets)
        if (f == final)
            return {Charset::Kind::converted, name, 1, true};
    return {Charset::Kind::unknown, nullptr, 1, true};
}

Charset setMulti(char final) {
    switch (final) {
    case 'A': // GB 2312
        return {Charset::Kind::converted, "EUC-CN", 2};
    case '@':
    case 'B': // JIS X 0208
        return {Charset::Kind::converted, "EUC-JP", 2};
    case 'C': // KS C 5601
        return {Charset::Kind::converted, "EUC-KR", 2};
    default:
        return {Charset::Kind::unknown, nullptr, 2};
    }
}

// Converts bytes of a named character set with ICU; false when ICU does not know the set.
bool appendConverted(std::string& out, const char* converter, std::string_view bytes) {
    if (!converter)
        return false;
    if (bytes.empty())
        return true;
    std::string buffer(bytes.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_convert("UTF-8", converter, buffer.data(), static_cast<int32_t>(buffer.size()), bytes.data(),
                     static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return false;
    buffer.resize(static_cast<size_t>(length));
    // Single-byte sets substitute U+001A for a byte they leave undefined; no GR byte means it.
    for (char c : buffer) {
        if (c == '\x1A')
            appendCodePoint(out, kReplacement);
        else
            out += c;
    }
    return true;
}

class CompoundTextDecoder {
public:
    CompoundTextDecoder(std::string_view in, bool truncated) : in_(in), truncated_(truncated) {}

    std::string run() {
        while (i_ < in_.size()) {
            const auto b = static_cast<unsigned char>(in_[i_]);
            if (b == 0x1B) {
                escape();
            } else if (b == 0x9B) {
                skipControlSequence();
            } else if (b == '\t' || b == '\n' || b == ' ') {
                direct(b);
                ++i_;
            } else if (b >= 0x21 && b <= 0x7E) {
                character(gl_, b);
                ++i_;
            } else if (b >= 0xA0) {
                character(gr_, b);
                ++i_;
            } else {
                ++i_; // other controls carry no text
            }
        }
        flush(true);
        return std::move(out_);
    }

private:
    void direct(char32_t cp) {
        flush(false);
        appendCodePoint(out_, cp);
    }

    void character(const Charset& set, unsigned char b) {
        const unsigned char low = b & 0x7F;
        if (!set.set96 && (low == 0x20 || low == 0x7F))
            return; // not a character of a 94-character set
        switch (set.kind) {
        case Charset::Kind::ascii:
            direct(low);
            return;
        case Charset::Kind::latin1:
            direct(b | 0x80);
            return;
        case Charset::Kind::jisRoman:
            direct(low == 0x5C ? 0xA5 : low == 0x7E ? 0x203E : low);
            return;
        case Charset::Kind::katakana:
            direct(low <= 0x5F ? 0xFF61 + (low - 0x21) : kReplacement);
            return;
        case Charset::Kind::unknown:
        case Charset::Kind::converted:
            // A set we cannot read gathers its bytes too, so each of its characters is one U+FFFD.
            if (!runOpen_ || runConverter_ != set.converter || runWidth_ != set.width) {
                flush(false);
                runOpen_ = true;
                runConverter_ = set.converter;
                runWidth_ = set.width;
            }
            run_ += static_cast<char>(b | 0x80);
            return;
        }
    }

    // Converts the bytes gathered for one set. An odd byte of a two-byte set is a character cut
    // in half: by the read limit at the very end, otherwise by the client.
    void flush(bool atEnd) {
        runOpen_ = false;
        if (run_.empty())
            return;
        bool cut = runWidth_ == 2 && run_.size() % 2 == 1;
        if (cut)
            run_.pop_back();
        if (!appendConverted(out_, runConverter_, run_))
            for (size_t k = 0; k < run_.size(); k += static_cast<size_t>(runWidth_))
                appendCodePoint(out_, kReplacement);
        if (cut && !(atEnd && truncated_))
            appendCodePoint(out_, kReplacement);
        run_.clear();
        runConverter_ = nullptr;
    }

    void escape() {
        size_t j = i_ + 1;
        std::string intermediates;
        while (j < in_.size() && in_[j] >= 0x20 && in_[j] <= 0x2F)
            intermediates += in_[j++];
        if (j >= in_.size()) {
            i_ = in_.size(); // cut inside the sequence
            return;
        }
        const char final = in_[j];
        i_ = j + 1;
        if (intermediates == "(")
            gl_ = set94(final);
        else if (intermediates == ")")
            gr_ = set94(final);
        else if (intermediates == "-")
            gr_ = set96(final);
        else if (intermediates == "$(" ||
                 (intermediates == "$" && (final == '@' || final == 'A' || final == 'B')))
            gl_ = setMulti(final);
        else if (intermediates == "$)")
            gr_ = setMulti(final);
        else if (intermediates == "%" && final == 'G')
            utf8Segment();
        else if (intermediates == "%/" && final >= '0' && final <= '4')
            extendedSegment();
    }

    // ESC % G: UTF-8 up to ESC % @.
    void utf8Segment() {
        flush(false);
        const size_t end = in_.find("\x1b%@", i_);
        const bool toTheEnd = end == std::string_view::npos;
        appendUtf8(out_, in_.substr(i_, toTheEnd ? std::string_view::npos : end - i_),
                   toTheEnd && truncated_);
        i_ = toTheEnd ? in_.size() : end + 3;
    }

    // ESC % / F M L name STX bytes: a set named in the text, the segment's length in M and L.
    void extendedSegment() {
        flush(false);
        if (i_ + 2 > in_.size()) {
            i_ = in_.size();
            return;
        }
        const size_t length =
            (static_cast<size_t>(in_[i_] & 0x7F) << 7) | static_cast<size_t>(in_[i_ + 1] & 0x7F);
        i_ += 2;
        const std::string_view segment = in_.substr(i_, length);
        const bool cut = segment.size() < length;
        i_ += segment.size();
        const size_t stx = segment.find('\x02');
        if (stx == std::string_view::npos)
            return;
        std::string name;
        for (char c : segment.substr(0, stx))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view text = segment.substr(stx + 1);
        if (name == "iso10646-1") {
            name = "UTF-16BE";
            if (cut && truncated_ && text.size() % 2 == 1)
                text.remove_suffix(1);
        } else if (name.ends_with("-0")) {
            name.resize(name.size() - 2);
        }
        if (name == "utf-8") {
            appendUtf8(out_, text, cut && truncated_);
            return;
        }
        if (!appendConverted(out_, name.c_str(), text))
            appendCodePoint(out_, kReplacement);
    }

    // CSI ... F: a direction change, which carries no text.
    void skipControlSequence() {
        ++i_;
        while (i_ < in_.size() && !(in_[i_] >= 0x40 && in_[i_] <= 0x7E))
            ++i_;
        if (i_ < in_.size())
            ++i_;
    }

    std::string_view in_;
    bool truncated_;
    size_t i_ = 0;
    Charset gl_{Charset::Kind::ascii};
    Charset gr_{Charset::Kind::latin1, nullptr, 1, true};
    std::string run_;
    const char* runConverter_ = nullptr;
    int runWidth_ = 1;
    bool runOpen_ = false;
    std::string out_;
};

} // namespace

std::string decodeText(TextEncoding encoding, std::string_view bytes, bool truncated) {
    std::string out;
    switch (encoding) {
    case TextEncoding::latin1:
        for (unsigned char c : bytes)
            appendCodePoint(out, c);
        return out;
    case TextEncoding::compoundText:
        return CompoundTextDecoder(bytes, truncated).run();
    case TextEncoding::utf8:
    case TextEncoding::other:
        appendUtf8(out, bytes, truncated);
        return out;
    }
    return out;
}

} // namespace ovrik::x11
