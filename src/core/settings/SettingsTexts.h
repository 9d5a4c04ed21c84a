#pragma once

#include <string>

namespace ovrik::SettingsTexts {

// The version as the panes print it: a hyphen when the build has none (empty, or the em dash
// the shell puts in its place).
inline std::string versionOrHyphen(const std::string& version) {
    if (version.empty() || version == "\u2014")
        return "-";
    return version;
}

// A name inserted into an interface text, between typographic quotes.
inline std::string quoted(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

} // namespace ovrik::SettingsTexts
