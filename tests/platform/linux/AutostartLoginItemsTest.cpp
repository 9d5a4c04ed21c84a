/*
 * Tests the Linux launch-at-login entry: how the program path is quoted into an Exec value, which
 * binary a build chooses to start, where the entry file lives, and how status, registerItem and
 * unregisterItem treat whatever is already in that file. Each test works inside a test::TempHome,
 * and the tests expect entryPath to resolve into that home. Files are seeded with put and read
 * back with slurp. Entries carrying the X-Ovrik-Managed mark, or the older unmarked form with the
 * same quoted Exec, count as the program's own. Any other content is a user entry, which both
 * register and unregister refuse to touch.
 */
#include "platform/linux/AutostartLoginItems.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

using namespace ovrik;
using linux_::AutostartLoginItems;
using platform::LoginItemStatus;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into a string; a file that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so tests can seed deeply nested paths in one call. An empty
// text still creates the file.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(AutostartLoginItems, ExecQuotesThePathForDesktopEntries) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // The path is wrapped in double quotes. Inside them, '"', '$', '`' and '\' get a backslash,
    // which is itself doubled for the entry's string-escape layer, and '%' is doubled so it is not
    // read as a field code. A real newline or tab becomes the \n or \t escape, while ; | & < > ~ *
    // ? # ( ) pass through unchanged.
    const Case cases[] = {
        {"/usr/bin/ovrik", R"("/usr/bin/ovrik")"},
        {"/opt/My Apps/ovrik", R"("/opt/My Apps/ovrik")"},
        {"/opt/it's \"quoted\"/ovrik", R"("/opt/it's \\"quoted\\"/ovrik")"},
        {"/opt/100%/ovrik %f", R"("/opt/100%%/ovrik %%f")"},
        {"/opt/$HOME/`id`/ovrik", R"("/opt/\\$HOME/\\`id\\`/ovrik")"},
        {"/opt/back\\slash/ovrik", R"("/opt/back\\\\slash/ovrik")"},
        {"/opt/new\nline\tand;|&<>~*?#()/ovrik", R"("/opt/new\nline\tand;|&<>~*?#()/ovrik")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartLoginItems::execValue(c.path), c.exec) << c.path;
}

// Started from its build folder, the program has launch at login start the program that build
// was installed as, while that is there; anywhere else it starts itself.
TEST(AutostartLoginItems, ABuildsOwnBinaryPointsAtItsInstall) {
    test::TempHome home;
    // Mimics a build folder whose installed-program file records where that build was installed.
    const std::string build = home.file("clone/build");
    const std::string inBuild = build + "/src/ovrik";
    const std::string installed = home.file("prefix/bin/ovrik");
    put(inBuild, "");
    put(installed, "");
    // Only `installed` gets the execute bit; not-executable stays a plain file, so the "install
    // not a program" case turns on that bit alone.
    fs::permissions(installed, fs::perms::owner_all);
    put(home.file("prefix/bin/not-executable"), "");
    struct Case {
        const char* name;
        std::string running;
        std::optional<std::string> record; // what the install wrote; absent: never installed
        std::string expected;
    };
    // The recorded install, minus its trailing newline, is chosen only when the running binary
    // lies inside the build folder and the record is an absolute path to an existing executable.
    // "build-other" starts with the same characters as "build" but is not inside it, so a plain
    // string-prefix check would pick the install wrongly.
    const Case cases[] = {
        {"installed", inBuild, installed + "\n", installed},
        {"never installed", inBuild, std::nullopt, inBuild},
        {"install removed since", inBuild, home.file("prefix/bin/gone") + "\n", inBuild},
        {"install not a program", inBuild, home.file("prefix/bin/not-executable") + "\n", inBuild},
        {"record not a path", inBuild, "ovrik\n", inBuild},
        {"the installed program itself", installed, installed + "\n", installed},
        {"a build folder's namesake", home.file("clone/build-other/src/ovrik"), installed + "\n",
         home.file("clone/build-other/src/ovrik")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is removed before every case, so a file left by an earlier case cannot leak
        // into "never installed".
        fs::remove(build + "/installed-program");
        if (c.record)
            put(build + "/installed-program", *c.record);
        EXPECT_EQ(AutostartLoginItems::programToStart(c.running, build), c.expected);
    }

    // A build folder configured through a link: the running program's own path has the link
    // resolved, and is still the build's.
    fs::create_directory_symlink(home.file("clone"), home.file("linked"));
    put(build + "/installed-program", installed + "\n");
    // Here the build folder is passed through the link while the running path is the real one. The
    // two only agree once both are resolved.
    EXPECT_EQ(AutostartLoginItems::programToStart(inBuild, home.file("linked/build")), installed);
}

TEST(AutostartLoginItems, RegisterWritesTheEntryAndUnregisterRemovesIt) {
    test::TempHome home;
    const std::string program = "/opt/My Apps/100% ovrik";
    // A program path with a space and a '%' makes the written Exec line show both the quoting and
    // the %% doubling.
    AutostartLoginItems items(program);
    const std::string entry = home.file(".config/autostart/ovrik.desktop");
    EXPECT_EQ(AutostartLoginItems::entryPath(), entry);
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

    ASSERT_TRUE(items.registerItem());
    EXPECT_EQ(slurp(entry), "[Desktop Entry]\nType=Application\nName=Ovrik\nExec=\"/opt/My Apps/100%% "
                            "ovrik\"\nX-Ovrik-Managed=true\n");
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    // Exactly one file in the autostart folder: registering leaves no temporary or backup file
    // next to the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(entry).parent_path()), fs::directory_iterator()),
              1);

    ASSERT_TRUE(items.unregisterItem());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(items.unregisterItem()); // nothing left to remove is no failure
}

TEST(AutostartLoginItems, EntryFollowsTheConfigFolder) {
    test::TempHome home;
    // An absolute XDG_CONFIG_HOME is used as is; a relative one is ignored in favour of ~/.config,
    // the same as when it is unset. The variable is unset at the end, so later tests see the
    // default.
    setenv("XDG_CONFIG_HOME", home.file("elsewhere").c_str(), 1);
    EXPECT_EQ(AutostartLoginItems::entryPath(), home.file("elsewhere/autostart/ovrik.desktop"));
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(AutostartLoginItems::entryPath(), home.file(".config/autostart/ovrik.desktop"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartLoginItems::entryPath(), home.file(".config/autostart/ovrik.desktop"));
}

TEST(AutostartLoginItems, AnEntryNotInEffectNeedsRegisteringAgain) {
    struct Case {
        const char* name;
        std::string content;
        LoginItemStatus status;
    };
    // entryContent is the exact text registerItem writes, so the cases build on it by appending
    // keys.
    const std::string ours = AutostartLoginItems::entryContent("/usr/bin/ovrik");
    // Hidden=true, X-GNOME-Autostart-enabled=false, or our entry for another path all report
    // requiresApproval. registerItem rewrites any of them, after which the status is enabled
    // again. An unmarked entry with the same quoted Exec still counts as ours.
    const Case cases[] = {
        {"ours", ours, LoginItemStatus::enabled},
        {"ours, shown", ours + "Hidden=false\n", LoginItemStatus::enabled},
        {"hidden", ours + "Hidden=true\n", LoginItemStatus::requiresApproval},
        {"switched off", ours + "X-GNOME-Autostart-enabled=false\n", LoginItemStatus::requiresApproval},
        {"another program", AutostartLoginItems::entryContent("/old/place/ovrik"),
         LoginItemStatus::requiresApproval},
        {"written before entries were marked", "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/ovrik\"\n",
         LoginItemStatus::enabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home per case, so each case starts with only the entry it writes.
        test::TempHome home;
        put(AutostartLoginItems::entryPath(), c.content);
        AutostartLoginItems items("/usr/bin/ovrik");
        EXPECT_EQ(items.status(), c.status);
        ASSERT_TRUE(items.registerItem());
        EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    }
}

TEST(AutostartLoginItems, FailuresAreReported) {
    test::TempHome home;
    AutostartLoginItems items("/usr/bin/ovrik");
    // A file where the autostart folder should be.
    put(home.file(".config/autostart"), "x");
    // Registering fails when a regular file sits where the autostart folder belongs. The error
    // names that path, and the status stays notRegistered.
    auto r = items.registerItem();
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(home.file(".config/autostart")), std::string::npos) << r.error();
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

    // A folder that is not empty where the entry should be.
    fs::remove(home.file(".config/autostart"));
    put(home.file(".config/autostart/ovrik.desktop/keep"), "x");
    // A non-empty folder at the entry path cannot be removed as a file, so unregistering reports
    // an error that names the entry.
    auto u = items.unregisterItem();
    ASSERT_FALSE(u);
    EXPECT_NE(u.error().find("ovrik.desktop"), std::string::npos) << u.error();
}

TEST(AutostartLoginItems, AHandWrittenEntryIsNeverRewrittenOrRemoved) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Each of these fails to be ours in one way: an unquoted or different Exec, the Exec or the
    // mark outside [Desktop Entry], the mark set to false, or no entry group at all. Each must
    // read as userEntry, make both calls fail, and stay byte for byte as written.
    const Case cases[] = {
        {"another command", "[Desktop Entry]\nType=Application\nExec=/usr/bin/ovrik --verbose\n"},
        {"same program, unquoted", "[Desktop Entry]\nType=Application\nExec=/usr/bin/ovrik\n"},
        {"exec in another group",
         "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=\"/usr/bin/ovrik\"\n"},
        {"mark in another group", "[Desktop Entry]\nExec=sh\n[Desktop Action x]\nX-Ovrik-Managed=true\n"},
        {"mark switched off", "[Desktop Entry]\nExec=sh\nX-Ovrik-Managed=false\n"},
        {"not an entry at all", "just some notes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const std::string entry = AutostartLoginItems::entryPath();
        put(entry, c.content);
        AutostartLoginItems items("/usr/bin/ovrik");
        EXPECT_EQ(items.status(), LoginItemStatus::userEntry);
        auto r = items.registerItem();
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(entry), std::string::npos) << r.error();
        EXPECT_FALSE(items.unregisterItem());
        EXPECT_EQ(slurp(entry), c.content);
    }
}
