#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// Reads a JSON document (UTF-8, a leading byte-order mark allowed) into a value tree without
// ever giving up on a number: a literal that no 64-bit integer or finite double can hold (1e400)
// becomes a binary value, which matches none of the JSON types a reader asks for, so only the
// key holding it falls back. Integer literals beyond 64 bits are kept as the nearest double.
// The parse itself is iterative, so deeply nested input cannot exhaust the stack.
// Objects keep the last of duplicate member names; tryParse can name each one it dropped.
class JsonParser {
public:
    // Why and where a text is not JSON. Lines and columns count from 1; a column counts bytes.
    struct Failure {
        std::string reason;
        std::size_t line = 1;
        std::size_t column = 1;
        // "not valid JSON: <reason> at line L, column C"
        std::string describe() const;
    };

    // Nullopt for anything that is not one well-formed JSON value; `error` then says where.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr);
    // `duplicates`, when given, receives each member name met again in the same object, with
    // where it is: `"palette" at the top level`, `"enabled" in options › appearance`.
    static std::optional<nlohmann::json> tryParse(std::string_view text, Failure* failure,
                                                  std::vector<std::string>* duplicates = nullptr);
    static bool isUnrepresentableNumber(const nlohmann::json& value) { return value.is_binary(); }
};

} // namespace ovrik
