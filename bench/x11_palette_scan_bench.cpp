// The search switcher's window scan on a real desktop (run it on the Xvfb + openbox session that
// scripts/xsession starts): 150 helper processes hold two windows each, spread over the four
// desktops. One iteration opens a fresh palette (nothing cached) and waits until its scan has
// landed and all 300 rows are listed; the counters give the median and the worst opening after
// the first. For comparison, the listing once per application that the
// scan used to make is timed once.
#include "NoPalettePanels.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/GlobalWindowEnumerator.h"
#include "core/windows/WindowServer.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XcbReply.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

using namespace ovrik;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProcesses = 150;
constexpr int kWindowsEach = 2;

// The helper: maps its windows, named after its process, on desktops first, first + 1, ...
// (modulo 4) and waits until it is killed.
int holdWindows(int first) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto intern = [&](const char* name) {
        auto r = x11::xcbReply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t pidAtom = intern("_NET_WM_PID"), nameAtom = intern("_NET_WM_NAME"),
                     utf8 = intern("UTF8_STRING"), desktopAtom = intern("_NET_WM_DESKTOP");
    const uint32_t pid = static_cast<uint32_t>(getpid());
    const std::string instance = "scanbench" + std::to_string(pid);
    const std::string wmClass = instance + '\0' + "ScanBench" + std::to_string(pid) + '\0';
    for (int k = 0; k < kWindowsEach; ++k) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 320, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string title = "Window " + std::to_string(pid) + "." + std::to_string(k);
        const uint32_t desktop = static_cast<uint32_t>((first + k) % 4);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, nameAtom, utf8, 8, uint32_t(title.size()),
                            title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    while (x11::xcbReply(xcb_wait_for_event(c)))
        continue;
    return 0;
}

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pump();
        if (done())
            return true;
    }
    return false;
}

using NoPanels = bench::NoPalettePanels;

std::string self;

void BM_PaletteOpenToCompleteRows(benchmark::State& state) {
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    if (!conn) {
        state.SkipWithError("no X display");
        return;
    }
    auto apps = std::make_shared<x11::X11Applications>(nullptr);
    auto server = std::make_shared<x11::X11WindowServer>(conn, apps);
    auto ax = std::make_shared<x11::X11Accessibility>(conn, apps);
    auto workspace = std::make_shared<x11::X11Workspace>(conn, apps);
    auto elements = std::make_shared<ElementSearch>(ax, rt.clock());
    auto windowServer = std::make_shared<WindowServer>(server, elements);
    auto source = std::make_shared<SystemPaletteWindowSource>(workspace, windowServer, nullptr, getpid());

    std::vector<pid_t> helpers;
    for (int i = 0; i < kProcesses; ++i) {
        std::string first = std::to_string(i);
        std::vector<char*> args{self.data(), const_cast<char*>("--hold-windows"), first.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args.data(), environ) == 0)
            helpers.push_back(pid);
    }
    std::vector<int32_t> pids(helpers.begin(), helpers.end());
    auto listed = [&] {
        size_t n = 0;
        if (auto all = windowServer->windows(pids))
            for (auto& [pid, ws] : *all)
                n += ws.size();
        return n;
    };
    const size_t expected = static_cast<size_t>(kProcesses * kWindowsEach);
    if (!waitFor([&] { return listed() >= expected; }, std::chrono::seconds(60))) {
        state.SkipWithError("the helpers' windows did not all appear");
    } else {
        // The scan as it was, once: every window of every desktop listed for each application.
        auto start = Clock::now();
        size_t perApplication = GlobalWindowEnumerator::windows(*windowServer, pids).size();
        state.counters["listing_per_application_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["listing_per_application_rows"] = static_cast<double>(perApplication);

        std::vector<double> samples;
        for (auto _ : state) {
            auto palette =
                CommandPaletteController::create(rt, {source, std::make_shared<NoPanels>(), nullptr, {}});
            auto opened = Clock::now();
            palette->toggle(CommandPaletteConfig{}, false);
            const auto& model = *palette->model();
            bool complete = waitFor(
                [&] {
                    size_t ours = 0;
                    for (const auto& item : model.items())
                        ours += item.windowTitle.rfind("Window ", 0) == 0;
                    return ours == expected;
                },
                std::chrono::seconds(30));
            samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - opened).count());
            if (!complete) {
                state.SkipWithError("rows incomplete");
                break;
            }
            palette->toggle(CommandPaletteConfig{}, false);
        }
        // The first opening also pays for a cold connection (atoms, caches); the program's
        // warm-up scan pays that before the palette is first opened.
        if (!samples.empty()) {
            state.counters["first_open_to_complete_rows_ms"] = samples.front();
            std::vector<double> warm(samples.begin() + 1, samples.end());
            std::sort(warm.begin(), warm.end());
            if (!warm.empty()) {
                state.counters["open_to_complete_rows_median_ms"] = warm[warm.size() / 2];
                state.counters["open_to_complete_rows_max_ms"] = warm.back();
            }
        }
    }
    for (pid_t pid : helpers)
        kill(pid, SIGTERM);
    for (pid_t pid : helpers)
        waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-windows") == 0)
        return holdWindows(std::atoi(argv[2]));
    self = argv[0];
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("PaletteOpenToCompleteRows300Windows", BM_PaletteOpenToCompleteRows)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
