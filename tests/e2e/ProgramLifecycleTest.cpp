// The built program as a user starts and ends it: on the test display, in a home of its own.
#include "e2e/XDesktop.h"
#include "platform/linux/DisplayName.h"
#include "platform/qt/DisplayClaim.h"
#include "platform/qt/SingleInstance.h"
#include "platform/x11/XcbReply.h"
#include "support/Umask.h"

#include "BuildInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace ovrik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One run of build/src/ovrik with its own HOME, XDG folders and runtime folder; its output kept.
class Program {
public:
    explicit Program(const fs::path& home, std::map<std::string, std::optional<std::string>> overrides = {},
                     std::vector<std::string> arguments = {})
        : home_(home) {
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        std::map<std::string, std::optional<std::string>> vars = {
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / "xdg-config").string()},
            {"XDG_STATE_HOME", (home / ".local/state").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"XDG_RUNTIME_DIR", (home / "run").string()},
        };
        for (auto& [k, v] : overrides)
            vars[k] = v;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!vars.count(entry.substr(0, entry.find('='))))
                env.push_back(entry);
        }
        for (auto& [k, v] : vars)
            if (v)
                env.push_back(k + "=" + *v);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string run = std::to_string(counter_++);
        stdoutPath_ = home / ("stdout-" + run);
        stderrPath_ = home / ("stderr-" + run);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::string binary = OVRIK_BINARY_DIR "/src/ovrik";
        std::vector<char*> argv{binary.data()};
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    // The wait status once the process ended within `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
        test::XDesktop::waitFor(
            [&] {
                int status = 0;
                if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                return status_.has_value();
            },
            timeout);
        return status_;
    }
    bool running() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return !status_;
    }
    std::string errors() const { return contents(stderrPath_); }
    std::string output() const { return contents(stdoutPath_); }

private:
    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline int counter_ = 0;
    fs::path home_;
    fs::path stdoutPath_;
    fs::path stderrPath_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string describe(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class ProgramLifecycleTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ovrik-program-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        home = tmpl;
    }
    void TearDown() override {
        if (trayer > 0) {
            ::kill(trayer, SIGTERM);
            ::waitpid(trayer, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // A tray host, from the session or brought by the test, so the status item is shown.
    void ensureTray() {
        const char* own = std::getenv("OVRIK_XSESSION_TRAY");
        if (!own || std::strcmp(own, "1") != 0)
            trayer = test::XDesktop::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                            "pixel", "--width", "120", "--height", "24"});
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.trayOwner() != XCB_NONE; }));
    }

    struct Shown {
        xcb_window_t window;
        uint16_t width;
        uint16_t height;
    };
    // Every viewable window anywhere in the tree that belongs to `pid`.
    std::vector<Shown> shownWindowsOf(pid_t pid) { return shownWindowsOf(desk, pid); }
    static std::vector<Shown> shownWindowsOf(test::XDesktop& desk, pid_t pid) {
        xcb_connection_t* c = desk.xcb();
        const char* name = "_NET_WM_PID";
        auto atom =
            x11::xcbReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        if (!atom)
            return {};
        const xcb_atom_t pidAtom = atom->atom;
        std::vector<Shown> found;
        std::vector<xcb_window_t> pending{desk.root()};
        while (!pending.empty()) {
            const xcb_window_t w = pending.back();
            pending.pop_back();
            if (auto tree = x11::xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr))) {
                auto* children = xcb_query_tree_children(tree.get());
                pending.insert(pending.end(), children,
                               children + xcb_query_tree_children_length(tree.get()));
            }
            auto prop = x11::xcbReply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            const bool ours =
                prop && xcb_get_property_value_length(prop.get()) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(prop.get())) == static_cast<uint32_t>(pid);
            if (!ours)
                continue;
            auto attributes =
                x11::xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            auto geometry = x11::xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (viewable && geometry)
                found.push_back({w, geometry->width, geometry->height});
        }
        return found;
    }

    // The program's status item, docked in the tray host.
    std::optional<Shown> trayIconOf(pid_t pid) {
        for (const auto& s : shownWindowsOf(pid))
            if (s.width <= 64 && s.height <= 64)
                return s;
        return std::nullopt;
    }

    test::XDesktop desk;
    fs::path home;
    pid_t trayer = -1;
};

TEST_F(ProgramLifecycleTest, QuitFromTheTrayMenuEndsCleanly) {
    ensureTray();
    // The user's own login item, at the place of ours: it must come through untouched.
    const fs::path autostart = home / "xdg-config/autostart/ovrik.desktop";
    const std::string handWritten = "[Desktop Entry]\nType=Application\nName=Mine\nExec=ovrik --my-way\n";
    fs::create_directories(autostart.parent_path());
    std::ofstream(autostart) << handWritten;

    Program program(home);
    ASSERT_GT(program.pid(), 0);
    std::optional<Shown> icon;
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return (icon = trayIconOf(program.pid())).has_value(); }, 15s))
        << program.errors();
    const size_t before = shownWindowsOf(program.pid()).size();
    desk.xdotool({"mousemove", "--window", std::to_string(icon->window), std::to_string(icon->width / 2),
                  std::to_string(icon->height / 2), "click", "1"});
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return shownWindowsOf(program.pid()).size() > before; }, 5s))
        << "the status menu did not open";
    // The menu's last row is "Quit Ovrik": from no selection, Up wraps to it.
    desk.xdotool({"key", "--clearmodifiers", "Up", "Return"});
    auto status = program.waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after Quit Ovrik";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << "\n"
                                                                 << program.errors();

    // The configuration went to the config home, and the hand-written entry stayed as it was.
    EXPECT_TRUE(fs::exists(home / "xdg-config/ovrik/config.json"));
    EXPECT_FALSE(fs::exists(home / ".config/ovrik"));
    std::ifstream in(autostart);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), handWritten);
    EXPECT_NE(program.errors().find("user's own login item"), std::string::npos) << program.errors();
}

TEST_F(ProgramLifecycleTest, TerminationSignalsEndItCleanly) {
    ensureTray();
    // SIGHUP: the terminal or the session it was started from went away.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Program program(home);
        ASSERT_GT(program.pid(), 0);
        // Fully started: the status item is the last thing launching makes.
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return trayIconOf(program.pid()).has_value(); }, 15s))
            << program.errors();
        const fs::path socket = test::XDesktop::instanceSocket(home / "run");
        ASSERT_TRUE(fs::is_socket(socket));
        ::kill(program.pid(), signal);
        auto status = program.waitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the signal";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << "\n"
                                                                     << program.errors();
        EXPECT_FALSE(fs::exists(socket)) << "the next start would find a socket nobody answers";
    }
}

TEST_F(ProgramLifecycleTest, OfTwoStartsAtOnceOneKeepsRunning) {
    Program first(home);
    Program second(home);
    ASSERT_GT(first.pid(), 0);
    ASSERT_GT(second.pid(), 0);
    // The later start hands over to the running one and leaves with success.
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return !first.running() || !second.running(); }, 15s));
    Program& gone = first.running() ? second : first;
    Program& staying = first.running() ? first : second;
    auto status = gone.waitForExit(1s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << "\n"
                                                                 << gone.errors();
    // The one that stays is not ended by the other leaving: it still answers a third start.
    Program third(home);
    auto thirdStatus = third.waitForExit(15s);
    ASSERT_TRUE(thirdStatus.has_value());
    EXPECT_TRUE(WIFEXITED(*thirdStatus) && WEXITSTATUS(*thirdStatus) == 0) << third.errors();
    EXPECT_TRUE(staying.running());
    ::kill(staying.pid(), SIGTERM);
    auto last = staying.waitForExit(10s);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(WIFEXITED(*last) && WEXITSTATUS(*last) == 0) << describe(*last) << "\n" << staying.errors();
}

TEST_F(ProgramLifecycleTest, WithoutADisplayItSaysSoInOneLineAndFails) {
    struct Case {
        const char* name;
        std::optional<std::string> display;
    };
    // A display number nothing serves.
    const Case cases[] = {{"unset", std::nullopt}, {"closed", ":5999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(home, {{"DISPLAY", c.display}});
        auto status = program.waitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
        const std::string errors = program.errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(errors.starts_with("ovrik: ")) << errors;
        EXPECT_NE(errors.find("display"), std::string::npos) << errors;
    }
}

// The command line is answered by the program alone: nothing is started, and a running instance
// is not woken. What the program does not know is named and refused.
TEST_F(ProgramLifecycleTest, TheCommandLineIsAnsweredWithoutStartingOrWakingAnInstance) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;        // stdout begins with it
        std::string errorsInclude; // empty: nothing on stderr
    };
    const std::string usage = "Usage: ovrik [--help | --version]";
    const Case cases[] = {
        {{"--version"}, 0, std::string("ovrik ") + build::kVersion + "\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--verbose"}, 2, "", "ovrik: unknown argument \"--verbose\"\n\n" + usage},
        // The toolkit's own options would put it on another display than its claim says.
        {{"-display", ":0"}, 2, "", "unknown argument \"-display\""},
        {{"--version", "extra"}, 2, "", "unknown argument \"extra\""},
    };
    auto answer = [&](const char* phase) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(phase) + ": " + c.arguments.front());
            Program program(home, {{"OVRIK_DEBUG", "1"}}, c.arguments);
            auto status = program.waitForExit(10s);
            ASSERT_TRUE(status.has_value());
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << describe(*status);
            if (c.arguments.front() == "--version")
                EXPECT_EQ(program.output(), c.output);
            else
                EXPECT_TRUE(program.output().starts_with(c.output)) << program.output();
            if (c.errorsInclude.empty())
                EXPECT_EQ(program.errors(), "");
            else
                EXPECT_NE(program.errors().find(c.errorsInclude), std::string::npos) << program.errors();
        }
    };

    answer("nothing running");
    // Not started: no socket.
    EXPECT_TRUE(fs::is_empty(home / "run"));

    // OVRIK_DEBUG=1 adds the debug lines; the others, such as this one naming an application,
    // are written all the same.
    fs::create_directories(home / "xdg-config/ovrik");
    std::ofstream(home / "xdg-config/ovrik/config.json")
        << R"({ "applications": { "Mine": { "bundle-id": "mine", "shortcut": ["nonsense"] } } })";
    Program running(home, {{"OVRIK_DEBUG", "1"}});
    const fs::path socket = test::XDesktop::instanceSocket(home / "run");
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(socket); }, 15s)) << running.errors();
    answer("an instance running");
    const std::string woken = "a later start asked for the settings window";
    EXPECT_EQ(running.errors().find(woken), std::string::npos) << running.errors();
    EXPECT_NE(running.errors().find("invalid shortcut for Mine: [\"nonsense\"]"), std::string::npos)
        << running.errors();

    // A plain start hands over, once, and says where it went.
    Program later(home);
    auto status = later.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << later.errors();
    const std::string display = linux_::DisplayName::parse(std::getenv("DISPLAY"))->text();
    EXPECT_EQ(later.output(),
              "ovrik: already running on display " + display + "; asked it to show its settings there\n");
    const std::string log = running.errors();
    EXPECT_NE(log.find(woken), std::string::npos) << log;
    EXPECT_EQ(log.find(woken), log.rfind(woken)) << log;
    EXPECT_TRUE(running.running());
}

// The socket lives in a folder only the user can write; what cannot be trusted there stops the
// start with the reason, and never runs a second instance or wakes another display's.
TEST_F(ProgramLifecycleTest, APlantedLockOrSocketStopsTheStartWithTheReason) {
    const fs::path socket = test::XDesktop::instanceSocket(home / "run");
    auto expectRefused = [&](Program& program, const std::vector<std::string>& said) {
        auto status = program.waitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
        for (const auto& part : said)
            EXPECT_NE(program.errors().find(part), std::string::npos) << program.errors();
    };

    {
        // The display says who runs, so a link where the socket goes is never followed: the
        // instance runs without a socket, and a later start will not talk through the link.
        SCOPED_TRACE("a link at the socket");
        fs::create_directories(home / "run");
        fs::create_symlink(home / "planted", socket);
        Program program(home);
        ASSERT_TRUE(test::XDesktop::waitFor(
            [&] { return program.errors().find("cannot make the instance socket") != std::string::npos; },
            15s))
            << program.errors();
        EXPECT_NE(program.errors().find("cannot make the instance socket " + socket.string() +
                                        ": something else is in its place"),
                  std::string::npos)
            << program.errors();
        Program later(home);
        expectRefused(later,
                      {"not talking to the instance socket " + socket.string(), "it is a symbolic link"});
        EXPECT_FALSE(fs::exists(home / "planted"));
        EXPECT_TRUE(program.running());
        ::kill(program.pid(), SIGTERM);
        EXPECT_TRUE(program.waitForExit(10s).has_value());
        fs::remove(socket);
    }
    {
        SCOPED_TRACE("a link at the socket to another display's");
        // This display's instance (this test, holding the display's claim); its socket's name
        // leads to another one's.
        std::string problem;
        auto claim = qt::DisplayClaim::connect("", ::getuid(), problem);
        ASSERT_TRUE(claim) << problem;
        ASSERT_EQ(claim->take({::getpid(), qt::SingleInstance::hostName(), socket.string()}),
                  qt::DisplayClaim::Outcome::taken);
        const fs::path other = home / "run/ovrik-other.sock";
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", other.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        fs::create_symlink(other, socket);
        Program program(home);
        expectRefused(program, {"not talking to the instance socket " + socket.string(), "symbolic link"});
        EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the other display's instance was called";
        ::close(listener);
        fs::remove(socket);
    }
    {
        // Refused, but not allowed to keep the program from starting: it runs in a folder of a
        // name no one could plant first, and later starts find that one.
        SCOPED_TRACE("no runtime folder, and the private one planted by another user");
        const fs::path planted = home / "tmp" / ("ovrik-" + std::to_string(::getuid()));
        fs::create_directories(planted);
        fs::permissions(home / "tmp", fs::perms::all | fs::perms::sticky_bit);
        std::string why = "open to other users (mode 0777)";
        if (::geteuid() == 0) {
            fs::permissions(planted, fs::perms::owner_all);
            ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
            why = "it belongs to another user (uid 65534)";
        } else {
            fs::permissions(planted, fs::perms::all);
        }
        const std::map<std::string, std::optional<std::string>> env = {{"XDG_RUNTIME_DIR", std::nullopt},
                                                                       {"TMPDIR", (home / "tmp").string()}};
        Program program(home, env);
        std::optional<fs::path> made;
        ASSERT_TRUE(test::XDesktop::waitFor(
            [&] {
                for (const auto& entry : fs::directory_iterator(home / "tmp"))
                    if (entry.path() != planted &&
                        fs::is_socket(test::XDesktop::instanceSocket(entry.path())))
                        made = entry.path();
                return made.has_value();
            },
            15s))
            << program.errors();
        EXPECT_TRUE(made->filename().string().starts_with(planted.filename().string() + "-")) << *made;
        EXPECT_FALSE(fs::is_symlink(*made));
        EXPECT_EQ(fs::status(*made).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(planted));
        EXPECT_NE(program.errors().find("cannot use the private folder " + planted.string() + ": " + why +
                                        "; using " + made->string() + " instead"),
                  std::string::npos)
            << program.errors();
        // Still one instance per user and display: a second start hands over to the first.
        Program second(home, env);
        const auto handedOver = second.waitForExit(15s);
        ASSERT_TRUE(handedOver.has_value());
        EXPECT_TRUE(WIFEXITED(*handedOver) && WEXITSTATUS(*handedOver) == 0) << describe(*handedOver);
        ::kill(program.pid(), SIGTERM);
        EXPECT_TRUE(program.waitForExit(10s).has_value());
        fs::remove_all(home / "tmp");
    }
    {
        SCOPED_TRACE("a runtime folder open to others");
        fs::create_directories(home / "open");
        fs::permissions(home / "open", fs::perms::all);
        fs::create_directories(home / "tmp");
        Program program(home,
                        {{"XDG_RUNTIME_DIR", (home / "open").string()}, {"TMPDIR", (home / "tmp").string()}});
        const fs::path made = home / "tmp" / ("ovrik-" + std::to_string(::getuid()));
        const fs::path privateSocket = test::XDesktop::instanceSocket(made);
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(privateSocket); }, 15s))
            << program.errors();
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(home / "open"));
        EXPECT_NE(
            program.errors().find("(XDG_RUNTIME_DIR) is not safe: it is open to other users (mode 0777); "
                                  "using " +
                                  made.string() + " instead"),
            std::string::npos)
            << program.errors();
        ::kill(program.pid(), SIGTERM);
        EXPECT_TRUE(program.waitForExit(10s).has_value());
    }
}

// One instance per user and display, whatever runtime folders two starts see: a later start with
// XDG_RUNTIME_DIR set where the first had none, with another temporary folder, or after a cleaner
// of the temporary folder took the first one's socket or its whole folder, hands over to the
// instance that runs, which shows its settings window; it never runs beside it.
TEST_F(ProgramLifecycleTest, StartsThatSeeOtherRuntimeFoldersHandOverToTheOneInstance) {
    const std::map<std::string, std::optional<std::string>> firstEnv = {
        {"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", (home / "tmp").string()}, {"OVRIK_DEBUG", "1"}};
    fs::create_directories(home / "tmp");
    fs::create_directories(home / "tmp2");
    Program first(home, firstEnv);
    const fs::path folder = home / "tmp" / ("ovrik-" + std::to_string(::getuid()));
    const fs::path socket = test::XDesktop::instanceSocket(folder);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(socket); }, 15s)) << first.errors();
    const std::string display = linux_::DisplayName::parse(std::getenv("DISPLAY"))->text();
    const std::string woken = "a later start asked for the settings window";
    auto timesWoken = [&] {
        const std::string log = first.errors();
        size_t count = 0;
        for (auto at = log.find(woken); at != std::string::npos; at = log.find(woken, at + 1))
            ++count;
        return count;
    };
    auto settingsShown = [&] {
        for (xcb_window_t w : desk.clients())
            if (desk.title(w) == "Ovrik Settings" && desk.pidOf(w) == static_cast<uint32_t>(first.pid()))
                return true;
        return false;
    };

    struct Case {
        const char* name;
        std::function<void()> before;
        std::map<std::string, std::optional<std::string>> env;
    };
    const Case cases[] = {
        {"XDG_RUNTIME_DIR set", [] {}, {}},
        {"XDG_RUNTIME_DIR unset as for the first", [] {}, firstEnv},
        {"another temporary folder",
         [] {},
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", (home / "tmp2").string()}}},
        {"the first one's socket taken by a cleaner", [&] { fs::remove(socket); }, {}},
        {"the first one's folder taken by a cleaner", [&] { fs::remove_all(folder); }, {}},
    };
    size_t woke = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        Program later(home, c.env);
        const auto status = later.waitForExit(15s);
        if (!status) {
            ADD_FAILURE() << "a second instance runs beside the first\n" << later.errors();
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << later.errors();
        EXPECT_EQ(later.output(),
                  "ovrik: already running on display " + display + "; asked it to show its settings there\n")
            << later.errors();
        EXPECT_EQ(timesWoken(), ++woke) << first.errors();
        EXPECT_TRUE(settingsShown());
        EXPECT_TRUE(fs::is_socket(socket)) << "the first one's socket was not made again";
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(first.running());
    }
    ::kill(first.pid(), SIGTERM);
    const auto status = first.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << first.errors();
}

// The instance killed outright leaves its socket behind: the next start takes its place, and a
// start after that hands over to the new one.
TEST_F(ProgramLifecycleTest, ALaterStartTakesThePlaceOfAnInstanceThatWasKilled) {
    const fs::path socket = test::XDesktop::instanceSocket(home / "run");
    Program first(home);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(socket); }, 15s)) << first.errors();
    ::kill(first.pid(), SIGKILL);
    ASSERT_TRUE(first.waitForExit(10s).has_value());
    struct stat left {};
    ASSERT_EQ(::lstat(socket.c_str(), &left), 0);
    ASSERT_TRUE(S_ISSOCK(left.st_mode));
    Program next(home, {{"OVRIK_DEBUG", "1"}});
    // Its own socket in place of the one left behind.
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] {
            struct stat now {};
            return ::lstat(socket.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) &&
                   (now.st_ctim.tv_sec != left.st_ctim.tv_sec || now.st_ctim.tv_nsec != left.st_ctim.tv_nsec);
        },
        15s))
        << next.errors();
    const std::string woken = "a later start asked for the settings window";
    Program after(home);
    const auto status = after.waitForExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << after.errors();
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return next.errors().find(woken) != std::string::npos; }))
        << next.errors();
    EXPECT_TRUE(next.running());
    ::kill(next.pid(), SIGTERM);
    EXPECT_TRUE(next.waitForExit(10s).has_value());
}

// Another user's instance on the same display holds a claim of its own and keeps no one else's
// from starting; a window of any client holding this user's claim that is no instance of the
// user's is taken over, with a word, rather than let keep the program from starting.
TEST_F(ProgramLifecycleTest, NoClaimButAnInstanceOfTheUsersOwnKeepsItFromStarting) {
    std::string problem;
    auto anotherUsers = qt::DisplayClaim::connect("", ::getuid() + 1, problem);
    ASSERT_TRUE(anotherUsers) << problem;
    ASSERT_EQ(anotherUsers->take({1, qt::SingleInstance::hostName(), "/run/user/elsewhere/ovrik-0.sock"}),
              qt::DisplayClaim::Outcome::taken);
    auto squatter = qt::DisplayClaim::connect("", ::getuid(), problem);
    ASSERT_TRUE(squatter) << problem;
    ASSERT_EQ(squatter->take({std::nullopt, "", ""}), qt::DisplayClaim::Outcome::taken);

    Program program(home);
    const fs::path socket = test::XDesktop::instanceSocket(home / "run");
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(socket); }, 15s)) << program.errors();
    EXPECT_NE(program.errors().find("ovrik: the instance claim " +
                                    qt::DisplayClaim::selectionName(::getuid()) + " of display " +
                                    linux_::DisplayName::parse(std::getenv("DISPLAY"))->text() +
                                    " is held by a window that is no instance of yours (no process named); "
                                    "taking it over\n"),
              std::string::npos)
        << program.errors();
    // It holds the claim now: a later start hands over to it.
    Program later(home);
    const auto status = later.waitForExit(15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << later.errors();
    EXPECT_TRUE(program.running());
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.waitForExit(10s).has_value());
}

// Without a runtime folder of the user's own, and its usual private name taken by someone else, a
// private folder of the user's own serves whatever the umask, whether or not the home's folders
// can be written, and later starts, whatever home they have, use the same one: they do not pile
// up.
TEST_F(ProgramLifecycleTest, APrivateFolderServesUnderAnyUmaskAndStartsDoNotPileThemUp) {
    const fs::path tmp = home / "tmp";
    const std::string uid = std::to_string(::getuid());
    const fs::path planted = tmp / ("ovrik-" + uid);
    fs::create_directories(planted);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    if (::geteuid() == 0) {
        fs::permissions(planted, fs::perms::owner_all);
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(planted, fs::perms::all);
    }
    auto privateFolders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tmp))
            if (entry.path().filename().string().starts_with("ovrik-" + uid + "-"))
                found.push_back(entry.path());
        return found;
    };
    struct Case {
        const char* name;
        mode_t umask;
        std::function<void(const fs::path& home)> prepare;
    };
    const Case cases[] = {
        {"umask 002", 002, [](const fs::path&) {}},
        {"umask 077", 077, [](const fs::path&) {}},
        // Not even root can make a folder inside a file.
        {"the cache folder a file", 022, [](const fs::path& h) { std::ofstream(h / ".cache") << ""; }},
        {"the cache folder not writable", 022,
         [](const fs::path& h) {
             fs::create_directories(h / ".cache");
             fs::permissions(h / ".cache", fs::perms::owner_read | fs::perms::owner_exec);
         }},
        {"umask 002 again", 002, [](const fs::path&) {}},
        {"umask 0777", 0777, [](const fs::path&) {}},
    };
    int start = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path own = home / ("home-" + std::to_string(start++));
        fs::create_directories(own / "run");
        c.prepare(own);
        std::optional<Program> program;
        {
            test::Umask mask(c.umask);
            program.emplace(own, std::map<std::string, std::optional<std::string>>{
                                     {"XDG_RUNTIME_DIR", std::nullopt},
                                     {"TMPDIR", tmp.string()},
                                     {"XDG_CACHE_HOME", (own / ".cache").string()}});
        }
        std::optional<fs::path> socket;
        ASSERT_TRUE(test::XDesktop::waitFor(
            [&] {
                for (const auto& folder : privateFolders())
                    if (fs::is_socket(test::XDesktop::instanceSocket(folder)))
                        socket = test::XDesktop::instanceSocket(folder);
                return socket.has_value() || !program->running();
            },
            15s))
            << program->errors();
        if (!socket) {
            ADD_FAILURE() << "it did not start\n" << program->errors();
            continue;
        }
        EXPECT_EQ(fs::status(socket->parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(planted));
        ::kill(program->pid(), SIGTERM);
        const auto status = program->waitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << describe(*status) << program->errors();
        EXPECT_EQ(privateFolders().size(), 1u);
    }
}

// An application started by its chord from its desktop entry: in the entry's working folder,
// with %c filled in, in a terminal when the entry asks for one; one that cannot start is told
// to the user in a window.
TEST_F(ProgramLifecycleTest, ADesktopEntryStartsInItsFolderAndInATerminalWhenItAsks) {
    const fs::path apps = home / ".local/share/applications";
    fs::create_directories(apps);
    fs::create_directories(home / "work dir");
    const fs::path where = home / "where.sh";
    std::ofstream(where)
        << "#!/bin/sh\npwd > \"$HOME/started-in\"\nprintf '%s' \"$1\" > \"$HOME/name-given\"\n";
    const fs::path terminal = home / "fake-terminal";
    std::ofstream(terminal) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/terminal-args\"\n";
    fs::permissions(where, fs::perms::owner_all);
    fs::permissions(terminal, fs::perms::owner_all);
    std::ofstream(apps / "ovrik-where.desktop")
        << "[Desktop Entry]\nType=Application\nName=Where Am I\nExec=" << where.string()
        << " %c\nPath=" << (home / "work dir").string() << "\n";
    std::ofstream(apps / "ovrik-term.desktop")
        << "[Desktop Entry]\nType=Application\nName=In A Terminal\nExec=" << where.string()
        << " %c\nTerminal=true\n";
    std::ofstream(apps / "ovrik-missing.desktop")
        << "[Desktop Entry]\nType=Application\nName=Gone Missing\nExec=/nonexistent/ovrik-missing\n";
    fs::create_directories(home / "xdg-config/ovrik");
    std::ofstream(home / "xdg-config/ovrik/config.json") << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": {
    "Where": { "bundle-id": "ovrik-where", "shortcut": ["control", "option", "y"] },
    "Term": { "bundle-id": "ovrik-term", "shortcut": ["control", "option", "u"] },
    "Missing": { "bundle-id": "ovrik-missing", "shortcut": ["control", "option", "j"] }
  }
})";
    Program program(home,
                    {{"XDG_DATA_HOME", (home / ".local/share").string()}, {"TERMINAL", terminal.string()}});
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "run")); }, 15s))
        << program.errors();
    auto contents = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    auto pressUntil = [&](const char* chord, const std::function<bool()>& done) {
        // The tap may still be arming: pressed again until it is seen.
        return test::XDesktop::waitFor(
            [&] {
                desk.xdotool({"key", chord});
                return test::XDesktop::waitFor(done, 2s);
            },
            20s);
    };

    ASSERT_TRUE(pressUntil("ctrl+alt+y", [&] { return !contents(home / "name-given").empty(); }))
        << program.errors();
    EXPECT_EQ(contents(home / "started-in"), (home / "work dir").string() + "\n");
    EXPECT_EQ(contents(home / "name-given"), "Where Am I");

    ASSERT_TRUE(pressUntil("ctrl+alt+u", [&] { return !contents(home / "terminal-args").empty(); }))
        << program.errors();
    EXPECT_EQ(contents(home / "terminal-args"), "-e\n" + where.string() + "\nIn A Terminal\n");

    auto told = [&] {
        for (xcb_window_t w : desk.clients())
            if (desk.pidOf(w) == uint32_t(program.pid()) && desk.title(w) == "Ovrik")
                return true;
        return false;
    };
    EXPECT_TRUE(pressUntil("ctrl+alt+j", told)) << program.errors();
    EXPECT_NE(program.errors().find("no program at /nonexistent/ovrik-missing"), std::string::npos)
        << program.errors();
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.waitForExit(10s).has_value());
}

// The log is the user's own: a chord that cannot start its application names the binding and the
// bundle-id as written, and, where windows of that class are open under another desktop entry's
// id (xterm's are Debian's "debian-xterm"), that id; a chord that is no chord names the word at
// fault and the words that would do.
TEST_F(ProgramLifecycleTest, TheLogNamesTheBindingTheBundleIdAndTheWordAtFault) {
    auto xterm = desk.spawnXterm("ovrik-log-names", 0);
    ASSERT_NE(xterm.window, 0u);
    fs::create_directories(home / "xdg-config/ovrik");
    std::ofstream(home / "xdg-config/ovrik/config.json") << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "center-mouse-cursor": false },
  "applications": {
    "My Terminal": { "bundle-id": "xterm", "shortcut": ["control", "option", "y"] },
    "Typo": { "bundle-id": "debian-xterm", "shortcut": ["optoin", "t"] }
  }
})";
    Program program(home);
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "run")); }, 15s))
        << program.errors();
    EXPECT_NE(
        program.errors().find("invalid shortcut for Typo: [\"optoin\", \"t\"]: \"optoin\" is not a "
                              "modifier; the modifiers are \"control\" (\"ctrl\"), \"option\" (\"opt\", "
                              "\"alt\"), \"shift\" and \"command\" (\"cmd\", \"super\")"),
        std::string::npos)
        << program.errors();

    const std::string line = "cannot start My Terminal (bundle-id \"xterm\"): no installed desktop entry has "
                             "that name; windows of class \"xterm\" are open under the bundle-id "
                             "\"debian-xterm\"";
    // The tap may still be arming: pressed again until the log has it.
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] {
            desk.xdotool({"key", "ctrl+alt+y"});
            return test::XDesktop::waitFor([&] { return program.errors().find(line) != std::string::npos; },
                                           2s);
        },
        20s))
        << program.errors();
    EXPECT_EQ(program.errors().find("<private>"), std::string::npos) << program.errors();
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.waitForExit(10s).has_value());
}

// DISPLAY pointed at another display for as long as it lives: what the test spawns, and the
// desktop it opens, are there.
class OnDisplay {
public:
    explicit OnDisplay(const std::string& display) : saved_(std::getenv("DISPLAY")) {
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    ~OnDisplay() { ::setenv("DISPLAY", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// Another X server for the length of a test: Xvfb with openbox and four desktops, as the test
// display has, or a bare one.
class ExtraDisplay {
public:
    ExtraDisplay(const fs::path& folder, bool withWindowManager) {
        const fs::path pids = folder / "extra-display.pids";
        const fs::path number = folder / "extra-display.number";
        const std::string command = withWindowManager
                                        ? OVRIK_SOURCE_DIR "/scripts/xsession '" + pids.string() + "'"
                                        : "Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>'" +
                                              number.string() + "' >/dev/null 2>&1 & echo \"DISPLAY=$!\"";
        FILE* started = ::popen(command.c_str(), "r");
        if (!started)
            return;
        std::array<char, 64> line{};
        std::string said = std::fgets(line.data(), line.size(), started) ? line.data() : "";
        ::pclose(started);
        if (!said.starts_with("DISPLAY="))
            return;
        said = said.substr(8, said.find('\n') - 8);
        if (withWindowManager) {
            display_ = said;
            std::ifstream in(pids);
            for (pid_t pid; in >> pid;)
                pids_.push_back(pid);
            return;
        }
        pids_.push_back(std::stoi(said));
        test::XDesktop::waitFor([&] { return fs::exists(number) && fs::file_size(number) > 0; });
        std::ifstream in(number);
        std::string n;
        if (in >> n)
            display_ = ":" + n;
    }
    ~ExtraDisplay() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGTERM);
    }
    ExtraDisplay(const ExtraDisplay&) = delete;
    ExtraDisplay& operator=(const ExtraDisplay&) = delete;

    // Empty when it did not start.
    const std::string& display() const { return display_; }
    // The server's process, then the window manager's (as the session started it).
    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::string display_;
    std::vector<pid_t> pids_;
};

// A second X session of the same user (a nested or remote display, a second seat) runs its own
// instance beside the first, with the same runtime folder, and each one's chords work on its own
// display.
TEST_F(ProgramLifecycleTest, TwoDisplaysOfOneUserEachRunTheirOwn) {
    ExtraDisplay extra(home, true);
    const std::string second = extra.display();
    const auto secondName = linux_::DisplayName::parse(second);
    ASSERT_TRUE(secondName.has_value()) << second;
    fs::create_directories(home / "xdg-config/ovrik");
    std::ofstream(home / "xdg-config/ovrik/config.json") << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})";
    // On each display an xterm and, in front of it, another window.
    auto xterm1 = desk.spawnXterm("ovrik-first-display", 0);
    auto other1 = desk.spawnTestClient("ovrik-first-other", "OvrikFirstOther", {"ovrik-first-other"});
    std::optional<test::XDesktop> desk2;
    test::XDesktop::Client xterm2;
    test::XDesktop::Program other2;
    {
        OnDisplay on(second);
        desk2.emplace();
        xterm2 = desk2->spawnXterm("ovrik-second-display", 0);
        other2 = desk2->spawnTestClient("ovrik-second-other", "OvrikSecondOther", {"ovrik-second-other"});
    }
    desk.activate(other1.windows[0]);
    desk2->activate(other2.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] {
        return desk.activeWindow() == other1.windows[0] && desk2->activeWindow() == other2.windows[0];
    }));

    Program first(home);
    Program onSecond(home, {{"DISPLAY", second}});
    const fs::path socket1 = test::XDesktop::instanceSocket(home / "run");
    const fs::path socket2 =
        qt::SingleInstance::socketPath((home / "run").string(), secondName->fileKey()).toStdString();
    ASSERT_NE(socket1, socket2);
    ASSERT_TRUE(
        test::XDesktop::waitFor([&] { return fs::is_socket(socket1) && fs::is_socket(socket2); }, 15s))
        << first.errors() << onSecond.errors();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(onSecond.running());

    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == xterm1.window; }))
        << "the chord on the first display";
    EXPECT_EQ(desk2->activeWindow(), other2.windows[0]);
    {
        OnDisplay on(second);
        desk2->xdotool({"key", "alt+t"});
    }
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk2->activeWindow() == xterm2.window; }))
        << "the chord on the second display";

    for (Program* p : {&first, &onSecond}) {
        ::kill(p->pid(), SIGTERM);
        auto status = p->waitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << p->errors();
    }
    // Both share one home: each one's switch is counted, neither written over by the other's.
    std::ifstream stored(home / ".local/state/ovrik/defaults.json");
    const auto defaults = nlohmann::json::parse(stored, nullptr, false);
    ASSERT_TRUE(defaults.is_object());
    EXPECT_EQ(defaults.value("ovrik.switchTotal", nlohmann::json()), 2) << defaults.dump();
    EXPECT_EQ(defaults.value("ovrik.switchCounts", nlohmann::json()), (nlohmann::json{{"debian-xterm", 2}}))
        << defaults.dump();
    // The desktop of the second display goes before its server.
    desk2.reset();
}

// On a display with no window manager: of the viewable top-level windows named `title`, the share
// of the screen's pixels within them that are not black, the colour of the bare screen (a window
// mapped but not drawn yet shows it); absent when there is none.
std::optional<double> drawnShareOf(const std::string& display, const std::string& title) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<double> share;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto tree = x11::xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()) && !share; ++i) {
            const xcb_window_t w = children[i];
            auto attributes =
                x11::xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            auto name = x11::xcbReply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr));
            auto geometry = x11::xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !name || !geometry ||
                std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                            static_cast<size_t>(xcb_get_property_value_length(name.get()))) != title)
                continue;
            // The part of the window on the screen.
            const int x = std::max<int>(geometry->x, 0), y = std::max<int>(geometry->y, 0);
            const int width = std::min<int>(geometry->x + geometry->width, screen->width_in_pixels) - x;
            const int height = std::min<int>(geometry->y + geometry->height, screen->height_in_pixels) - y;
            if (width <= 0 || height <= 0)
                continue;
            auto image = x11::xcbReply(xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(x),
                              static_cast<int16_t>(y), static_cast<uint16_t>(width),
                              static_cast<uint16_t>(height), ~0u),
                nullptr));
            if (!image || xcb_get_image_data_length(image.get()) != width * height * 4)
                continue;
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
            const auto drawn = std::count_if(pixels, pixels + width * height,
                                             [](uint32_t pixel) { return (pixel & 0xffffff) != 0; });
            share = static_cast<double>(drawn) / (width * height);
        }
    }
    xcb_disconnect(c);
    return share;
}

// On a bare X server nothing can be switched: the log says so once, at start, in words. A later
// start there shows the settings window, as it says: by the time it says so, the window is on the
// screen and drawn (nothing stands between a map and the screen there), however often it is
// started.
TEST_F(ProgramLifecycleTest, OnABareXServerItSaysOnceThatNoWindowManagerRuns) {
    ExtraDisplay bare(home, false);
    ASSERT_FALSE(bare.display().empty());
    Program program(home, {{"DISPLAY", bare.display()}});
    const auto name = linux_::DisplayName::parse(bare.display());
    const fs::path socket =
        qt::SingleInstance::socketPath((home / "run").string(), name->fileKey()).toStdString();
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return fs::is_socket(socket); }, 15s)) << program.errors();
    // A hand-over answered means the main loop has run on well past the launch.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("later start " + std::to_string(start));
        Program later(home, {{"DISPLAY", bare.display()}});
        ASSERT_TRUE(later.waitForExit(10s).has_value());
        EXPECT_EQ(later.output(), "ovrik: already running on display " + name->text() +
                                      "; asked it to show its settings there\n");
        // Looked at once, not waited for: the answer comes after the window is there.
        const auto drawn = drawnShareOf(bare.display(), "Ovrik Settings");
        ASSERT_TRUE(drawn.has_value())
            << "no settings window on the bare display when the later start said so\n"
            << program.errors();
        EXPECT_GT(*drawn, 0.9) << "the settings window was not drawn yet when the later start said so";
    }
    const std::string log = program.errors();
    const std::string said = "no EWMH window manager found on this display";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.waitForExit(10s).has_value());
}

// "Reload Config" rebuilds the menu it was chosen from (the header counts the chords): the menu
// in use must outlive its own row's handling, and the program goes on with the new chords.
TEST_F(ProgramLifecycleTest, ReloadConfigFromTheTrayMenuAppliesTheFileAndKeepsRunning) {
    ensureTray();
    const fs::path config = home / "xdg-config/ovrik/config.json";
    fs::create_directories(config.parent_path());
    const std::string start = R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hot-reload-config": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } })";
    std::ofstream(config) << start << "\n}\n";
    desk.setDesktop(0);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 0; }));

    Program program(home);
    std::optional<Shown> icon;
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return (icon = trayIconOf(program.pid())).has_value(); }, 15s))
        << program.errors();
    // By hand, with reloading on save turned off: only the menu's row reads it.
    std::ofstream(config) << start << R"(,
  "spaces": [ { "position": 3, "shortcut": ["control", "option", "3"] } ]
})";
    {
        const size_t before = shownWindowsOf(program.pid()).size();
        desk.xdotool({"mousemove", "--window", std::to_string(icon->window), std::to_string(icon->width / 2),
                      std::to_string(icon->height / 2), "click", "1"});
        ASSERT_TRUE(
            test::XDesktop::waitFor([&] { return shownWindowsOf(program.pid()).size() > before; }, 5s))
            << "the status menu did not open";
        // From no selection Up wraps to "Quit Ovrik"; the row above it is "Reload Config".
        desk.xdotool({"key", "--clearmodifiers", "Up", "Up", "Return"});
        ASSERT_TRUE(
            test::XDesktop::waitFor([&] { return shownWindowsOf(program.pid()).size() == before; }, 5s));
    }
    // The new desktop chord works: the file was read, and the program lives on to hear it.
    desk.xdotool({"key", "ctrl+alt+3"});
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 2; }, 10s)) << program.errors();
    desk.setDesktop(0);
    ASSERT_TRUE(program.running()) << program.errors();
    ::kill(program.pid(), SIGTERM);
    auto status = program.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << "\n"
                                                                 << program.errors();
}

// The window manager killed while a chord is held, the overlay up: the session ends, the overlay
// goes, and once a window manager runs again the chords work as before.
TEST_F(ProgramLifecycleTest, AWindowManagerGoneMidHoldEndsTheSessionAndChordsComeBackWithTheNext) {
    ExtraDisplay extra(home, true);
    const std::string second = extra.display();
    ASSERT_FALSE(second.empty());
    ASSERT_GE(extra.pids().size(), 2u);
    fs::create_directories(home / "xdg-config/ovrik");
    std::ofstream(home / "xdg-config/ovrik/config.json") << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 0 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})";
    OnDisplay on(second);
    test::XDesktop desk2;
    auto xterm = desk2.spawnXterm("ovrik-wm-gone-xterm", 0);
    auto xterm2 = desk2.spawnXterm("ovrik-wm-gone-xterm-2", 0);
    auto other = desk2.spawnTestClient("ovrik-wm-gone-other", "OvrikWmGoneOther", {"ovrik-wm-gone-other"});
    desk2.activate(other.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == other.windows[0]; }));

    Program program(home);
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "run")); }, 15s))
        << program.errors();
    // Bigger than any tray icon: the overlay.
    auto overlayShown = [&] {
        for (const auto& w : shownWindowsOf(desk2, program.pid()))
            if (w.width > 64 && w.height > 64)
                return true;
        return false;
    };
    desk2.xdotool({"keydown", "alt"});
    desk2.xdotool({"key", "t"});
    ASSERT_TRUE(test::XDesktop::waitFor(overlayShown, 10s)) << program.errors();
    ::kill(extra.pids()[1], SIGKILL);
    // The program notices on its own, with the chord still held.
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return !overlayShown(); }, 20s)) << "the overlay stayed";
    desk2.xdotool({"keyup", "alt"});

    // A window manager again: the chords are back.
    const pid_t manager = test::XDesktop::spawn({"openbox", "--sm-disable"});
    ASSERT_GT(manager, 0);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return test::XDesktop::run({"wmctrl", "-m"}) == 0; }, 10s));
    desk2.activate(other.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == other.windows[0]; }, 10s));
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] {
            if (desk2.activeWindow() == xterm.window || desk2.activeWindow() == xterm2.window)
                return true;
            desk2.xdotool({"key", "alt+t"});
            return false;
        },
        20s))
        << "no chord works once the window manager is back\n"
        << program.errors();
    EXPECT_TRUE(program.running());
    ::kill(program.pid(), SIGTERM);
    auto status = program.waitForExit(10s);
    ::kill(manager, SIGTERM);
    ::waitpid(manager, nullptr, 0);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status) << "\n"
                                                                 << program.errors();
}

// The first key any program types through the XTEST device on a fresh server (as the first key of
// another keyboard does) makes the server announce a new keyboard. Taking that as a new layout and
// grabbing every chord again let go of them for a moment, and the chord pressed just then typed
// into the focused terminal. A chord heard as working never reaches another window.
TEST_F(ProgramLifecycleTest, TheFirstChordPressOnAFreshDesktopNeverReachesTheFocusedWindow) {
    ExtraDisplay extra(home, true);
    const std::string second = extra.display();
    ASSERT_FALSE(second.empty());
    fs::create_directories(home / "xdg-config/ovrik");
    // Four applications and nine desktops: many grabs, as a configured desktop has.
    std::ofstream(home / "xdg-config/ovrik/config.json") << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": {
    "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] },
    "Clock": { "bundle-id": "xclock", "shortcut": ["option", "c"] },
    "Eyes": { "bundle-id": "xeyes", "shortcut": ["option", "e"] },
    "Message": { "bundle-id": "xmessage", "shortcut": ["option", "m"] }
  },
  "spaces": [ { "position": 1, "shortcut": ["control", "option", "1"] },
              { "position": 2, "shortcut": ["control", "option", "2"] },
              { "position": 3, "shortcut": ["control", "option", "3"] },
              { "position": 4, "shortcut": ["control", "option", "4"] },
              { "position": 5, "shortcut": ["control", "option", "5"] },
              { "position": 6, "shortcut": ["control", "option", "6"] },
              { "position": 7, "shortcut": ["control", "option", "7"] },
              { "position": 8, "shortcut": ["control", "option", "8"] },
              { "position": 9, "shortcut": ["control", "option", "9"] } ]
})";
    OnDisplay on(second);
    test::XDesktop desk2;
    auto xterm = desk2.spawnXterm("ovrik-first-press-xterm", 0);
    // A terminal of another application that writes down every byte it is typed.
    const fs::path received = home / "received";
    const pid_t recorder =
        test::XDesktop::spawn({"xterm", "-class", "OvrikRecorder", "-T", "ovrik-recorder", "-e", "sh", "-c",
                               "stty raw -echo; exec dd bs=1 of='" + received.string() + "' 2>/dev/null"});
    ASSERT_GT(recorder, 0);
    xcb_window_t recorderWindow = XCB_NONE;
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] {
            for (xcb_window_t w : desk2.clients())
                if (desk2.pidOf(w) == static_cast<uint32_t>(recorder))
                    recorderWindow = w;
            return recorderWindow != XCB_NONE && fs::exists(received);
        },
        15s))
        << desk2.clients().size();
    desk2.activate(recorderWindow);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == recorderWindow; }));

    Program program(home, {{"OVRIK_DEBUG", "1"}});
    // The registry starts right after the chords are taken.
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] {
            return program.errors().find("[com.fennmoor.ovrik:registry] debug: started") != std::string::npos;
        },
        15s))
        << program.errors();
    // The first key typed on this server is the chord. Then the same after a keyboard map change
    // (typing a key the layout lacks maps it for a moment), which also had every chord grabbed
    // again, ten times.
    for (int round = 0; round <= 10; ++round) {
        SCOPED_TRACE(round);
        desk2.activate(recorderWindow);
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == recorderWindow; }));
        if (round == 0)
            desk2.xdotool({"key", "alt+t"});
        else
            desk2.xdotool({"key", "F33", "alt+t"});
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == xterm.window; }, 10s))
            << "the chord was not heard\n"
            << program.errors();
    }
    // Anything typed into the recorder has reached it by the time a key typed after the chords has.
    desk2.activate(recorderWindow);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk2.activeWindow() == recorderWindow; }));
    desk2.xdotool({"type", "z"});
    std::string bytes;
    ASSERT_TRUE(test::XDesktop::waitFor([&] {
        std::ifstream in(received, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        bytes = read.str();
        return bytes.find('z') != std::string::npos;
    }));
    // Alt+T types "ô" in a terminal; F33 may type an escape sequence of its own.
    EXPECT_EQ(bytes.find("\xc3\xb4"), std::string::npos) << "the chord typed into the focused terminal";
    EXPECT_EQ(bytes.find('t'), std::string::npos) << "the chord typed into the focused terminal";
    ::kill(recorder, SIGTERM);
    ::waitpid(recorder, nullptr, 0);
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.waitForExit(10s).has_value());
}

} // namespace
} // namespace ovrik
