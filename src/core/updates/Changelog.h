#pragma once

#include <string>
#include <vector>

namespace ovrik {

// One release and what it brought, in display order. Identified by its version.
struct ChangelogEntry {
    std::string version;
    std::vector<std::string> highlights;
    bool operator==(const ChangelogEntry&) const = default;
};

// What a build can do that its release notes speak of.
struct ChangelogBuild {
    bool offersFeedback = true; // it has a feedback address
    bool sendsReports = true;   // it has an address for crash reports or diagnostics
};

// The release notes the program carries, newest first. The newest entry names the version
// being built: the what's-new window is offered only when it does.
class Changelog {
public:
    Changelog() = delete;
    static const std::vector<ChangelogEntry>& entries();
    // The notes as a build shows them: one without a feedback address (whose About pane has no
    // feedback rows) tells of the About pane without promising a way to send feedback; one that
    // sends no reports does not tell of diagnostics that help fix crashes.
    static std::vector<ChangelogEntry> entries(ChangelogBuild build);
    // The newest entry, or nullptr when there is none.
    static const ChangelogEntry* latest();
};

} // namespace ovrik
