#pragma once

// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "app/AppSwitching.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shell/AppDelegate.h"
#include "core/stats/SwitchStats.h"
#include "core/updates/UpdateChecker.h"
#include "core/updates/UpdatePresenter.h"
#include "platform/LogSink.h"
#include "platform/SystemAppearance.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Connection.h"

#include <functional>
#include <memory>
#include <string>

namespace ovrik {
class OwnWindowFocus;
class SettingsShortcut;
} // namespace ovrik
namespace ovrik::x11 {
class X11KeyEventSource;
}

namespace ovrik::app {

// What the program is made from besides the desktop it finds at launch.
struct ProgramInputs {
    qt::QtRuntime& runtime;
    std::shared_ptr<platform::LogSink> log;
    // Ends the process through its normal path; the menu's "Quit Ovrik" calls it.
    std::function<void()> quit;
    // Starts answering later starts of the program, each by calling `reopen`. Called once
    // launching is done, so a start meanwhile waits.
    std::function<void(std::function<void()> reopen)> listenForReopen;
};

// The program's services, made and wired once, and released in the reverse order of their
// making. The X connection is closed when the graph goes, after everything that uses it, so
// its reader thread is gone before the runtime it posts to.
class ProgramGraph {
public:
    // Null when the desktop cannot carry the program: the X display cannot be opened, or the
    // server lacks what the keyboard tap needs. `problem`, when given, is told which, in words
    // for the user.
    static std::unique_ptr<ProgramGraph> build(const ProgramInputs& inputs, std::string* problem = nullptr);
    ~ProgramGraph();
    ProgramGraph(const ProgramGraph&) = delete;
    ProgramGraph& operator=(const ProgramGraph&) = delete;

    // Posts the launch to the main loop: the delegate's start, then listening for later starts.
    void launch();
    // The delegate's termination and the process-wide reporting taken down; once, after the
    // main loop has ended.
    void terminate();

    AppDelegate& delegate() { return *delegate_; }
    SettingsWindowController& settingsWindow() { return *settingsWindow_; }

private:
    // Builds the parts below, in this order.
    ProgramGraph(const ProgramInputs& inputs, std::shared_ptr<x11::X11Connection> connection,
                 std::shared_ptr<x11::X11KeyEventSource> keys);

    struct Parts;
    // The X11 backends of the platform interfaces, and whether a window manager runs.
    void buildDesktop(Parts& parts);
    // The program's files and defaults, the configuration and settings store, the switch counts.
    void buildConfiguration(Parts& parts);
    // HTTP, the URL opener, and the crash and usage reporting installed process-wide.
    void installReporting(Parts& parts);
    // The window services, the registry, and the switching controller with its tap.
    void buildSwitching(Parts& parts);
    // The daily update check and its presentation.
    void buildUpdates(Parts& parts);
    // Launch at login.
    void buildLoginItem(Parts& parts);
    // The settings window's services and controller, and the shortcut that opens it.
    void buildSettingsWindow(Parts& parts);
    // The application delegate over all of the above.
    void buildDelegate(Parts& parts);

    struct CloseAtEnd {
        std::shared_ptr<x11::X11Connection> connection;
        ~CloseAtEnd();
    };

    ProgramInputs inputs_;
    bool terminated_ = false;
    std::shared_ptr<platform::SystemAppearance> appearance_;
    std::unique_ptr<platform::SystemAppearance::Observation> paletteFollower_;
    std::shared_ptr<x11::X11Connection> connection_;
    CloseAtEnd closeAtEnd_;
    // Whether an EWMH window manager runs, the X11 form of the accessibility trust.
    std::function<bool()> windowManagerPresent_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<SwitchStats> stats_;
    std::shared_ptr<WindowRegistry> registry_;
    std::shared_ptr<AppSwitching> switching_;
    std::shared_ptr<UpdateChecker> updater_;
    std::shared_ptr<UpdatePresenter> updates_;
    std::shared_ptr<SettingsWindowController> settingsWindow_;
    std::unique_ptr<SettingsShortcut> settingsShortcut_;
    // Every window of ours takes the keyboard as it shows.
    std::unique_ptr<OwnWindowFocus> ownWindowFocus_;
    std::shared_ptr<AppDelegate> delegate_;
};

} // namespace ovrik::app
