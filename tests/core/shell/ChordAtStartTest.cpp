// The whole start-up over the simulated desktop: the delegate, the real switching engine, tap
// and window registry, as the program composes them.
#include "app/AppSwitching.h"
#include "core/apps/SystemPermissions.h"
#include "core/apps/SystemWorkspace.h"
#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/shell/AppDelegate.h"
#include "core/switcher/KnownWindows.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimKeyEventSource.h"
#include "platform/sim/SimProcessLauncher.h"

#include "../switcher/SwitcherTestDesktop.h"
#include "ShellDoubles.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

constexpr int64_t keyT = 17;
constexpr int32_t otherPid = 200;

struct StartedProgram : test::SpacesTestDesktop {
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimKeyEventSource> keys =
        std::make_shared<sim::SimKeyEventSource>(desktop, sim::SimKeyEventSource::Delivery::grabbedOnly);
    std::shared_ptr<WindowRegistry> registry = WindowRegistry::make(*rt, workspace, ax, finder);
    std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
    std::shared_ptr<AppDelegate> delegate;

    // The editor (pid 100) has two windows; another application is in front when we start.
    StartedProgram() {
        desktop->addWindow(1, pid, 11, "E1");
        desktop->addWindow(2, pid, 11, "E2");
        desktop->addProcess(otherPid, "com.example.other", "Other");
        desktop->addWindow(20, otherPid, 11, "O1");
        desktop->setFrontmost(otherPid);
        desktop->setFocusedWindow(otherPid, 20);
        ax->setTrusted(true);

        Config config;
        config.options.checkForUpdates = false;
        config.options.analyticsEnabled = false;
        config.applications["Editor"] = {"com.example.editor", {"option", "t"}, true};
        config.spaces = {{1, {"control", "1"}, true}};
        fs->createDirectories("/home/user/.config/ovrik");
        fs->write("/home/user/.config/ovrik/config.json", *ConfigCodec::encode(config));

        auto store =
            std::make_shared<FileConfigStore>(*rt, fs, std::make_shared<sim::SimDirectoryWatcher>(*rt, fs));
        auto settings = std::make_shared<SettingsStore>(store, fs);
        auto installed = std::make_shared<sim::SimInstalledApplications>();
        auto makeController = [this, settings, installed] {
            return SwitcherController::create(
                *rt, {.workspace = std::make_shared<SystemWorkspace>(workspace, installed),
                      .runningApplications = workspace,
                      .windowFinder = finder,
                      .settings = settings,
                      .registry = std::make_shared<RegistryKnownWindows>(registry),
                      .activator = activator,
                      .spaces = spaces,
                      .overlays = std::make_shared<test::RecordingOverlays>(),
                      .palette = std::make_shared<test::RecordingPalette>(),
                      .stats = nullptr,
                      .reportUsage = {}});
        };
        auto noop = [] {};
        delegate = AppDelegate::create(
            *rt, {.settings = settings,
                  .permissions = std::make_shared<SystemPermissions>(ax),
                  .switching = std::make_shared<app::AppSwitching>(makeController, keys, registry),
                  .ui = std::make_shared<test::RecordingShellUi>(journal),
                  .setLaunchAtLogin = [](bool) {},
                  .updates = {.startUpdateChecking = noop,
                              .checkForUpdates = noop,
                              .openLatestRelease = noop,
                              .presentWhatsNewIfUpdated = noop,
                              .availableVersion = [] { return std::optional<std::string>(); },
                              .canCheck = [] { return true; },
                              .stop = noop},
                  .launcher = std::make_shared<sim::SimProcessLauncher>(),
                  .openUrl = [](const std::string&) { return true; },
                  .terminate = noop,
                  .settingsWindow = nullptr});
        // As the program does: the launch runs on the first turn of the main queue.
        rt->main().async([this] { delegate->applicationDidFinishLaunching(); });
    }
    ~StartedProgram() { delegate->applicationWillTerminate(); }

    std::vector<std::string> fronted() const {
        std::vector<std::string> out;
        for (auto& e : desktop->journal())
            if (e.starts_with("front pid="))
                out.push_back(e);
        return out;
    }
};

// However soon after the launch a chord is pressed (before the registry has seen the editor's
// windows, while it looks at them, just after), it brings the editor forward; and a desktop
// chord never stands in for it.
TEST(ChordAtStart, AnApplicationChordWorksFromTheFirstMomentOn) {
    for (int ms : {0, 1, 100, 150, 151, 300, 600, 601, 1000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms after the launch");
        StartedProgram program;
        program.rt->runDue();
        ASSERT_TRUE(program.keys->tapEnabled());
        program.rt->advance(platform::millis(ms));
        // Before the registry's first look at the editor the chord scans; from then on it reads
        // the registry's copy: both paths are taken.
        const auto debounceMs = static_cast<int>(WindowRegistry::debounceSeconds * 1000);
        EXPECT_EQ(program.registry->windows(test::WindowsTestDesktop::pid, false).has_value(),
                  ms >= debounceMs);
        program.keys->setModifiers(0x80000);
        EXPECT_EQ(program.keys->press(keyT, "t"), platform::KeyVerdict::swallow);
        program.keys->setModifiers(0);
        program.rt->advanceUntilIdle(platform::seconds(3));
        const auto fronted = program.fronted();
        ASSERT_EQ(fronted.size(), 1u);
        EXPECT_TRUE(fronted[0].starts_with("front pid=100 ")) << fronted[0];
    }
}

} // namespace
} // namespace ovrik
