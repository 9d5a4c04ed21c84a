/*
 * Holds the release notes as one static table, newest release first, and tailors them to a build.
 * entries(build) copies the table and swaps fixed highlight strings for plainer ones when the
 * build lacks feedback or diagnostics sending. latest() gives the first row.
 */
#include "core/updates/Changelog.h"

#include <span>
#include <string_view>
#include <utility>

namespace ovrik {

const std::vector<ChangelogEntry>& Changelog::entries() {
    // Newest first: latest() returns the front row, so a new release goes at the top.
    static const std::vector<ChangelogEntry> table = {
        {"1.0.0",
         {
             "Ovrik now runs on Linux desktops with X11 and an EWMH window manager.",
             "App shortcuts, the Search Switcher and desktop shortcuts work across all your desktops.",
             "Launch at login uses your desktop's autostart folder.",
         }},
        {"0.3.0",
         {
             "Redesigned selection: a glowing gradient ring, or a filled bar, that follows your theme.",
             "Tune fill, glow, translucency, and border on any theme without creating a custom one.",
             "The Search Switcher highlights the letters that match your search as you type.",
             "A new About pane with app details and a direct way to send feedback.",
             "Optional, anonymous diagnostics help us fix crashes and improve Ovrik. Off with one click.",
         }},
        {"0.2.0",
         {
             "Search Switcher: search every window across all apps and jump to it.",
             "Independent themes per surface, with an Opacity control and shareable theme codes.",
             "Bind any key to app and desktop shortcuts, including F1 to F20, Tab, and arrows.",
             "Exclude specific apps from the Search Switcher.",
             "Import and export all your settings, plus an About pane to send feedback and see what's new.",
         }},
    };
    return table;
}

std::vector<ChangelogEntry> Changelog::entries(ChangelogBuild build) {
    // Works on a copy, so the static table keeps the full wording for every caller of entries().
    std::vector<ChangelogEntry> out = entries();
    using Rewording = std::pair<std::string_view, std::string_view>;
    // Each pair is an exact highlight from the table and its replacement. If a highlight is edited
    // in the table but not here, it is no longer reworded.
    static const Rewording withoutFeedback[] = {
        {"A new About pane with app details and a direct way to send feedback.",
         "A new About pane with app details."},
        {"Import and export all your settings, plus an About pane to send feedback and see what's new.",
         "Import and export all your settings, plus an About pane to see what's new."},
    };
    static const Rewording withoutReports[] = {
        {"Optional, anonymous diagnostics help us fix crashes and improve Ovrik. Off with one click.",
         "A Privacy switch for anonymous diagnostics. This build sends none: it was made without an "
         "address to send them to."},
    };
    auto reword = [&out](std::span<const Rewording> rewordings) {
        // Only exact matches are replaced. Every highlight of every entry is checked, and the two
        // sets of rewordings apply independently.
        for (auto& entry : out)
            for (auto& highlight : entry.highlights)
                for (auto [promise, plain] : rewordings)
                    if (highlight == promise)
                        highlight = plain;
    };
    if (!build.offersFeedback)
        reword(withoutFeedback);
    if (!build.sendsReports)
        reword(withoutReports);
    return out;
}

const ChangelogEntry* Changelog::latest() {
    const auto& all = entries();
    // Null only for an empty table. Otherwise the pointer stays valid for the life of the program,
    // since the table is a function-local static.
    return all.empty() ? nullptr : &all.front();
}

} // namespace ovrik
