#pragma once

#include "core/config/Config.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// A part of a configuration file that reading left out, reset or changed, or ignored: what a
// save would not write back. For the log and the settings window.
struct ConfigRepair {
    enum class Kind {
        leftOutEntry, // an application or desktop entry, dropped alone
        resetSection, // a section or nested record, back to its defaults as a whole
        resetValue,   // one key, back to its default
        changedValue, // a number moved into its range
        ignoredKey,   // a key the format does not have
        duplicateKey, // a key written twice in one object: the last one is used
    };
    Kind kind;
    // What was affected, as the user finds it in the file: `applications entry “Firefox”`,
    // `spaces entry 3`, `options › appearance › scale`, `"hud-delay" in options`.
    std::string subject;
    // What was wrong: `"enabled" must be true or false, found the text "yes"`. Empty for an
    // ignored key.
    std::string problem;
    // The value a changed number now has.
    std::string changedTo;

    // One line: "left out applications entry “Firefox”: "enabled" must be …".
    std::string describe() const;
    bool operator==(const ConfigRepair&) const = default;
};

// What reading a configuration came to, beyond the configuration itself.
struct ConfigReadReport {
    // Why decoding failed; empty when it did not.
    std::string error;
    // Where the text stops being JSON, when that is why it failed.
    std::optional<std::size_t> line;
    std::optional<std::size_t> column;
    // Everything reading repaired, in the order of the file's sections.
    std::vector<ConfigRepair> repairs;
    // Whether the document has at least one of the four sections (present and not null).
    bool hasSections = false;
};

// The configuration file format, shared by the configuration file and the settings backup.
//
// Reading repairs rather than rejects: a missing or mistyped key keeps its default, a broken
// application entry or desktop binding is dropped alone, a broken section falls back whole, and
// numbers are clamped into their ranges. A desktop position must lie from 1 to 2^31 - 1 (the
// engine numbers desktops with a 32-bit int); any other makes its binding broken. Four places are strict and
// fall back as a whole: the window-action keys, an application entry, a desktop binding, and the palette's
// "enabled" and "shortcut". An integer field accepts a number with an integral value (12.0 reads as 12) and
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
    // As decode, reporting every repair and where a syntax error is.
    static std::optional<Config> decode(std::string_view bytes, ConfigReadReport* report);

    // Text that is not UTF-8 (a name taken from elsewhere) is written with U+FFFD in place of the
    // broken bytes. Fails only for a NaN or infinite number, which reading never produces.
    static std::optional<std::string> encode(const Config& config, std::string* error = nullptr);
};

} // namespace ovrik
