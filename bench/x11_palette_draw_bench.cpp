// The search switcher opened and drawn on a real desktop (run it on the Xvfb + openbox session
// that scripts/xsession starts): helper processes, each its own X client, hold OVRIK_BENCH_WINDOWS
// windows (300 unless set) over the four desktops, two each up to 150 helpers and shared among
// 150 beyond (the X server takes a few hundred clients), with titles of the kinds a desktop
// shows; a third of the helpers are XTerm windows (an installed application with an icon), the
// others each an application of its own. The palette is the program's: its controller over the X11 backends
// and the Qt panel host, warmed up as at launch. One iteration opens it, as its chord does, and times
//   first_frame: from the opening to the end of the first frame that draws its list, with the
//                rows known then (those of the previous opening, or the loading state);
//   complete:    from the opening to the end of the first frame drawn after this opening's
//                window scan has landed, with all the rows;
//   scan_landed: from the opening to the scan's rows reaching the list (for comparison);
// then closes it. A frame ends when the event that painted the list (and flushed the window to
// the display) returns. The very first opening is reported apart; the counters give the median,
// minimum and maximum of the others.
#include "SampleTitles.h"
#include "WindowHolders.h"
#include "X11BenchServices.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/theming/SystemPalette.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PalettePanel.h"
#include "ui/palette/QtPalettePanelHost.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ovrik;
using Clock = std::chrono::steady_clock;

namespace {

// The windows held in all, from the environment (the helpers read it too).
size_t windowCount() {
    const char* set = std::getenv("OVRIK_BENCH_WINDOWS");
    const long n = set ? std::atol(set) : 300;
    return static_cast<size_t>(std::max(2L, n));
}
size_t helperCount() {
    return std::min<size_t>(150, (windowCount() + 1) / 2);
}

// Helper number `index`: its share of the windows, the k-th on desktop index + k (modulo 4).
int holdWindows(int index) {
    const size_t total = windowCount(), helpers = helperCount(), i = static_cast<size_t>(index);
    const auto titles = bench::sampleTitles(total);
    std::vector<bench::HeldWindow> windows;
    for (size_t w = i * total / helpers, k = 0; w < (i + 1) * total / helpers; ++w, ++k)
        windows.push_back({titles[w], static_cast<uint32_t>((i + k) % 4)});
    if (index % 3 == 0)
        return bench::holdWindows("xterm", "XTerm", windows);
    const std::string pid = std::to_string(getpid());
    return bench::holdWindows("drawbench" + pid, "DrawBench" + pid, windows);
}

// The application, told when a frame that painted the search switcher's list has been drawn:
// the list's paint runs inside the event that paints and flushes the whole window, so the frame
// is done when the outermost event around it returns.
class FrameWatch : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && isPaletteList(receiver))
            listPainted_ = true;
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        if (--depth_ == 0 && listPainted_) {
            listPainted_ = false;
            if (onFrame)
                onFrame(Clock::now());
        }
        return handled;
    }

    std::function<void(Clock::time_point)> onFrame;

private:
    static bool isPaletteList(QObject* receiver) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        auto* list = widget ? dynamic_cast<PaletteList*>(widget->parentWidget()) : nullptr;
        return list && list->viewport() == widget;
    }

    int depth_ = 0;
    bool listPainted_ = false;
};

FrameWatch* frames = nullptr;
std::string self;

using bench::waitFor;

bool panelShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<PalettePanel*>(w) && w->isVisible())
            return true;
    return false;
}

// The window source the program uses, counting the scans it has answered.
class CountingSource : public PaletteWindowSource {
public:
    explicit CountingSource(std::shared_ptr<PaletteWindowSource> inner) : inner_(std::move(inner)) {}
    std::vector<PaletteApplication> runningApplications() const override {
        return inner_->runningApplications();
    }
    int32_t ownPid() const override { return inner_->ownPid(); }
    std::optional<int32_t> frontmostPid() const override { return inner_->frontmostPid(); }
    bool activateApplication(int32_t pid) override { return inner_->activateApplication(pid); }
    std::vector<PaletteWindow> windows(const std::vector<int32_t>& pids) const override {
        auto out = inner_->windows(pids);
        ++scans;
        return out;
    }
    void activateWindow(const PaletteWindow& window, bool centerMouse,
                        std::optional<int32_t> origin) override {
        inner_->activateWindow(window, centerMouse, origin);
    }
    mutable std::atomic<int> scans{0};

private:
    std::shared_ptr<PaletteWindowSource> inner_;
};

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(benchmark::State& state, const std::string& name, std::vector<double> samples) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[name + "_median_ms"] = samples[samples.size() / 2];
    state.counters[name + "_min_ms"] = samples.front();
    state.counters[name + "_max_ms"] = samples.back();
}

void BM_PaletteOpenToRowsDrawn(benchmark::State& state) {
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    if (!conn) {
        state.SkipWithError("no X display");
        return;
    }
    auto appearance = std::make_shared<qt::QtSystemAppearance>();
    auto paletteFollower = SystemPalette::follow(appearance);
    auto installed = std::make_shared<linux_::DesktopEntryIndex>();
    const bench::X11WindowServices services(rt, conn, installed);
    const auto& workspace = services.workspace;
    auto source = std::make_shared<CountingSource>(services.source);
    auto panels =
        std::make_shared<QtPalettePanelHost>(rt, workspace, std::make_shared<x11::X11Displays>(conn),
                                             appearance, std::make_shared<x11::X11Compositor>(conn));
    auto palette = CommandPaletteController::create(rt, {source, panels, nullptr, {}});

    const size_t total = windowCount();
    bench::WindowHolders helpers;
    for (size_t i = 0; i < helperCount(); ++i)
        helpers.start(self, {"--hold-windows", std::to_string(i)});
    // The XTerm helpers make one application whatever their processes: count by application.
    auto listed = [&] {
        std::vector<int32_t> ids;
        for (const auto& app : source->runningApplications())
            if (app.pid != source->ownPid())
                ids.push_back(app.pid);
        return source->windows(ids).size();
    };
    if (!waitFor([&] { return listed() >= total; }, std::chrono::seconds(60))) {
        state.SkipWithError("the helpers' windows did not all appear");
        return;
    }

    // As at launch: the view laid out once and the window cache filled before the first opening.
    const CommandPaletteConfig config;
    const int scansBefore = source->scans.load();
    palette->prewarm(config);
    waitFor([&] { return source->scans.load() > scansBefore; }, std::chrono::seconds(30));
    waitFor([] { return false; }, std::chrono::milliseconds(100)); // its rows reach the cache

    // One opening's moments, filled in by the frame and model hooks.
    struct Opening {
        Clock::time_point opened;
        bool opening = false;
        std::optional<Clock::time_point> firstFrame, landed, complete;
        size_t firstFrameRows = 0;
    } round;
    auto& model = *palette->model();
    auto landing = model.changed.connect([&](PaletteViewModel::Property p) {
        // After toggle() returns, new rows come only from this opening's scan.
        if (p == PaletteViewModel::Property::items && round.opened != Clock::time_point{} && !round.opening &&
            !round.landed)
            round.landed = Clock::now();
    });
    frames->onFrame = [&](Clock::time_point t) {
        if (round.opened == Clock::time_point{})
            return;
        if (!round.firstFrame) {
            round.firstFrame = t;
            round.firstFrameRows = model.items().size();
        }
        if (round.landed && !round.complete && model.items().size() >= total)
            round.complete = t;
    };

    std::vector<double> firstFrame, complete, landed, firstFrameRows;
    bool first = true;
    for (auto _ : state) {
        round = Opening{};
        round.opening = true;
        round.opened = Clock::now();
        palette->toggle(config, false);
        round.opening = false;
        if (!waitFor([&] { return round.complete.has_value(); }, std::chrono::seconds(30))) {
            state.SkipWithError("the rows were never drawn complete");
            break;
        }
        const double f = millis(*round.firstFrame - round.opened), c = millis(*round.complete - round.opened),
                     l = millis(*round.landed - round.opened);
        if (first) {
            state.counters["first_open_first_frame_ms"] = f;
            state.counters["first_open_complete_ms"] = c;
            state.counters["first_open_first_frame_rows"] = static_cast<double>(round.firstFrameRows);
        } else {
            firstFrame.push_back(f);
            complete.push_back(c);
            landed.push_back(l);
            firstFrameRows.push_back(static_cast<double>(round.firstFrameRows));
        }
        first = false;
        round.opened = Clock::time_point{};
        palette->toggle(config, false);
        waitFor([] { return !panelShown(); }, std::chrono::seconds(5));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frames->onFrame = nullptr;
    report(state, "first_frame", firstFrame);
    report(state, "complete", complete);
    report(state, "scan_landed", landed);
    if (!firstFrameRows.empty())
        state.counters["first_frame_rows_min"] =
            *std::min_element(firstFrameRows.begin(), firstFrameRows.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-windows") == 0)
        return holdWindows(std::atoi(argv[2]));
    self = argv[0];
    FrameWatch app(argc, argv);
    frames = &app;
    const std::string name = "PaletteOpenToRowsDrawn" + std::to_string(windowCount()) + "Windows";
    benchmark::RegisterBenchmark(name.c_str(), BM_PaletteOpenToRowsDrawn)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
