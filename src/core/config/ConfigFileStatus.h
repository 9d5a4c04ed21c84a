#pragma once

#include "core/config/ConfigCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// A copy of the user's configuration file, kept beside it before the program saved over it (the
// file itself, moved aside as the new one went in).
struct KeptCopy {
    enum class Reason {
        changedOnDisk,    // the file changed since the program last read or wrote it
        notJson,          // it could not be read as a configuration at all
        tooLarge,         // it is over the size limit
        partlyRead,       // reading it left out, reset or ignored parts of it
        replacedByImport, // an imported backup took its place
        unfinishedSave,   // a save that did not finish (the program stopped) left it aside
    };
    std::string path;
    Reason reason = Reason::changedOnDisk;
    bool operator==(const KeptCopy&) const = default;
};

// What the configuration store knows about the file on disk.
struct ConfigFileStatus {
    enum class Problem {
        none,
        undecodable, // not JSON, or not an object at the top level
        tooLarge,
        unreadable, // there, but it cannot be read (permissions, a folder in its place)
    };
    // Why the file on disk cannot be used; the configuration in force is then the last one that
    // could be.
    Problem problem = Problem::none;
    // The reader's own words: "not valid JSON: …", "Permission denied".
    std::string detail;
    // Where the text stops being JSON, for an undecodable file that is not JSON.
    std::optional<std::size_t> line;
    std::optional<std::size_t> column;
    // The size of a file over the limit, in bytes.
    std::optional<std::uint64_t> size;
    // What the last reading of a usable file left out, reset or ignored.
    std::vector<ConfigRepair> repairs;
    // The last copy of the file kept before a save, until the user has seen it or the file next
    // has something to report.
    std::optional<KeptCopy> keptCopy;
    // Why the last save did not reach the file ("the file is read-only", "No space left on
    // device"), until a save succeeds or the file is read again with other contents. The
    // configuration in force is then still what the file holds.
    std::optional<std::string> saveFailure;

    bool operator==(const ConfigFileStatus&) const = default;
};

// "512 bytes", "12.4 KiB", "4 MiB", "59.3 MiB": sizes in the units the limit itself is given in.
std::string fileSizeText(std::uint64_t bytes);

} // namespace ovrik
