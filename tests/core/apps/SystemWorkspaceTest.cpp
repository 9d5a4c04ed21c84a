/*
 * Tests SystemWorkspace over a simulated desktop, platform workspace and set of installed
 * applications. Covered are listing the running instances of a bundle id, activating and
 * terminating them, and launching from installed desktop entries. Processes added to the shared
 * desktop are what the workspace lists. Launches reach the simulated platform workspace, which
 * records each argument list and its launch options. Tests that check logging install a capturing
 * sink before acting and clear it afterwards, so the records cover only the calls made in between.
 */
#include "core/apps/SystemWorkspace.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {
// Members are initialised in declaration order, each simulated object taking the one above it, so
// workspace must stay last to find both its dependencies already built.
struct Apps {
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(rt);
    std::shared_ptr<sim::SimWorkspace> platformWorkspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    SystemWorkspace workspace{platformWorkspace, installed};
};
} // namespace

TEST(SystemWorkspace, RunningInstancesInThePlatformsOrderWithAbsentFieldsAbsent) {
    Apps a;
    EXPECT_TRUE(a.workspace.getRunningApplications("com.example.term").empty());
    // Only this instance gets an icon, so the listing can show one instance with an icon and one
    // without.
    a.desktop->addProcess(10, "com.example.term", "Terminal").icon =
        platform::IconRef{"utilities-terminal", ""};
    a.desktop->addProcess(11, "com.example.other", "Other");
    a.desktop->addProcess(12, "com.example.term", std::nullopt);
    // Only pid 12 is frontmost, so it alone should report isActive; pid 11 has another bundle id
    // and is filtered out, leaving 10 then 12 in the order they were added.
    a.desktop->setFrontmost(12);
    auto apps = a.workspace.getRunningApplications("com.example.term");
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].processIdentifier, 10);
    EXPECT_EQ(apps[0].localizedName, "Terminal");
    EXPECT_EQ(apps[0].icon->themeName, "utilities-terminal");
    EXPECT_FALSE(apps[0].isActive);
    EXPECT_EQ(apps[1].processIdentifier, 12);
    // A process added with no name keeps localizedName empty instead of getting a substitute.
    EXPECT_FALSE(apps[1].localizedName.has_value());
    EXPECT_FALSE(apps[1].icon.has_value());
    EXPECT_TRUE(apps[1].isActive);
}

TEST(SystemWorkspace, ActivateActsOnItsOwnInstanceUntilItExits) {
    Apps a;
    a.desktop->addProcess(10, "com.example.term", "Terminal");
    a.desktop->addProcess(12, "com.example.term", "Terminal");
    // first is taken from one listing and later from another, so each is checked to act on its own
    // pid rather than on whatever is running under the bundle id.
    auto first = a.workspace.getRunningApplications("com.example.term").front();
    auto later = a.workspace.getRunningApplications("com.example.term");
    EXPECT_TRUE(first.activate());
    EXPECT_EQ(a.desktop->frontmost(), 10);
    a.desktop->exitProcess(10);
    // After pid 10 exits, the journal still records a second activate of pid 10, so the call is
    // attempted on its own pid and reported as failed, never redirected to pid 12.
    EXPECT_FALSE(first.activate());
    EXPECT_TRUE(later[1].activate());
    EXPECT_EQ(a.desktop->journal(),
              (std::vector<std::string>{"activate pid=10", "activate pid=10", "activate pid=12"}));
}

TEST(SystemWorkspace, LaunchStartsTheInstalledEntrysArgumentListOnly) {
    Apps a;
    platform::InstalledApplication term;
    term.bundleId = "com.example.term";
    term.name = "Terminal";
    // Shell metacharacters in the arguments show whether the list is handed over unchanged instead
    // of being joined into a command line.
    term.exec = {"/usr/bin/term", "--title", "a; rm -rf ~", "$(id)"};
    a.installed->add(term);
    platform::InstalledApplication broken;
    broken.bundleId = "com.example.broken";

    // No added entry has any of these three ids, and a path equal to term's program is not treated
    // as an id, so nothing is launched.
    a.workspace.launchApplication("com.example.unknown", "Unknown");
    a.workspace.launchApplication("com.example.broken", "Broken");
    a.workspace.launchApplication("/usr/bin/term", "Path");
    EXPECT_TRUE(a.platformWorkspace->launches().empty());

    a.workspace.launchApplication("com.example.term", "Term");
    ASSERT_EQ(a.platformWorkspace->launches().size(), 1u);
    EXPECT_EQ(a.platformWorkspace->launches().front(), term.exec); // each argument passed as it is
}

// A chord for an application that cannot be started says why, naming the desktop entry.
TEST(SystemWorkspace, ALaunchThatFailsIsLoggedWithTheEntryAndTheReason) {
    auto log = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(log);
    Apps a;
    platform::InstalledApplication gone;
    gone.bundleId = "com.example.gone";
    gone.location = "/usr/share/applications/com.example.gone.desktop";
    gone.exec = {"gone-program", "--new"};
    a.installed->add(gone);
    // empty starts as a copy of gone, so only its id, location and empty argument list set its
    // failure apart.
    platform::InstalledApplication empty = gone;
    empty.bundleId = "com.example.empty";
    empty.location = "/home/u/.local/share/applications/com.example.empty.desktop";
    empty.exec = {};
    a.installed->add(empty);

    // The injected failure hits only the first launch. Empty and Unknown then fail for their own
    // reasons, and the second Gone starts, giving three log records and one recorded launch.
    a.desktop->injectFailure("launch");
    a.workspace.launchApplication("com.example.gone", "Gone");
    a.workspace.launchApplication("com.example.empty", "Empty");
    a.workspace.launchApplication("com.example.unknown", "Unknown");
    a.workspace.launchApplication("com.example.gone", "Gone"); // the failure was injected once
    Log::setSink(nullptr);

    const auto records = log->records();
    // If the count is wrong, the last message is printed to show what was logged.
    ASSERT_EQ(records.size(), 3u) << log->messages().back();
    EXPECT_EQ(records[0].level, platform::LogLevel::Error);
    EXPECT_EQ(records[0].message, "cannot start Gone (bundle-id \"com.example.gone\") from its desktop entry "
                                  "/usr/share/applications/com.example.gone.desktop: no program "
                                  "\"gone-program\" on the PATH");
    EXPECT_EQ(records[1].message,
              "cannot start Empty (bundle-id \"com.example.empty\"): its desktop entry "
              "/home/u/.local/share/applications/com.example.empty.desktop names no program");
    EXPECT_EQ(
        records[2].message,
        "cannot start Unknown (bundle-id \"com.example.unknown\"): no installed desktop entry has that name");
    EXPECT_EQ(a.platformWorkspace->launches().size(), 1u);
}

// A binding whose bundle-id names no desktop entry, though windows of that class are open under
// another entry's id (xterm's windows are Debian's "debian-xterm"), is told which id to use.
TEST(SystemWorkspace, ABundleIdThatIsAWindowClassIsToldTheIdItsWindowsGoBy) {
    auto log = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(log);
    Apps a;
    // Window classes let a failed launch point at the bundle ids whose windows use the requested
    // name; the two debian-xterm processes share one id, which the message names once.
    a.desktop->addProcess(10, "debian-xterm", "XTerm").windowClasses = {"XTerm", "xterm"};
    a.desktop->addProcess(11, "debian-xterm", "XTerm").windowClasses = {"XTerm", "xterm"};
    a.desktop->addProcess(12, "xterm-ng", "Other").windowClasses = {"xterm"};
    a.desktop->addProcess(13, "org.example.Editor", "Editor").windowClasses = {"Editor", "editor"};
    a.desktop->addProcess(14, "dummy", "Dummy"); // no classes known
    a.workspace.launchApplication("xterm", "Terminal");
    // XTERM is expected to match class xterm, so class matching ignores case while the message
    // repeats the name as the caller wrote it.
    a.workspace.launchApplication("XTERM", "Shouting");
    a.workspace.launchApplication("editor", "Editor");
    a.workspace.launchApplication("org.example.Editor", "Same id"); // its own id: nothing to point at
    a.workspace.launchApplication("calc", "Calculator");
    Log::setSink(nullptr);
    const std::string none = "no installed desktop entry has that name";
    EXPECT_EQ(
        log->messages(),
        (std::vector<std::string>{
            "cannot start Terminal (bundle-id \"xterm\"): " + none +
                "; windows of class \"xterm\" are open under the bundle-id \"debian-xterm\" or \"xterm-ng\"",
            "cannot start Shouting (bundle-id \"XTERM\"): " + none +
                "; windows of class \"XTERM\" are open under the bundle-id \"debian-xterm\" or \"xterm-ng\"",
            "cannot start Editor (bundle-id \"editor\"): " + none +
                "; windows of class \"editor\" are open under the bundle-id \"org.example.Editor\"",
            "cannot start Same id (bundle-id \"org.example.Editor\"): " + none,
            "cannot start Calculator (bundle-id \"calc\"): " + none}));
    EXPECT_TRUE(a.platformWorkspace->launches().empty());
}

// The entry's working folder and its need of a terminal go with its argument list; a launch that
// fails is told to the user, naming the application and the entry.
TEST(SystemWorkspace, AnEntrysFolderAndTerminalGoWithItAndAFailureIsTold) {
    Apps a;
    std::vector<std::pair<std::string, std::string>> told;
    // Collects each title and text that would be shown to the user; it stays unused for a
    // successful launch and for an id with no entry.
    a.workspace.onLaunchFailure = [&](const std::string& title, const std::string& text) {
        told.push_back({title, text});
    };
    platform::InstalledApplication top;
    top.bundleId = "top";
    top.name = "Task Manager";
    top.location = "/usr/share/applications/top.desktop";
    top.exec = {"top"};
    top.workingDirectory = "/srv/work";
    top.terminal = true;
    a.installed->add(top);
    a.workspace.launchApplication("top", "Top");
    // The working directory and terminal flag come from the entry and travel with its argument
    // list as one LaunchOptions value per launch.
    EXPECT_EQ(a.platformWorkspace->launchOptions(),
              (std::vector<platform::LaunchOptions>{{"/srv/work", true}}));
    EXPECT_TRUE(told.empty());

    a.desktop->injectFailure("launch");
    a.workspace.launchApplication("top", "Top");
    // The title uses the entry's name, Task Manager, not the caller's label Top, and the text
    // names the missing program and the entry's file.
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                        {"Ovrik couldn't start Task Manager",
                         "No program \"top\" on the PATH.\n\nIts desktop entry is "
                         "/usr/share/applications/top.desktop."}}));
    a.workspace.launchApplication("unknown", "Unknown"); // a chord bound to a window class: nothing to tell
    EXPECT_EQ(told.size(), 1u);
}

// An entry whose Exec line is no command line is not run, whatever part of it looks runnable:
// the user is told which entry and why.
TEST(SystemWorkspace, AnEntryWithAMalformedExecLineIsNotRunAndTheReasonIsTold) {
    auto log = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(log);
    Apps a;
    std::vector<std::pair<std::string, std::string>> told;
    a.workspace.onLaunchFailure = [&](const std::string& title, const std::string& text) {
        told.push_back({title, text});
    };
    platform::InstalledApplication bad;
    bad.bundleId = "bad";
    bad.name = "Bad Entry";
    bad.location = "/home/u/.local/share/applications/bad.desktop";
    bad.exec = {"bad"}; // what a guess at the line would run
    // A non-empty execProblem blocks the launch even though exec holds something that could be
    // run.
    bad.execProblem = "a quote that is never closed";
    a.installed->add(bad);
    a.workspace.launchApplication("bad", "Bad");
    Log::setSink(nullptr);
    EXPECT_TRUE(a.platformWorkspace->launches().empty());
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                        {"Ovrik couldn't start Bad Entry",
                         "Its Exec line is not valid: it has a quote that is never closed.\n\nIts desktop "
                         "entry is /home/u/.local/share/applications/bad.desktop."}}));
    // One log record uses the caller's label Bad, while the dialog above uses the entry's name.
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(
        log->records()[0].message,
        "cannot start Bad (bundle-id \"bad\"): the Exec line of its desktop entry "
        "/home/u/.local/share/applications/bad.desktop is not valid: it has a quote that is never closed");
}

TEST(SystemWorkspace, TerminateAsksEachInstanceOnce) {
    Apps a;
    // With no matching process, nothing is asked of the desktop.
    a.workspace.terminateApplications("com.example.term");
    EXPECT_TRUE(a.desktop->journal().empty());
    a.desktop->addProcess(10, "com.example.term", "Terminal");
    a.desktop->addProcess(11, "com.example.other", "Other");
    a.desktop->addProcess(12, "com.example.term", "Terminal");
    a.workspace.terminateApplications("com.example.term");
    // Only pids of the given bundle id are asked, each once, in the order they were added.
    EXPECT_EQ(a.desktop->journal(), (std::vector<std::string>{"terminate pid=10", "terminate pid=12"}));
}
