#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/XdgDirectories.h"
#include "support/TempHome.h"
#include "ui/IconSources.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

// The end-to-end tests share one display and its window manager (scripts/test starts them). A
// test that leaves them broken (a manager spinning on a backlog of events, a server that no longer
// answers) would fail every test after it for reasons of its own. So each test program checks
// the display after its test, failing the test that broke it, and before, for a test before it
// that never got to check (killed on a time-out, crashed); a broken display is started afresh.
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<xcb_window_t> windowList(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 1 << 16),
                               nullptr),
        &std::free);
    if (!r || r->format != 32)
        return {};
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
    return {ids, ids + xcb_get_property_value_length(r.get()) / 4};
}

bool within(std::chrono::seconds limit, const auto& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Empty when the display is healthy: the server answers, and the window manager manages a new
// window and lets it go again within a few seconds.
std::string displayProblem() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> hold(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return "the X server does not answer";
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK"), clients = atom(c, "_NET_CLIENT_LIST");
    if (windowList(c, screen->root, check).empty())
        return "no window manager runs";
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 40, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, w);
    xcb_flush(c);
    auto listed = [&] {
        auto ids = windowList(c, screen->root, clients);
        return std::find(ids.begin(), ids.end(), w) != ids.end();
    };
    if (!within(std::chrono::seconds(5), listed))
        return "the window manager did not manage a new window within 5 s";
    xcb_destroy_window(c, w);
    xcb_flush(c);
    if (!within(std::chrono::seconds(5), [&] { return !listed(); }))
        return "the window manager did not let a closed window go within 5 s";
    return {};
}

bool restartDisplay() {
    const std::string script = OVRIK_SOURCE_DIR "/tests/e2e/restart-display";
    char* argv[] = {const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && displayProblem().empty();
}

// Beside the session's pid file: the test that last began and has not checked the display since.
struct Ledger {
    std::string path;
    std::optional<std::string> read() const {
        std::ifstream in(path);
        if (!in)
            return std::nullopt;
        std::string line;
        std::getline(in, line);
        return line;
    }
    void write(const std::string& test) const { std::ofstream(path, std::ios::trunc) << test; }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests must work without a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const std::string test = GTEST_FLAG_GET(filter);
    const char* pidfile = std::getenv("OVRIK_XSESSION_PIDFILE");
    const std::optional<Ledger> ledger =
        pidfile ? std::optional(Ledger{std::string(pidfile) + ".last-test"}) : std::nullopt;
    // Unchecked: a test before this one began and never checked the display after itself.
    const std::optional<std::string> unchecked = ledger ? ledger->read() : std::optional<std::string>("");
    if (ledger)
        ledger->write(test);
    if (unchecked && (!ledger || !unchecked->empty())) {
        if (auto problem = displayProblem(); !problem.empty()) {
            std::fprintf(stderr, "%s left the display broken (%s); starting it afresh\n",
                         unchecked->empty() ? "an earlier test" : unchecked->c_str(), problem.c_str());
            if (!restartDisplay()) {
                std::fprintf(stderr, "the display could not be started afresh\n");
                return 1;
            }
        }
    }
    int status = 0;
    {
        ovrik::test::isolateProcessHome();
        QApplication app(argc, argv);
        // Icon themes where the program finds them: under the data folders of this environment.
        {
            const auto xdg = ovrik::linux_::XdgDirectories::current();
            ovrik::IconSources::configure(std::make_shared<ovrik::linux_::PosixFileSystem>(),
                                          ovrik::IconFolders::of(xdg.home, xdg.dataHome, xdg.dataDirs));
        }
        status = RUN_ALL_TESTS();
    }
    if (auto problem = displayProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s left the display broken (%s); starting it afresh for the tests after it\n",
                     test.c_str(), problem.c_str());
        if (!restartDisplay())
            std::fprintf(stderr, "the display could not be started afresh\n");
        status = 1;
    }
    if (ledger)
        ledger->write("");
    return status;
}
