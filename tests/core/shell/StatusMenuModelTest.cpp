/*
 * Tests StatusMenuModel's static helpers and its rebuild check. A parameterised table drives rows,
 * tooltip and statusText for combinations of permission, shortcut count and available update. It
 * compares row titles, with "---" standing for a separator. Further tests check each row's
 * command, key and symbol, the rows dropped when update checks are off, when a rebuild is needed,
 * how enabled shortcuts are counted, and how held chords join the tooltip.
 */
#include "core/shell/StatusMenuModel.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

// Flattens rows into titles, adding "---" after any row with separatorAfter set, so expected
// layouts can be written as plain strings.
std::vector<std::string> titlesWithSeparators(const std::vector<MenuRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.title);
        if (r.separatorAfter)
            out.push_back("---");
    }
    return out;
}

struct RowsCase {
    const char* name;
    bool permitted;
    int count;
    const char* update; // none when null
    std::vector<std::string> rows;
    const char* tooltip;
    const char* status;
};

class StatusMenuRows : public testing::TestWithParam<RowsCase> {};

TEST_P(StatusMenuRows, RowsTooltipAndStatusFollowTheState) {
    const auto& c = GetParam();
    // The update starts absent and is set only when the table row names one.
    MenuRenderState state{c.permitted, c.count, std::nullopt};
    if (c.update)
        state.availableUpdate = c.update;
    EXPECT_EQ(titlesWithSeparators(StatusMenuModel::rows(state)), c.rows);
    EXPECT_EQ(StatusMenuModel::tooltip(state.permitted, state.availableUpdate), c.tooltip);
    EXPECT_EQ(StatusMenuModel::statusText(state.permitted, state.shortcutCount), c.status);
}

// The rows present in every state, appended after any state-specific head rows.
const std::vector<std::string> kCommon = {
    "Settings…", "Check for Updates…", "Open Config File", "Reload Config", "---", "Quit Ovrik"};

// Takes head by value and appends kCommon, so each table row gets its own copy.
std::vector<std::string> with(std::vector<std::string> head) {
    head.insert(head.end(), kCommon.begin(), kCommon.end());
    return head;
}

// The setup row comes first, then the update row, each followed by a separator. statusText says
// "shortcut" only for a count of 1 and "shortcuts" otherwise, including 0. Without the permission,
// the count is not shown.
INSTANTIATE_TEST_SUITE_P(
    States, StatusMenuRows,
    testing::Values(
        RowsCase{"active", true, 3, nullptr, with({}), "Ovrik is active.", "Active · 3 shortcuts"},
        RowsCase{"activeOne", true, 1, nullptr, with({}), "Ovrik is active.", "Active · 1 shortcut"},
        RowsCase{"activeNone", true, 0, nullptr, with({}), "Ovrik is active.", "Active · 0 shortcuts"},
        RowsCase{"permissionMissing", false, 3, nullptr, with({"Set Up a Window Manager…", "---"}),
                 "Ovrik needs a window manager that supports EWMH. Click for setup.",
                 "Needs a window manager"},
        RowsCase{"updateAvailable", true, 2, "2.1.0", with({"Update Available (2.1.0)…", "---"}),
                 "Ovrik is active. Version 2.1.0 is available.", "Active · 2 shortcuts"},
        RowsCase{"missingWithUpdate", false, 2, "2.1.0",
                 with({"Set Up a Window Manager…", "---", "Update Available (2.1.0)…", "---"}),
                 "Ovrik needs a window manager that supports EWMH. Click for setup.",
                 "Needs a window manager"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusMenuModel, RowsCarryTheirCommandsKeysAndSymbols) {
    // No permission and update "3", so every optional row appears. The last field is
    // separatorAfter, set on the setup, update and reload rows, which matches the "---" before
    // Quit.
    const auto rows = StatusMenuModel::rows({false, 0, "3"});
    const std::vector<MenuRow> expected = {
        {"Set Up a Window Manager…", MenuCommand::grantPermissions, "", "lock.open", true},
        {"Update Available (3)…", MenuCommand::openLatestRelease, "", "arrow.up.circle", true},
        {"Settings…", MenuCommand::openSettings, ",", "gearshape", false},
        {"Check for Updates…", MenuCommand::checkForUpdates, "", "arrow.down.circle", false},
        {"Open Config File", MenuCommand::openConfigFile, "", "doc.text", false},
        {"Reload Config", MenuCommand::reloadConfig, "r", "arrow.clockwise", true},
        {"Quit Ovrik", MenuCommand::quit, "q", "power", false},
    };
    EXPECT_EQ(rows, expected);
}

TEST(StatusMenuModel, ABuildThatCannotAskForUpdatesOffersNoCheck) {
    // Clearing checksForUpdates drops only the Check for Updates row and changes no separators.
    MenuRenderState state{true, 1, std::nullopt};
    state.checksForUpdates = false;
    EXPECT_EQ(
        titlesWithSeparators(StatusMenuModel::rows(state)),
        (std::vector<std::string>{"Settings…", "Open Config File", "Reload Config", "---", "Quit Ovrik"}));
}

TEST(StatusMenuModel, RebuildsOnlyWhenTheStateChanges) {
    // needsRebuild returns true when the state differs from the last one it saw, and it records
    // that state. lastRenderedState starts empty, so the first call always returns true.
    StatusMenuModel model;
    EXPECT_FALSE(model.lastRenderedState());
    EXPECT_TRUE(model.needsRebuild({false, 2, std::nullopt}));
    EXPECT_FALSE(model.needsRebuild({false, 2, std::nullopt}));
    EXPECT_TRUE(model.needsRebuild({true, 2, std::nullopt}));
    EXPECT_TRUE(model.needsRebuild({true, 3, std::nullopt}));
    EXPECT_TRUE(model.needsRebuild({true, 3, std::string("")})); // present, even empty, differs from absent
    EXPECT_TRUE(model.needsRebuild({true, 3, std::string("1.1")}));
    EXPECT_FALSE(model.needsRebuild({true, 3, std::string("1.1")}));
    EXPECT_EQ(model.lastRenderedState(), (MenuRenderState{true, 3, std::string("1.1")}));
}

TEST(StatusMenuModel, CountsEnabledBindingsWhoseChordParses) {
    Config config;
    config.applications["Terminal"] = {"org.example.Terminal", {"option", "t"}, true};
    config.applications["Files"] = {"org.example.Files", {"option", "t"}, true}; // shared chord counts again
    config.applications["Broken"] = {"org.example.Broken", {"option"}, true};
    config.applications["Off"] = {"org.example.Off", {"option", "o"}, false};
    // Expected 3: Terminal and Files, which share option+t, plus space 1. Off and space 2 are
    // disabled, and the chords of Broken (option alone) and space 3 do not parse.
    config.spaces = {{1, {"control", "1"}, true}, {2, {"control", "2"}, false}, {3, {"nonsense"}, true}};
    EXPECT_EQ(StatusMenuModel::enabledShortcutCount(config), 3);
}

TEST(StatusMenuModel, VersionFallsBackToADash) {
    EXPECT_EQ(StatusMenuModel::appVersion("1.0.0"), "1.0.0");
    // An empty version string is shown as a dash instead of blank text.
    EXPECT_EQ(StatusMenuModel::appVersion(""), "—");
}

// Chords another program holds are named in the tooltip, one line each, once the setup is done.
TEST(StatusMenuModel, TooltipNamesTheChordsAnotherProgramHolds) {
    // Each held chord adds its own line after the base sentence, and after the update sentence
    // when there is one. Without the permission, the setup text stands alone and the chords are
    // not named.
    const std::vector<std::string> taken = {"Alt+Space", "Ctrl+Super+1"};
    EXPECT_EQ(StatusMenuModel::tooltip(true, std::nullopt, taken),
              "Ovrik is active.\nAlt+Space is already used by another program.\n"
              "Ctrl+Super+1 is already used by another program.");
    EXPECT_EQ(StatusMenuModel::tooltip(true, "2.1.0", {"Alt+Space"}),
              "Ovrik is active. Version 2.1.0 is available.\nAlt+Space is already used by another program.");
    EXPECT_EQ(StatusMenuModel::tooltip(false, std::nullopt, taken),
              "Ovrik needs a window manager that supports EWMH. Click for setup.");
}

} // namespace
} // namespace ovrik
