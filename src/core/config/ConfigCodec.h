#pragma once

#include "core/config/Config.h"

#include <optional>
#include <string>
#include <string_view>

namespace ovrik {

// The configuration file format, shared by the configuration file and the settings backup.
//
// Reading repairs rather than rejects: a missing or mistyped key keeps its default, a broken
// application entry or desktop binding is dropped alone, a broken section falls back whole, and
// numbers are clamped into their ranges. Four places are strict and fall back as a whole: the
// window-action keys, an application entry, a desktop binding, and the palette's "enabled" and
// "shortcut". An integer field accepts a number with an integral value (12.0 reads as 12) and
// falls back for anything else (12.5, or a value beyond 64 bits); a number too large for a double
// (1e400) makes only its own key fall back.
//
// Writing is canonical: every non-optional field, absent optionals left out (never null), keys
// sorted by their bytes, two-space indentation, slashes as they are, a final newline.
class ConfigCodec {
public:
    // Fails only when the bytes are not JSON or the top-level value is not an object; `error`
    // then receives a description for the log.
    static std::optional<Config> decode(std::string_view bytes, std::string* error = nullptr);

    // Text that is not UTF-8 (a name taken from elsewhere) is written with U+FFFD in place of the
    // broken bytes. Fails only for a NaN or infinite number, which reading never produces.
    static std::optional<std::string> encode(const Config& config, std::string* error = nullptr);
};

} // namespace ovrik
