// The program as a user starts it, against what other files and clients may put in its way: an
// icon that is a pipe, a client list of made-up windows. Judged by what the window manager says
// and by the program's own process (its memory, its log).
#include "e2e/XDesktop.h"

#include <QImage>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace ovrik;
namespace fs = std::filesystem;

// The address sanitizer keeps what is freed in quarantine, so memory given back does not show in
// the resident size of a sanitized build.
#if defined(__SANITIZE_ADDRESS__)
#define OVRIK_TEST_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRIK_TEST_ADDRESS_SANITIZER
#endif
#endif

namespace {

class HostileInputEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-hostile-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        fs::create_directories(home / ".config/ovrik");
        fs::create_directories(home / ".local/share/applications");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        if (program > 0 && !stopProgram()) {
            // Held for good (a pipe opened on its main thread): not waited for.
            ::kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    // With HOME and the XDG folders in the temporary folder and its log in a file there; true once
    // it listens on its single-instance socket, which it does once its chords are grabbed.
    bool startProgram() {
        std::vector<std::string> env = test::XDesktop::environmentIn(home);
        std::vector<char*> envp;
        for (auto& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::string exe = OVRIK_BINARY_DIR "/src/ovrik";
        char* argv[] = {exe.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (home / "ovrik.log").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawned = posix_spawn(&program, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        return test::XDesktop::waitFor(
            [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "runtime")); },
            std::chrono::seconds(15));
    }
    bool running() { return program > 0 && waitpid(program, nullptr, WNOHANG) == 0; }
    // Asks the program to end, as a session does; whether it did within the deadline.
    bool stopProgram() {
        if (program <= 0)
            return true;
        ::kill(program, SIGTERM);
        const bool ended = test::XDesktop::waitFor(
            [&] { return waitpid(program, nullptr, WNOHANG) == program; }, std::chrono::seconds(10));
        if (ended)
            program = -1;
        return ended;
    }

    // How many lines of the program's log hold `text`.
    int logLinesWith(const std::string& text) {
        std::ifstream in(home / "ovrik.log");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }

    // The program's resident memory in kB, from /proc.
    long residentKb() {
        std::ifstream in("/proc/" + std::to_string(program) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

    // An entry whose Icon is `icon`, bound to Alt+I, with two windows, beside an xterm bound to
    // Alt+T; the program started with the search switcher on Control+Alt+P, and the xterm active.
    void startWithIcon(const std::string& icon) {
        writeFile(home / ".local/share/applications/ovrik-fifo-icon.desktop",
                  "[Desktop Entry]\nType=Application\nName=Fifo Icon\nExec=true\nIcon=" + icon +
                      "\nStartupWMClass=OvrikFifoIcon\n");
        writeFile(home / ".config/ovrik/config.json", R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 100 },
  "palette": { "enabled": true, "shortcut": ["control", "option", "p"] },
  "applications": {
    "Fifo": { "bundle-id": "ovrik-fifo-icon", "shortcut": ["option", "i"] },
    "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] }
  }
})");
        iconApp = desk.spawnTestClient("ovrik-fifo-icon", "OvrikFifoIcon", {"fifo one", "fifo two"});
        term = desk.spawnXterm("ovrik-fifo-term");
        ASSERT_TRUE(startProgram());
        desk.activate(term.window);
        ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == term.window; }));
    }

    // The search switcher opens and closes twice, the held chord's overlay shows and its release
    // lands, and the next chord works: each shows the entry's icon.
    void exerciseTheIcon() {
        for (int opening = 0; opening < 2; ++opening) {
            desk.xdotool({"key", "ctrl+alt+p"});
            // Escape is for the switcher once it has the keyboard. The first showing builds its
            // window, which a sanitized build on a loaded machine takes seconds to.
            ASSERT_TRUE(desk.waitFor(
                [&] { return desk.showsWindowOf(program) && desk.keyboardFocus() != term.window; },
                std::chrono::seconds(20)))
                << "the search switcher did not open, opening " << opening;
            desk.xdotool({"key", "Escape"});
            ASSERT_TRUE(desk.waitFor([&] { return !desk.showsWindowOf(program); }))
                << "the search switcher did not close, opening " << opening;
        }

        // Held, the application's chord shows the overlay with the icon in its header; released,
        // it brings a window of the application forward.
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "i"});
        EXPECT_TRUE(desk.waitFor([&] { return desk.showsWindowOf(program); })) << "the overlay did not show";
        desk.xdotool({"keyup", "alt"});
        EXPECT_TRUE(desk.waitFor([&] {
            auto active = desk.activeWindow();
            return active == iconApp.windows[0] || active == iconApp.windows[1];
        })) << "active window "
            << desk.activeWindow().value_or(0);
        EXPECT_TRUE(desk.waitFor([&] { return !desk.showsWindowOf(program); }));

        desk.xdotool({"key", "alt+t"});
        EXPECT_TRUE(desk.waitFor([&] { return desk.activeWindow() == term.window; }))
            << "the chord after the icon did nothing";
        EXPECT_TRUE(running());
    }

    test::XDesktop desk;
    fs::path home;
    pid_t program = -1;
    test::XDesktop::Program iconApp;
    test::XDesktop::Client term;
};

} // namespace

// A desktop entry whose icon is a pipe: opening it would wait for a writer for ever. The search
// switcher and the overlay, which show that icon, open and close, the chords keep working, and
// the icon is logged once, not with every showing.
TEST_F(HostileInputEndToEndTest, AnIconThatIsAPipeStallsNothing) {
    const fs::path fifo = home / "icon.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    startWithIcon(fifo.string());
    exerciseTheIcon();
    EXPECT_EQ(logLinesWith("cannot show the icon " + fifo.string() + ": not a regular file"), 1)
        << "the unreadable icon is said once";
}

namespace {

// What another program may have put in the user's icon folders, under the name an entry gives.
struct ThemedIconCase {
    const char* name;
    // Makes it in the user's data folder; the log line the program says of it, once.
    std::function<std::string(const fs::path& icons)> plant;
};

fs::path appsFolder(const fs::path& icons, const char* size) {
    fs::create_directories(icons / "hicolor" / size / "apps");
    return icons / "hicolor" / size / "apps";
}

const ThemedIconCase kThemedIconCases[] = {
    {"AnIconThatIsAPipe",
     [](const fs::path& icons) {
         const fs::path fifo = appsFolder(icons, "48x48") / "ovrik-themed.png";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         return "cannot show the icon " + fifo.string() + ": not a regular file";
     }},
    // The desktop's theme and hicolor are read first; the icon itself is sound.
    {"ThemeIndexesThatArePipes",
     [](const fs::path& icons) {
         QImage image(48, 48, QImage::Format_ARGB32);
         image.fill(Qt::red);
         EXPECT_TRUE(
             image.save(QString::fromStdString((appsFolder(icons, "48x48") / "ovrik-themed.png").string())));
         for (const char* theme : {"hicolor", "Adwaita"}) {
             fs::create_directories(icons / theme);
             EXPECT_EQ(::mkfifo((icons / theme / "index.theme").c_str(), 0600), 0);
         }
         return "cannot read the icon theme index " + (icons / "hicolor/index.theme").string() +
                ": not a regular file";
     }},
    // 4 kB on disk, 120 MB decoded.
    {"AnImageOf5600By5600Pixels",
     [](const fs::path& icons) {
         QImage image(5600, 5600, QImage::Format_Mono);
         image.fill(1);
         const fs::path png = appsFolder(icons, "48x48") / "ovrik-themed.png";
         EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
         return "cannot show the icon " + png.string() + ": 5600×5600 pixels, more than 2048×2048";
     }},
};

void PrintTo(const ThemedIconCase& c, std::ostream* out) {
    *out << c.name;
}

class ThemedIconEndToEndTest : public HostileInputEndToEndTest,
                               public ::testing::WithParamInterface<ThemedIconCase> {};

} // namespace

// An entry names its icon by name, found in the user's icon folders: the program looks it up and
// reads it off its main thread, so whatever is there, the search switcher and the overlay show
// and go, every chord works, what was wrong is said once, and the program ends when asked to.
TEST_P(ThemedIconEndToEndTest, StallsNothing) {
    const std::string said = GetParam().plant(home / ".local/share/icons");
    startWithIcon("ovrik-themed");
    exerciseTheIcon();
    // Said by a reading thread, which a loaded machine may hold back.
    EXPECT_TRUE(desk.waitFor([&] { return logLinesWith(said) > 0; }, std::chrono::seconds(20))) << said;
    EXPECT_EQ(logLinesWith(said), 1) << "said once: " << said;
    EXPECT_TRUE(stopProgram()) << "the program did not end on SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Cases, ThemedIconEndToEndTest, ::testing::ValuesIn(kThemedIconCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Any client may write the root's client lists. A million made-up ids after the real windows:
// each chord still lands at once, the program's memory stays that of a program, and what it
// took is given back once the list is the manager's again.
TEST_F(HostileInputEndToEndTest, AClientListOfAMillionMadeUpWindowsDelaysNoChord) {
    writeFile(home / ".config/ovrik/config.json", R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    auto other = desk.spawnTestClient("ovrik-bogus-other", "OvrikBogusOther", {"ovrik-bogus-other"});
    auto term = desk.spawnXterm("ovrik-bogus-term");
    ASSERT_TRUE(startProgram());
    auto landsFromOther = [&] {
        desk.activate(other.windows[0]);
        if (!desk.waitFor([&] { return desk.activeWindow() == other.windows[0]; }))
            return false;
        desk.xdotool({"key", "alt+t"});
        return desk.waitFor([&] { return desk.activeWindow() == term.window; }, std::chrono::seconds(3));
    };
    ASSERT_TRUE(landsFromOther());
    const long before = residentKb();
    ASSERT_GT(before, 0);

    const std::vector<uint32_t> real = desk.clients();
    std::vector<uint32_t> forged = real;
    for (uint32_t i = 0; i < 1'000'000; ++i)
        forged.push_back(0x3f000000u + i);
    auto writeLists = [&](const std::vector<uint32_t>& ids) {
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            xcb_change_property(desk.xcb(), XCB_PROP_MODE_REPLACE, desk.root(), desk.atom(name),
                                XCB_ATOM_WINDOW, 32, static_cast<uint32_t>(ids.size()), ids.data());
        xcb_flush(desk.xcb());
    };
    writeLists(forged);
    for (int chord = 0; chord < 3; ++chord)
        EXPECT_TRUE(landsFromOther()) << "chord " << chord << " did not land within 3 s";
    const long during = residentKb();
    RecordProperty("resident_kb_before", static_cast<int>(before));
    RecordProperty("resident_kb_with_the_long_list", static_cast<int>(during));
    EXPECT_LT(during, before + 64 * 1024)
        << "resident memory went from " << before << " kB to " << during << " kB";
    EXPECT_EQ(logLinesWith("_NET_CLIENT_LIST lists " + std::to_string(forged.size()) +
                           " windows; taking the first"),
              1)
        << "the cut list is said once while it stands";

    writeLists(real);
    EXPECT_TRUE(landsFromOther());
    const long after = residentKb();
    RecordProperty("resident_kb_after", static_cast<int>(after));
#ifndef OVRIK_TEST_ADDRESS_SANITIZER
    EXPECT_LT(after, before + 16 * 1024)
        << "resident memory went from " << before << " kB to " << after << " kB once the list was sound";
#endif
    EXPECT_TRUE(running());
}
