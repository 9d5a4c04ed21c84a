/*
 * Parses JSON text into nlohmann::json values using an explicit stack of frames instead of
 * recursion. A single Parser walks the text once through pos_. document drives the loop, while
 * scalar, string, number and memberName read the pieces. Each frame holds a partly built object or
 * array, plus the member name waiting for its value. Any reader that fails records its reason and
 * the byte position as line and column, then returns false. Every caller passes that straight up,
 * so parsing stops at the first error. Each JsonParser entry point builds a fresh Parser for one
 * call.
 */
#include "core/config/JsonParser.h"

#include "core/text/Text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace ovrik {

namespace {

using json = nlohmann::json;

// A Parser reads one text through a view, not a copy, so the text must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text, std::vector<std::string>* duplicates = nullptr)
        : s_(text), duplicates_(duplicates) {}

    // A leading UTF-8 byte-order mark (three bytes) is skipped. The failure is written only when
    // parsing fails and is left untouched otherwise.
    std::optional<json> run(JsonParser::Failure* failure) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        auto value = document();
        if (!value && failure)
            *failure = failure_;
        return value;
    }

private:
    struct Frame {
        json value;
        std::string key; // the member being read, for objects
    };

    // Each outer pass reads one value. A non-empty object or array pushes a frame and loops back
    // for its first member or element. A scalar or empty container falls into the fold below. For
    // {"a":[1]}: push the object, read key a, push the array, read 1, and fold 1 into the array.
    // Then "]" closes the array and folds it into the object under a, "}" closes the object, the
    // stack is empty, and the object is returned.
    std::optional<json> document() {
        std::vector<Frame> stack;
        for (;;) {
            skipSpace();
            if (atEnd())
                return fail("unexpected end of input");
            json value;
            char c = s_[pos_];
            if (c == '{') {
                ++pos_;
                skipSpace();
                if (peek('}')) {
                    ++pos_;
                    value = json::object();
                } else {
                    stack.push_back({json::object(), {}});
                    // The first member's name and colon are read now, so the next pass reads its
                    // value.
                    if (!memberName(stack.back().key))
                        return std::nullopt;
                    continue;
                }
            } else if (c == '[') {
                ++pos_;
                skipSpace();
                if (peek(']')) {
                    ++pos_;
                    value = json::array();
                } else {
                    stack.push_back({json::array(), {}});
                    continue;
                }
            } else if (!scalar(value)) {
                return std::nullopt;
            }

            // Fold the finished value into its containers, closing every one that ends here.
            for (;;) {
                // An empty stack means the value is the whole document, and only whitespace may
                // follow it.
                if (stack.empty()) {
                    skipSpace();
                    if (!atEnd())
                        return fail("unexpected text after the document");
                    return value;
                }
                Frame& top = stack.back();
                bool isObject = top.value.is_object();
                // This is checked before the assignment below, which overwrites. So the last
                // duplicate wins and every repeat is reported.
                if (isObject && duplicates_ && top.value.contains(top.key))
                    duplicates_->push_back(where(stack));
                if (isObject)
                    top.value[top.key] = std::move(value);
                else
                    top.value.push_back(std::move(value));
                skipSpace();
                // After a comma the outer loop reads the next value, and for an object the next
                // name is read first. A trailing comma therefore fails there, since "}" or "]" is
                // neither a value nor a name.
                if (peek(',')) {
                    ++pos_;
                    if (isObject && !memberName(top.key))
                        return std::nullopt;
                    break;
                }
                // The closed container becomes the value folded into its parent, so one pass can
                // close several levels, as in [[1]].
                if (peek(isObject ? '}' : ']')) {
                    ++pos_;
                    value = std::move(top.value);
                    stack.pop_back();
                    continue;
                }
                return fail(isObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

    // The member being read in the innermost object, as the user finds it: `"palette" at the top level`,
    // `"enabled" in options › appearance`, `"bundle-id" in spaces › entry 2`.
    static std::string where(const std::vector<Frame>& stack) {
        // Frames before the innermost one form the path. An array frame's size plus one numbers
        // the entry being read, because that entry is not appended yet: with one element already
        // in spaces, it reads "entry 2".
        std::string path;
        for (size_t i = 0; i + 1 < stack.size(); ++i) {
            if (!path.empty())
                path += " \u203a ";
            path += stack[i].value.is_object() ? stack[i].key
                                               : "entry " + std::to_string(stack[i].value.size() + 1);
        }
        return "\"" + stack.back().key + "\"" + (path.empty() ? " at the top level" : " in " + path);
    }

    // Reads `"name" :` of an object member.
    bool memberName(std::string& key) {
        skipSpace();
        if (!peek('"'))
            return failed("expected a member name");
        if (!string(key))
            return false;
        skipSpace();
        if (!peek(':'))
            return failed("expected ':'");
        ++pos_;
        return true;
    }

    // This is only reached when input remains, since document checks for the end first.
    bool scalar(json& out) {
        char c = s_[pos_];
        if (c == '"') {
            std::string text;
            if (!string(text))
                return false;
            out = std::move(text);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        // A literal matches as a prefix only. Text right after it, as in trueish, is caught by the
        // fold's comma check or the after-document check.
        if (literal("true"))
            out = true;
        else if (literal("false"))
            out = false;
        else if (literal("null"))
            out = nullptr;
        else
            return failed("unexpected character");
        return true;
    }

    bool string(std::string& out) {
        ++pos_; // opening quote
        out.clear();
        // The start is kept so a UTF-8 failure points at the string's first character, not past
        // its end.
        size_t start = pos_;
        for (;;) {
            if (atEnd())
                return failed("unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"')
                break;
            // Bytes below 0x20 must be escaped in JSON. Bytes 0x80 and above pass here and are
            // checked as UTF-8 once the string ends.
            if (c < 0x20)
                return failed("control character in string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos_;
                continue;
            }
            ++pos_;
            if (atEnd())
                return failed("unterminated string");
            char e = s_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp = 0;
                if (!hex4(cp))
                    return false;
                // A low surrogate cannot start a pair.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return failed("unpaired surrogate escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low = 0;
                    if (s_.substr(pos_, 2) != "\\u")
                        return failed("unpaired surrogate escape");
                    pos_ += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return failed("unpaired surrogate escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                out += text::fromUtf32(std::u32string(1, cp));
                break;
            }
            default:
                return failed("invalid escape in string");
            }
        }
        ++pos_; // closing quote
        // Raw bytes were copied as they stand; the text must be UTF-8 as JSON requires.
        if (!text::isValidUtf8(out)) {
            pos_ = start;
            return failed("string is not valid UTF-8");
        }
        return true;
    }

    bool hex4(char32_t& out) {
        // Bounds are checked once, so the four reads below stay inside the text.
        if (pos_ + 4 > s_.size())
            return failed("truncated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char h = s_[pos_++];
            out <<= 4;
            if (h >= '0' && h <= '9')
                out |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                out |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                out |= static_cast<char32_t>(h - 'A' + 10);
            else
                return failed("invalid \\u escape");
        }
        return true;
    }

    // The JSON grammar is checked by hand first: optional minus, digits with no leading zero, then
    // an optional fraction and exponent. The matched span is then converted. A whole number tries
    // int64, then uint64, then double; a fraction or exponent goes straight to double.
    bool number(json& out) {
        size_t start = pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (!atEnd() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        if (peek('-'))
            ++pos_;
        size_t intStart = pos_;
        size_t intLen = digits();
        if (intLen == 0)
            return failed("invalid number");
        // "0" is allowed, but "01" is not.
        if (intLen > 1 && s_[intStart] == '0')
            return failed("leading zero in number");
        bool integral = true;
        size_t fracStart = pos_, fracLen = 0;
        if (peek('.')) {
            ++pos_;
            fracStart = pos_;
            fracLen = digits();
            if (fracLen == 0)
                return failed("invalid number");
            integral = false;
        }
        long long exponent = 0;
        if (peek('e') || peek('E')) {
            ++pos_;
            bool negative = peek('-');
            if (peek('-') || peek('+'))
                ++pos_;
            size_t expStart = pos_;
            if (digits() == 0)
                return failed("invalid number");
            // Saturates: only whether the magnitude is huge or tiny matters past this point.
            for (size_t i = expStart; i < pos_ && exponent < 1'000'000'000; ++i)
                exponent = exponent * 10 + (s_[i] - '0');
            if (negative)
                exponent = -exponent;
            integral = false;
        }
        std::string_view text = s_.substr(start, pos_ - start);
        const char* first = text.data();
        const char* last = first + text.size();

        if (integral) {
            int64_t i;
            // A negative value below the int64 range fails here and also fails the unsigned read,
            // so it falls through to double.
            if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
                out = i;
                return true;
            }
            uint64_t u;
            if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
                out = u;
                return true;
            }
        }
        double d;
        auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc() && r.ptr == last) {
            out = d;
            return true;
        }
        // Only an out-of-range result is recovered; any other conversion error fails.
        if (r.ec != std::errc::result_out_of_range)
            return failed("invalid number");
        // Out of range either way: a tiny magnitude reads as zero, a huge one cannot be held.
        size_t firstNonZero = 0, total = intLen + fracLen;
        auto digitAt = [&](size_t k) { return k < intLen ? s_[intStart + k] : s_[fracStart + (k - intLen)]; };
        while (firstNonZero < total && digitAt(firstNonZero) == '0')
            ++firstNonZero;
        long long magnitude =
            static_cast<long long>(intLen) - static_cast<long long>(firstNonZero) - 1 + exponent;
        if (firstNonZero == total || magnitude < 0)
            out = text.front() == '-' ? -0.0 : 0.0;
        else
            out = json::binary({});
        return true;
    }

    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    // Only the four JSON whitespace bytes are skipped.
    void skipSpace() {
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    bool peek(char c) const { return !atEnd() && s_[pos_] == c; }

    // Line and column are recounted from the start on each failure. Columns count bytes, so a
    // multi-byte character advances the column by more than one.
    bool failed(const char* what) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < pos_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        failure_ = {what, line, column};
        return false;
    }
    // This lets document return a failure directly as an empty optional.
    std::nullopt_t fail(const char* what) {
        failed(what);
        return std::nullopt;
    }

    std::string_view s_;
    std::vector<std::string>* duplicates_;
    size_t pos_ = 0;
    JsonParser::Failure failure_;
};

} // namespace

std::string JsonParser::Failure::describe() const {
    return "not valid JSON: " + reason + " at line " + std::to_string(line) + ", column " +
           std::to_string(column);
}

// Duplicate names are collected only through this entry point; parse passes none.
std::optional<nlohmann::json> JsonParser::tryParse(std::string_view text, Failure* failure,
                                                   std::vector<std::string>* duplicates) {
    return Parser(text, duplicates).run(failure);
}

// The failure is turned into one message through describe.
std::optional<nlohmann::json> JsonParser::parse(std::string_view text, std::string* error) {
    Failure failure;
    auto value = Parser(text).run(&failure);
    if (!value && error)
        *error = failure.describe();
    return value;
}

} // namespace ovrik
