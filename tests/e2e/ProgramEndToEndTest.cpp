// The program itself, as a user starts it: build/src/ovrik with a configuration file in a
// temporary HOME, driven by chords typed with xdotool and judged only by what the window manager
// says (_NET_ACTIVE_WINDOW, _NET_CURRENT_DESKTOP).
#include "e2e/XDesktop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace ovrik;
namespace fs = std::filesystem;

namespace {

class ProgramEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-program-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        fs::create_directories(home / ".config/ovrik");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGTERM);
            waitpid(program, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    void writeConfig(const std::string& json) { std::ofstream(home / ".config/ovrik/config.json") << json; }

    // Starts the program with HOME and the XDG folders in the temporary folder; true once it
    // listens on its single-instance socket, which it opens when launching is done and its keys
    // are grabbed (the lock file beside it is taken first thing, long before).
    bool startProgram() {
        std::vector<std::string> env = test::XDesktop::environmentIn(home);
        std::vector<char*> envp;
        for (auto& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::string exe = OVRIK_BINARY_DIR "/src/ovrik";
        char* argv[] = {exe.data(), nullptr};
        if (posix_spawn(&program, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return false;
        return test::XDesktop::waitFor(
            [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "runtime")); },
            std::chrono::seconds(15));
    }
    bool running() { return program > 0 && waitpid(program, nullptr, WNOHANG) == 0; }
    // Just after it starts listening the program is not yet idle: loaded, it reads the desktop
    // seconds late. The window manager's focus reports carry no time, so of two focus changes it
    // reads back to back the first is, rightly, a window the user only passed through. A chord
    // answered, and let go with Escape, says it has caught up.
    void waitUntilCaughtUp() {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        ASSERT_TRUE(desk.waitFor([&] { return desk.showsWindowOf(program); }));
        desk.xdotool({"key", "Escape"});
        desk.xdotool({"keyup", "alt"});
        ASSERT_TRUE(desk.waitFor([&] { return !desk.showsWindowOf(program); }));
    }

    test::XDesktop desk;
    fs::path home;
    pid_t program = -1;
};

// The focus is what the window manager says; a user who works in a window stays there a while,
// longer than a manager's pass on its way to another window.
void userStays(test::XDesktop& desk) {
    desk.waitFor([] { return false; }, std::chrono::milliseconds(600));
}

} // namespace

TEST_F(ProgramEndToEndTest, HeldApplicationChordCyclesXtermProcessesAndReleaseCrossesDesktops) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 100 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    // Three xterm processes, each alone on its desktop, there before the program: windows that
    // appear later reach its window list a moment after they do, and a chord pressed within that
    // moment rightly shows the list as it was.
    auto other = desk.spawnTestClient("ovrik-program-other", "OvrikProgramOther", {"ovrik-program-other"});
    auto a = desk.spawnXterm("ovrik-program-a", 0);
    auto b = desk.spawnXterm("ovrik-program-b", 1);
    auto c = desk.spawnXterm("ovrik-program-c", 2);
    desk.setDesktop(0);
    desk.activate(other.windows[0]);
    ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == other.windows[0]; }));
    ASSERT_TRUE(startProgram());
    // Else b, read back to back with a, would fall behind c.
    ASSERT_NO_FATAL_FAILURE(waitUntilCaughtUp());

    // The second xterm was used last before the first.
    for (auto w : {c.window, b.window, a.window}) {
        desk.activate(w);
        ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == w; }));
        userStays(desk);
    }
    ASSERT_EQ(desk.currentDesktop(), 0u);

    // Each hold shows the overlay, starts on the window used before the focused one and
    // activates the selection on release, on its own desktop.
    auto holdAndRelease = [&](int presses) {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        bool shown = desk.waitFor([&] { return desk.showsWindowOf(program); });
        for (int i = 1; i < presses; ++i)
            desk.xdotool({"key", "t"});
        desk.xdotool({"keyup", "alt"});
        return shown;
    };
    auto lands = [&](const test::XDesktop::Client& x, uint32_t desktop) {
        return desk.waitFor(
            [&] { return desk.activeWindow() == x.window && desk.currentDesktop() == desktop; });
    };
    EXPECT_TRUE(holdAndRelease(1)) << "the overlay";
    EXPECT_TRUE(lands(b, 1)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(holdAndRelease(1));
    EXPECT_TRUE(lands(a, 0)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(holdAndRelease(2));
    EXPECT_TRUE(lands(c, 2)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(running());
}

// A chord pressed as soon as the program is up already works: people press their chords right
// after logging in.
TEST_F(ProgramEndToEndTest, FirstChordPressedOnceTheProgramIsUpBringsTheApplicationForward) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    auto other = desk.spawnTestClient("ovrik-first-other", "OvrikFirstOther", {"ovrik-first-other"});
    auto a = desk.spawnXterm("ovrik-first-a", 0);
    desk.setDesktop(0);
    desk.activate(other.windows[0]);
    ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == other.windows[0]; }));

    // Up means listening, which it does once its chords are grabbed (about 0.1 s after launch
    // here; bench/desktop_load.sh measures it): the very first press must already count.
    ASSERT_TRUE(startProgram());
    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(desk.waitFor([&] { return desk.activeWindow() == a.window; }))
        << "the first chord did nothing; active window " << desk.activeWindow().value_or(0);
    EXPECT_TRUE(running());
}

namespace {

enum class FocusBy { click, activation };

// Between the program's own switches the user moves the focus by hand: by clicking into a
// window, or through the window manager's activation request as pagers and launchers do.
class UsersOwnFocusTest : public ProgramEndToEndTest, public ::testing::WithParamInterface<FocusBy> {
protected:
    bool goTo(xcb_window_t w) {
        if (GetParam() == FocusBy::click)
            desk.click(w);
        else
            desk.activate(w);
        if (!desk.waitFor([&] { return desk.activeWindow() == w; }))
            return false;
        userStays(desk);
        return true;
    }
};

} // namespace

// Xterms A, B, C and D used in that order, then another application. Each chord starts from the
// window the user used last, whatever the program brought forward before: a quick press, the
// order a hold shows (read from where a second press lands) and the window the close key takes.
TEST_P(UsersOwnFocusTest, ChordsStartFromTheWindowTheUserUsedLast) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 100,
               "actions": { "close-window": "w" } },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    auto other = desk.spawnTestClient("ovrik-order-other", "OvrikOrderOther", {"ovrik-order-other"});
    std::vector<test::XDesktop::Client> x;
    for (const char* title : {"ovrik-order-a", "ovrik-order-b", "ovrik-order-c", "ovrik-order-d"})
        x.push_back(desk.spawnXterm(title));
    // Side by side, so that each click lands where it is aimed.
    for (size_t i = 0; i < x.size(); ++i)
        desk.place(x[i].window, 40 + static_cast<int>(i) * 380, 60);
    desk.place(other.windows[0], 40, 500);
    ASSERT_TRUE(startProgram());
    ASSERT_NO_FATAL_FAILURE(waitUntilCaughtUp());
    const auto &a = x[0], &b = x[1], &c = x[2], &d = x[3];
    const xcb_window_t elsewhere = other.windows[0];
    for (auto w : {a.window, b.window, c.window, d.window, elsewhere})
        ASSERT_TRUE(goTo(w));

    auto lands = [&](const test::XDesktop::Client& on) {
        return desk.waitFor([&] { return desk.activeWindow() == on.window; });
    };
    auto title = [&] {
        auto active = desk.activeWindow();
        for (auto& xterm : x)
            if (active == xterm.window)
                return "active: " + xterm.title;
        return std::string(active == elsewhere ? "active: the other application" : "active: none");
    };
    auto quickPress = [&] { desk.xdotool({"key", "alt+t"}); };
    // Holds the chord until the overlay shows, presses the keys, and lets go.
    auto hold = [&](const std::vector<std::string>& keys) {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        bool shown = desk.waitFor([&] { return desk.showsWindowOf(program); });
        for (auto& key : keys)
            desk.xdotool({"key", key});
        return shown;
    };
    auto letGo = [&] { desk.xdotool({"keyup", "alt"}); };

    quickPress();
    EXPECT_TRUE(lands(d)) << title();

    ASSERT_TRUE(goTo(b.window));
    ASSERT_TRUE(goTo(elsewhere));
    quickPress();
    EXPECT_TRUE(lands(b)) << "quick press: " << title();

    // The overlay lists C, then B: a second press lands on B.
    ASSERT_TRUE(goTo(c.window));
    ASSERT_TRUE(goTo(elsewhere));
    EXPECT_TRUE(hold({"t"}));
    letGo();
    EXPECT_TRUE(lands(b)) << "hold: " << title();

    // The close key takes A, at the top of the list; B moves up and is brought forward.
    ASSERT_TRUE(goTo(a.window));
    ASSERT_TRUE(goTo(elsewhere));
    EXPECT_TRUE(hold({"w"}));
    EXPECT_TRUE(desk.waitFor([&] { return !desk.isClient(a.window); })) << "A is still open";
    letGo();
    EXPECT_TRUE(lands(b)) << "close key: " << title();
    for (auto* kept : {&b, &c, &d})
        EXPECT_TRUE(desk.isClient(kept->window)) << kept->title << " was closed";
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Ways, UsersOwnFocusTest, ::testing::Values(FocusBy::click, FocusBy::activation),
                         [](const ::testing::TestParamInfo<FocusBy>& info) {
                             return info.param == FocusBy::click ? "ByClick" : "ByActivation";
                         });

// The search switcher takes the keyboard without the window manager, and Escape gives it back to
// the window that had it, also under managers that do not do so themselves (icewm, fluxbox and
// xfwm4 leave it nowhere).
TEST_F(ProgramEndToEndTest, SearchSwitcherGivesTheKeyboardBackOnEscape) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "center-mouse-cursor": false },
  "palette": { "enabled": true, "shortcut": ["control", "option", "p"] }
})");
    auto a = desk.spawnXterm("ovrik-giveback-a");
    auto b = desk.spawnXterm("ovrik-giveback-b");
    ASSERT_TRUE(startProgram());
    for (auto w : {a.window, b.window}) {
        desk.activate(w);
        ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == w && desk.keyboardFocus() == w; }));
    }
    for (int opening = 0; opening < 2; ++opening) {
        desk.xdotool({"key", "ctrl+alt+p"});
        ASSERT_TRUE(desk.waitFor([&] {
            return desk.showsWindowOf(program) && desk.keyboardFocus() != b.window;
        })) << "the search switcher did not take the keyboard";
        desk.xdotool({"key", "Escape"});
        EXPECT_TRUE(desk.waitFor([&] { return !desk.showsWindowOf(program); }));
        // The manager marks B active only once it has heard the focus come back, a moment after.
        EXPECT_TRUE(desk.waitFor([&] {
            return desk.keyboardFocus() == b.window && desk.activeWindow() == b.window;
        })) << "keyboard in "
            << desk.keyboardFocus().value_or(0) << ", active " << desk.activeWindow().value_or(0) << ", not "
            << b.window;
    }
    EXPECT_TRUE(running());
}

namespace {

enum class Press { quick, hold };

class DesktopTripTest : public ProgramEndToEndTest, public ::testing::WithParamInterface<Press> {};

} // namespace

// Xterms mail, build and notes on the first desktop, logs on the second. From mail a quick press
// brings build forward; the user goes to logs with `wmctrl -a`, works there, and comes back to
// mail the same way. On the way back the window manager may focus build, the last window used
// on that desktop, for a moment (openbox does): that is not the user's use. A quick press goes
// back to logs, and a hold lists logs, then build, so a second press lands on build.
TEST_P(DesktopTripTest, AWindowTheManagerPassesThroughIsNotTheUsers) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 100 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    auto notes = desk.spawnXterm("ovrik-trip-notes");
    auto build = desk.spawnXterm("ovrik-trip-build");
    auto mail = desk.spawnXterm("ovrik-trip-mail");
    auto logs = desk.spawnXterm("ovrik-trip-logs", 1);
    desk.setDesktop(0);
    ASSERT_TRUE(startProgram());
    ASSERT_NO_FATAL_FAILURE(waitUntilCaughtUp());

    const std::vector<test::XDesktop::Client> all{notes, build, mail, logs};
    auto active = [&] {
        for (auto& xterm : all)
            if (desk.activeWindow() == xterm.window)
                return "active: " + xterm.title;
        return std::string("active: none");
    };
    auto lands = [&](const test::XDesktop::Client& on) {
        return desk.waitFor([&] { return desk.activeWindow() == on.window; });
    };
    auto wmctrl = [&](const test::XDesktop::Client& to) {
        ASSERT_EQ(test::XDesktop::run({"wmctrl", "-a", to.title}), 0);
        ASSERT_TRUE(lands(to)) << "wmctrl -a " << to.title << ", " << active();
        userStays(desk);
    };
    for (auto* used : {&notes, &build, &mail}) {
        desk.activate(used->window);
        ASSERT_TRUE(lands(*used)) << active();
        userStays(desk);
    }
    desk.xdotool({"key", "alt+t"});
    ASSERT_TRUE(lands(build)) << active();
    userStays(desk);
    wmctrl(logs);
    ASSERT_EQ(desk.currentDesktop(), 1u);
    wmctrl(mail);
    ASSERT_EQ(desk.currentDesktop(), 0u);

    if (GetParam() == Press::quick) {
        desk.xdotool({"key", "alt+t"});
        EXPECT_TRUE(lands(logs)) << "quick press: " << active();
    } else {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        EXPECT_TRUE(desk.waitFor([&] { return desk.showsWindowOf(program); }));
        desk.xdotool({"key", "t"});
        desk.xdotool({"keyup", "alt"});
        EXPECT_TRUE(lands(build)) << "hold, second press: " << active();
    }
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Presses, DesktopTripTest, ::testing::Values(Press::quick, Press::hold),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             return info.param == Press::quick ? "QuickPress" : "Hold";
                         });

// xterm writes a title that Latin-1 cannot hold as compound text (WM_NAME, no _NET_WM_NAME). The
// search switcher finds the window by a word of its Greek title and brings it forward.
TEST_F(ProgramEndToEndTest, SearchSwitcherFindsAWindowByItsGreekTitle) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "center-mouse-cursor": false },
  "palette": { "enabled": true, "shortcut": ["control", "option", "p"] }
})");
    auto greek = desk.spawnProgram({"env", "LC_ALL=C.UTF-8", "xterm", "-T", "Ωmega: Άλφα — δοκιμή",
                                    "-geometry", "60x10", "-e", "sleep", "600"});
    ASSERT_EQ(greek.windows.size(), 1u);
    auto other = desk.spawnXterm("ovrik-greek-other");
    // Keys for the Greek letters typed below, in the keymap before the program starts: xdotool
    // would otherwise remap a key for each letter as it types, and the program may read a key
    // before it has heard of its new meaning.
    const std::vector<std::string> letters{"Greek_delta", "Greek_omicron", "Greek_kappa", "Greek_iota",
                                           "Greek_mu"};
    const std::vector<int> unused{217, 219, 222, 230, 248}; // no symbol in the X server's default map
    struct RestoreKeys {
        std::vector<int> keys;
        ~RestoreKeys() {
            for (int key : keys)
                test::XDesktop::run({"xmodmap", "-e", "keycode " + std::to_string(key) + " ="});
        }
    } restore{unused};
    for (size_t i = 0; i < letters.size(); ++i)
        ASSERT_EQ(test::XDesktop::run(
                      {"xmodmap", "-e", "keycode " + std::to_string(unused[i]) + " = " + letters[i]}),
                  0);
    desk.activate(other.window);
    ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == other.window; }));
    ASSERT_TRUE(startProgram());

    // The first opening lists the windows while the query is typed; Enter before the list has
    // come closes it with nothing chosen, and the next opening starts from the list it kept.
    bool brought = false;
    for (int opening = 0; opening < 3 && !brought; ++opening) {
        desk.xdotool({"key", "ctrl+alt+p"});
        ASSERT_TRUE(desk.waitFor([&] {
            return desk.showsWindowOf(program) && desk.keyboardFocus() != other.window;
        })) << "the search switcher did not take the keyboard";
        desk.xdotool({"key", "--delay", "50", "Greek_delta", "Greek_omicron", "Greek_kappa", "Greek_iota",
                      "Greek_mu"});
        desk.xdotool({"key", "Return"});
        brought = desk.waitFor([&] { return desk.activeWindow() == greek.windows[0]; });
        ASSERT_TRUE(desk.waitFor([&] { return !desk.showsWindowOf(program); }));
    }
    EXPECT_TRUE(brought) << "active " << desk.activeWindow().value_or(0) << ", not " << greek.windows[0];
    EXPECT_TRUE(running());
}
