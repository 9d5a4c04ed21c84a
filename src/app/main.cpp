// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "app/CommandLine.h"
#include "app/ProgramGraph.h"
#include "core/support/Log.h"
#include "platform/linux/DisplayName.h"
#include "platform/linux/StderrLogSink.h"
#include "platform/linux/XdgDirectories.h"
#include "platform/qt/DisplayClaim.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/SingleInstance.h"
#include "platform/qt/ToolkitConnection.h"
#include "ui/NamedIcons.h"
#include "ui/menu/TrayIcons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>

#include "BuildInfo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace ovrik;

namespace {

// Why DISPLAY names no X display. Asked before the toolkit starts: Qt aborts the process when it
// finds no display.
std::string displayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X display: DISPLAY is not set";
    return "cannot open the X display \"" + std::string(name) + "\": not a display name";
}

// OVRIK_DEBUG set to anything but "" or "0".
bool debugRequested() {
    const char* value = std::getenv("OVRIK_DEBUG");
    return value && *value && std::string_view(value) != "0";
}

// SIGTERM, SIGINT and SIGHUP (the terminal or session it was started from went away) end the program the way
// "Quit Ovrik" does: the handler only writes a byte to this pipe, and the main loop, reading it, quits.
int quitPipe[2] = {-1, -1};

extern "C" void requestQuit(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(quitPipe[1], &byte, 1);
    errno = saved;
}

bool routeQuitSignals() {
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

// How long an answer to a later start waits for the windows it showed to reach the screen; the later
// start waits two seconds for it.
constexpr auto kOnScreenPatience = std::chrono::seconds(1);

// Returns once the X server has carried out every request the toolkit made so far.
void waitForTheDisplay() {
    if (xcb_connection_t* connection = qt::toolkitXcbConnection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::vector<QPointer<QWindow>> shownWindows() {
    std::vector<QPointer<QWindow>> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            shown.emplace_back(window);
    return shown;
}

// A later start says the settings window is shown as soon as it is answered: the answer waits
// until the windows its request showed are on the screen, drawn (the toolkit draws a window as it
// is exposed, and the X server has then carried out the drawing). A window manager may keep a
// window off the screen, on another desktop: after a while the answer goes all the same, the
// window having been asked for.
void answerOnceOnScreen(platform::Runtime& runtime, std::vector<QPointer<QWindow>> windows,
                        std::function<void()> answer, std::chrono::steady_clock::time_point giveUp) {
    const bool waiting = std::any_of(windows.begin(), windows.end(), [](const QPointer<QWindow>& window) {
        return window && window->isVisible() && !window->isExposed();
    });
    if (waiting && std::chrono::steady_clock::now() < giveUp) {
        runtime.main().asyncAfter(std::chrono::milliseconds(10), [&runtime, windows, answer, giveUp] {
            answerOnceOnScreen(runtime, windows, answer, giveUp);
        });
        return;
    }
    waitForTheDisplay();
    answer();
}

// Runs a later start's request, then answers it once what it showed is on the screen.
void carryOutReopen(platform::Runtime& runtime, const std::function<void()>& reopen,
                    std::function<void()> answer) {
    const auto before = shownWindows();
    reopen();
    auto shown = shownWindows();
    std::erase_if(shown, [&before](const QPointer<QWindow>& window) {
        return std::find(before.begin(), before.end(), window) != before.end();
    });
    answerOnceOnScreen(runtime, std::move(shown), std::move(answer),
                       std::chrono::steady_clock::now() + kOnScreenPatience);
}

// Which start runs on this display, by the display's claim: nothing when this one does (`instance`
// then made, answering at `socket`); otherwise this start's exit status, once it has handed over
// to the instance that runs or said why it could not.
std::optional<int> settle(qt::DisplayClaim& claim, const QString& socket, const linux_::DisplayName& display,
                          std::optional<qt::SingleInstance>& instance) {
    const QByteArray socketBytes = QFile::encodeName(socket);
    const qt::SingleInstance::Running self{::getpid(), qt::SingleInstance::hostName(),
                                           socketBytes.toStdString()};
    const std::string where = display.text();
    bool replace = false;
    // The instance found may leave while it is asked: its place is taken then.
    for (int round = 0; round < 5; ++round) {
        const auto outcome = claim.take(self, replace);
        replace = false;
        if (outcome == qt::DisplayClaim::Outcome::failed) {
            std::fprintf(stderr, "ovrik: cannot hold the instance claim of display %s: %s\n", where.c_str(),
                         claim.problem().c_str());
            return 1;
        }
        if (outcome == qt::DisplayClaim::Outcome::taken) {
            instance.emplace(socket);
            return std::nullopt;
        }
        const auto& running = claim.holder();
        std::string why;
        if (qt::SingleInstance::whose(running, &why) == qt::SingleInstance::Whose::notOurs) {
            // An instance that has just ended may still hold it until the server has seen it go.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (claim.holderStillHolds() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!claim.holderStillHolds())
                continue;
            // Any client of the display can hold a selection of any name: one that is no instance
            // of this user's must not keep the program from starting.
            std::fprintf(stderr,
                         "ovrik: the instance claim %s of display %s is held by a window that is no instance "
                         "of yours (%s); taking it over\n",
                         qt::DisplayClaim::selectionName(::getuid()).c_str(), where.c_str(), why.c_str());
            replace = true;
            continue;
        }
        qt::SingleInstance later(running);
        bool knocked = false;
        const bool handedOver = later.askRunningInstanceToReopen(std::chrono::seconds(5), [&claim, &knocked] {
            // Its socket may have been removed (a cleaner of the temporary folder): it makes it again
            // now rather than at its next look.
            if (!knocked)
                claim.knock();
            knocked = true;
            return claim.holderStillHolds();
        });
        if (handedOver) {
            std::printf("ovrik: already running on display %s; asked it to show its settings there\n",
                        where.c_str());
            return 0;
        }
        if (later.runningLeft())
            continue;
        if (!later.problem().empty()) {
            std::fprintf(stderr, "ovrik: %s\n", later.problem().c_str());
            return 1;
        }
        if (const auto pid = later.runningPid())
            std::fprintf(
                stderr,
                "ovrik: an instance (process %d) is running on display %s but does not answer; end it "
                "with \"kill %d\" and start ovrik again\n",
                *pid, where.c_str(), *pid);
        else
            std::fprintf(stderr, "ovrik: an instance is running on display %s but does not answer\n",
                         where.c_str());
        return 1;
    }
    std::fprintf(stderr, "ovrik: instances on display %s keep starting and ending; start ovrik again\n",
                 where.c_str());
    return 1;
}

// Builds the program, runs it until it is asked to quit, and takes it down again. Everything made
// here is released before this returns, while the application and the runtime still exist.
int run(QApplication& application, qt::QtRuntime& runtime, qt::SingleInstance& instance,
        const std::shared_ptr<linux_::StderrLogSink>& logSink) {
    std::string problem;
    auto listenForReopen = [&instance, &runtime, logSink](std::function<void()> reopen) {
        instance.listen(runtime, logSink,
                        [&runtime, reopen = std::move(reopen)](std::function<void()> answer) {
                            carryOutReopen(runtime, reopen, std::move(answer));
                        });
    };
    auto program = app::ProgramGraph::build(
        {
            .runtime = runtime,
            .log = logSink,
            .quit = [] { QApplication::quit(); },
            .listenForReopen = listenForReopen,
        },
        &problem);
    if (!program) {
        std::fprintf(stderr, "ovrik: %s\n", problem.c_str());
        return 1;
    }
    program->launch();
    const int status = application.exec();
    program->terminate();
    // Icon readers decode with the toolkit, which goes with the application.
    NamedIcons::finishReading();
    // Its timers and tasks are the runtime's, which goes when this returns.
    instance.stopListening();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Answered before anything starts, or wakes, an instance.
    const auto command = app::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
    case app::CommandLine::Action::help:
        std::fputs(app::CommandLine::usage().c_str(), stdout);
        return 0;
    case app::CommandLine::Action::version:
        std::printf("ovrik %s\n", build::kVersion);
        return 0;
    case app::CommandLine::Action::refuse:
        std::fprintf(stderr, "ovrik: unknown argument \"%s\"\n\n%s", command.unknown.c_str(),
                     app::CommandLine::usage().c_str());
        return 2;
    case app::CommandLine::Action::run:
        break;
    }

    const char* displayValue = std::getenv("DISPLAY");
    const auto display = linux_::DisplayName::parse(displayValue ? displayValue : "");
    if (!display) {
        std::fprintf(stderr, "ovrik: %s\n", displayProblem().c_str());
        return 1;
    }
    // Before anything else, so that of two starts on one display however close together only one
    // goes on, whatever runtime folders they see: the display decides. Another X session of the
    // same user (a nested or remote display, a second seat) runs its own.
    std::string problem;
    auto claim = qt::DisplayClaim::connect(displayValue, ::getuid(), problem);
    if (!claim) {
        std::fprintf(stderr, "ovrik: %s\n", problem.c_str());
        return 1;
    }
    const auto xdg = linux_::XdgDirectories::current();
    const auto folder =
        qt::SingleInstance::runtimeFolder(xdg.runtimeDir, QFile::encodeName(QDir::tempPath()).toStdString());
    if (!folder.said.empty())
        std::fprintf(stderr, "ovrik: %s\n", folder.said.c_str());
    // Without a folder this start can still hand over to the instance that runs; run itself, it
    // cannot be reached by later starts.
    const QString socket =
        folder.path ? qt::SingleInstance::socketPath(*folder.path, display->fileKey()) : QString();
    std::optional<qt::SingleInstance> instance;
    if (const auto status = settle(*claim, socket, *display, instance))
        return *status;
    if (!routeQuitSignals())
        std::fprintf(stderr, "ovrik: cannot route SIGTERM, SIGINT and SIGHUP to an orderly quit\n");

    QApplication application(argc, argv);
    QApplication::setApplicationName("ovrik");
    // Every window of ours (settings, onboarding, alerts) shows the installed icon.
    QApplication::setWindowIcon(TrayIcons::application());
    // A tray utility: closing its last window (onboarding, an alert) must not end it; only the
    // menu's "Quit Ovrik" does.
    QApplication::setQuitOnLastWindowClosed(false);
    QSocketNotifier quitSignal(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitSignal, &QSocketNotifier::activated, [] {
        char drained[16];
        while (::read(quitPipe[0], drained, sizeof drained) > 0) {
        }
        QApplication::quit();
    });

    const bool debug = debugRequested();
    auto logSink = std::make_shared<linux_::StderrLogSink>(debug);
    Log::setSink(logSink);
    Log::setRevealPrivate(debug);
    Log::app.debug("Ovrik %{public}s on display %{public}s", std::string(build::kVersion), display->text());
    int status = 0;
    {
        qt::QtRuntime runtime;
        claim->watch(logSink, display->text(), [&instance] { instance->checkSocket(); });
        status = run(application, runtime, *instance, logSink);
        claim->stopWatching();
        // What is still queued for the main loop may hold the last reference to an object that
        // needs the application or the runtime: run or drop it while both are here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removePostedEvents(nullptr);
    }
    Log::setSink(nullptr);
    return status;
}
