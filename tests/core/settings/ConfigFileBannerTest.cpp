/*
 * Checks how ConfigFileBanner turns a config file's status into at most one banner. forStatus
 * takes the status (problem, repairs, kept copy, failed save), the file path, whether hot reload
 * is on, any unbound-shortcut lines and whether a tray menu exists, and returns an optional banner
 * with kind, symbol, title and lines. The cases fix the precedence: a failed save comes before
 * repairs and kept copies, and an unusable file comes before a kept copy and unbound shortcuts.
 * unboundShortcuts supplies the shortcut lines that forStatus then counts among the parts it
 * couldn't use.
 */
#include "core/settings/ConfigFileBanner.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Kind = ConfigFileBanner::Kind;
using Problem = ConfigFileStatus::Problem;

// Titles name only the file's base name; the kept-copy banner also names its directory.
const std::string kFile = "/home/user/.config/ovrik/config.json";
// Used for a broken file whenever hot reload is on, with or without a tray.
const std::string kKeeps = "Ovrik keeps the settings it had and reads the file again as soon as it is fixed.";
// Follows the other lines for a file that is not JSON, not an object, or too large, but not for
// one that can't be read.
const std::string kCopyFirst =
    "Changing a setting here saves over the file, keeping what it holds now as a copy beside it first.";

ConfigFileStatus withProblem(Problem problem, std::string detail = {}) {
    ConfigFileStatus s;
    s.problem = problem;
    s.detail = std::move(detail);
    return s;
}

TEST(ConfigFileBanner, SaysWhatIsWrongWhereAndWhatHappensNext) {
    // The title takes the line and column from their own fields. The detail's middle becomes the
    // first line, capitalised and ending in a full stop: "Expected ':'.".
    ConfigFileStatus notJson =
        withProblem(Problem::undecodable, "not valid JSON: expected ':' at line 3, column 14");
    notJson.line = 3;
    notJson.column = 14;
    ConfigFileStatus tooLarge = withProblem(Problem::tooLarge);
    // 6,000,000 bytes ÷ 1,048,576 ≈ 5.72, shown as "5.7 MiB" against the 4 MiB limit.
    tooLarge.size = 6'000'000;
    ConfigFileStatus repaired;
    // Six repairs: the banner lists four, then "And 2 more", while the title counts all six.
    for (int i = 1; i <= 6; ++i)
        repaired.repairs.push_back(
            {ConfigRepair::Kind::ignoredKey, "\"k" + std::to_string(i) + "\" in options", {}, {}});
    ConfigFileStatus kept;
    kept.keptCopy = KeptCopy{kFile + ".20250504T143000Z.bak", KeptCopy::Reason::changedOnDisk};
    // A copy already noted gives way to anything the file has to report.
    ConfigFileStatus keptThenBroken = notJson;
    keptThenBroken.keptCopy = kept.keptCopy;

    // A failed save is the user's latest act: it comes before what the file had to report.
    ConfigFileStatus notSaved = repaired;
    // A failed save replaces the repair warning with an error saying the shown settings are the
    // ones the file holds.
    notSaved.saveFailure = "No space left on device";
    ConfigFileStatus readOnly = kept;
    // A read-only failure gets its own title and explanation, and it replaces the kept-copy
    // notice.
    readOnly.saveFailure = "the file is read-only";

    struct Case {
        const char* what;
        ConfigFileStatus status;
        bool hotReload;
        // An empty banner means forStatus returns nothing. The last banner field is true only in
        // the kept-copy case.
        std::optional<ConfigFileBanner> banner;
        // Whether a tray shows the menu with "Reload Config".
        bool trayMenu = true;
    };
    // Trace of the reload lines: with hot reload on, kKeeps is shown with or without a tray. With
    // it off, the line says to choose Reload Config in the tray menu, or, with no tray, to quit
    // and restart.
    const Case cases[] = {
        {"nothing to say", {}, true, std::nullopt},
        {"not JSON", notJson, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it isn't valid JSON at line 3, column 14",
                          {"Expected ':'.", kKeeps, kCopyFirst},
                          false}},
        {"not JSON, hot reload off", notJson, false,
         ConfigFileBanner{
             Kind::error,
             "exclamationmark.circle",
             "config.json can't be used: it isn't valid JSON at line 3, column 14",
             {"Expected ':'.",
              "Ovrik keeps the settings it had. Once the file is fixed, choose Reload Config in the "
              "tray menu.",
              kCopyFirst},
             false}},
        {"not JSON, hot reload off, no tray to reload from", notJson, false,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it isn't valid JSON at line 3, column 14",
                          {"Expected ':'.",
                           "Ovrik keeps the settings it had. Once the file is fixed, quit Ovrik and start it "
                           "again to read it.",
                           kCopyFirst},
                          false},
         false},
        {"not JSON, hot reload on, no tray", notJson, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it isn't valid JSON at line 3, column 14",
                          {"Expected ':'.", kKeeps, kCopyFirst},
                          false},
         false},
        {"a copy noted, then the file broken", keptThenBroken, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it isn't valid JSON at line 3, column 14",
                          {"Expected ':'.", kKeeps, kCopyFirst},
                          false}},
        {"not an object", withProblem(Problem::undecodable, "the top-level value is not a JSON object"), true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it isn't a JSON object",
                          {kKeeps, kCopyFirst},
                          false}},
        {"over the limit", tooLarge, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json can't be used: it is 5.7 MiB, over the 4 MiB limit",
                          {kKeeps, kCopyFirst},
                          false}},
        {"unreadable", withProblem(Problem::unreadable, "Permission denied"), true,
         ConfigFileBanner{
             Kind::error,
             "exclamationmark.circle",
             "config.json can't be read: Permission denied",
             {"Ovrik keeps the settings it had. Changes made here can't be saved until Ovrik can read "
              "the file, so that a copy of it is kept first."},
             false}},
        {"parts left out", repaired, true,
         ConfigFileBanner{
             Kind::warning,
             "exclamationmark.triangle.fill",
             "Ovrik couldn't use 6 parts of config.json",
             {"Ignored unknown key \"k1\" in options.", "Ignored unknown key \"k2\" in options.",
              "Ignored unknown key \"k3\" in options.", "Ignored unknown key \"k4\" in options.",
              "And 2 more; the log names each.",
              "The next change made here keeps the file as it is now as a copy beside it first."},
             false}},
        {"a save that failed", notSaved, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "Your change couldn't be saved to config.json: No space left on device",
                          {"The settings shown are the ones config.json holds."},
                          false}},
        {"a read-only file", readOnly, true,
         ConfigFileBanner{Kind::error,
                          "exclamationmark.circle",
                          "config.json is read-only: changes made here can't be saved",
                          {"Ovrik doesn't replace a file you made read-only. Make it writable to change "
                           "settings here.",
                           "The settings shown are the ones config.json holds."},
                          false}},
        {"a copy kept", kept, true,
         ConfigFileBanner{
             Kind::notice,
             "doc.on.doc",
             "Your config.json was kept as \u201cconfig.json.20250504T143000Z.bak\u201d",
             {"It had changed since Ovrik last read it, so it was kept before Ovrik saved over it.",
              "It is in /home/user/.config/ovrik."},
             true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No unbound-shortcut lines are passed here; the next test covers them.
        EXPECT_EQ(ConfigFileBanner::forStatus(c.status, kFile, c.hotReload, {}, c.trayMenu), c.banner);
    }
}

// A shortcut that is no chord stays unbound: the note names the binding, the word at fault and
// the words that would do, beside whatever reading left out.
TEST(ConfigFileBanner, NamesEachUnboundShortcutAndTheWordAtFault) {
    // Only shortcuts in force are checked: "Off" holds nonsense but is skipped, and "super" is
    // accepted as an alias.
    Config config;
    config.applications = {
        {"XTerm", {"debian-xterm", {"optoin", "t"}, true}},
        {"Editor", {"editor", {"super", "e"}, true}}, // "super" is the Super key
        {"Off", {"off", {"nonsense"}, false}},        // not in force: nothing to say
    };
    config.spaces = {{3, {"control", "three"}, true}};
    // The hint lists each accepted modifier with its aliases in parentheses.
    const std::string modifiers = "the modifiers are \"control\" (\"ctrl\"), \"option\" (\"opt\", \"alt\"), "
                                  "\"shift\" and \"command\" (\"cmd\", \"super\")";
    const auto lines = ConfigFileBanner::unboundShortcuts(config);
    // Two lines, the application's before the desktop's.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "The shortcut [\"optoin\", \"t\"] of \u201cXTerm\u201d is left unbound: \"optoin\" is not "
              "a modifier; " +
                  modifiers + ".");
    // Only the start of the key message is fixed; the rest is not checked.
    EXPECT_TRUE(lines[1].starts_with("The shortcut [\"control\", \"three\"] of desktop 3 is left unbound: "
                                     "\"three\" is not a key; a key is one character, or \"delete\""))
        << lines[1];

    // With no other problem, the shortcut lines alone make a warning that counts them. Its lines
    // are those shortcut lines unchanged, with no copy line.
    const auto alone = ConfigFileBanner::forStatus({}, kFile, true, lines);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->kind, Kind::warning);
    EXPECT_EQ(alone->title, "Ovrik couldn't use 2 parts of config.json");
    // Saving writes such a shortcut back as it stands: no copy is needed for it.
    EXPECT_EQ(alone->lines, lines);

    ConfigFileStatus repaired;
    repaired.repairs.push_back({ConfigRepair::Kind::ignoredKey, "\"k\" in options", {}, {}});
    // One repair plus two shortcuts gives 3 parts. The lines run repairs, then shortcuts, then the
    // copy line.
    const auto both = ConfigFileBanner::forStatus(repaired, kFile, true, lines);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->title, "Ovrik couldn't use 3 parts of config.json");
    EXPECT_EQ(both->lines,
              (std::vector<std::string>{
                  "Ignored unknown key \"k\" in options.", lines[0], lines[1],
                  "The next change made here keeps the file as it is now as a copy beside it first."}));

    // The file itself unusable comes first.
    const auto broken = ConfigFileBanner::forStatus(withProblem(Problem::unreadable, "Permission denied"),
                                                    kFile, true, lines);
    ASSERT_TRUE(broken);
    // The unreadable file's error wins over the shortcut warning.
    EXPECT_EQ(broken->kind, Kind::error);
}

} // namespace
} // namespace ovrik
