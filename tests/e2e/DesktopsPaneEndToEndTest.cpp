// The Desktops pane on a real desktop: it lists openbox's desktops and follows switches and
// desktops coming and going that wmctrl asks of the window manager, and a chord recorded in it is
// grabbed and switches desktops as soon as it is saved.
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/spaces/SpaceManager.h"
#include "core/windows/ElementSearch.h"
#include "e2e/OwnWindowIds.h"
#include "e2e/SettingsWindowRig.h"
#include "e2e/XDesktop.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11Ewmh.h"
#include "platform/x11/X11SpaceNotices.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "support/EventLoop.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/settings/SpacesSettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>
#include <mutex>

namespace ovrik {
namespace {

using Positions = std::vector<int64_t>;

// The switching engine's side of the tap for desktop chords: the switch is made on a queue of
// its own, as the engine makes it.
struct DesktopChords : ShortcutTapDelegate {
    std::shared_ptr<SpaceManager> spaces;
    platform::QueuePtr queue;
    bool isSessionActive() const override { return false; }
    void shortcutTriggered(const ShortcutBinding&, int64_t) override {}
    void spaceShortcutTriggered(int position) override {
        queue->async([spaces = spaces, position] { spaces->switchToPosition(position, std::nullopt, true); });
    }
    bool isPaletteOpen() const override { return false; }
    void paletteToggleTriggered() override {}
    bool sessionKeyDown(const std::optional<std::string>&, int64_t, uint64_t) override { return false; }
    void modifiersReleased() override {}
};

// The enabled desktop chords of a configuration, as the application hands them to the tap.
SpaceShortcutMap desktopChordsOf(const Config& config) {
    SpaceShortcutMap map;
    for (const auto& binding : config.spaces)
        if (auto chord = ParsedShortcut::parse(binding.shortcut); chord && binding.enabled)
            map[*chord] = static_cast<int>(binding.position);
    return map;
}

class DesktopsPaneEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.connection);
        ShortcutRecording::isActive = false;
        ASSERT_EQ(test::XDesktop::run({"wmctrl", "-n", "4"}), 0);
        desk.setDesktop(0);
        rig.makeSettings();
        settings = rig.settings;
        settings->update([](Config& c) {
            c.applications.clear();
            c.spaces.clear();
        });
        auto& connection = rig.connection;
        auto& runtime = rig.runtime;
        auto table = x11::X11WindowTable::create(
            connection, std::make_shared<x11::X11Applications>(std::make_shared<linux_::DesktopEntryIndex>(),
                                                               test::ownWindowIds(*connection)));
        auto accessibility = std::make_shared<x11::X11Accessibility>(table);
        spaces = std::make_shared<SpaceManager>(
            std::make_shared<x11::X11WindowServer>(table), std::make_shared<x11::X11Displays>(connection),
            std::make_shared<x11::X11Workspace>(table),
            std::make_shared<ElementSearch>(accessibility, runtime.clock()), runtime.clock(),
            static_cast<int32_t>(::getpid()));
        rig.services.desktops = spaces;
        rig.services.runtime = &runtime;
        rig.services.spaceNotices = std::make_shared<x11::X11SpaceNotices>(connection);
        rig.readLocalKeys();

        delegate->spaces = spaces;
        delegate->queue = runtime.makeSerialQueue("com.fennmoor.ovrik.window-scan");
        ASSERT_TRUE(rig.startTap(delegate));
        // Every saved change reaches the tap at once, as the application applies it.
        settings->onConfigChanged = [this](const Config& config) {
            rig.tap->update(desktopChordsOf(config));
        };

        rig.controller->show(std::string("desktops"));
        ASSERT_TRUE(test::waitFor(
            [&] { return rig.view && rig.view->isVisible() && desk.activeWindow() == rig.windowId(); }));
        pane = dynamic_cast<SpacesSettingsView*>(rig.view->shell()->paneView());
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override {
        rig.close();
        ShortcutRecording::isActive = false;
        test::XDesktop::run({"wmctrl", "-n", "4"});
        desk.setDesktop(0);
    }
    // The pane lists `count` desktops and marks openbox's current one, row and tile alike.
    bool showsOpenboxDesktops(int64_t count) {
        Positions expected;
        for (int64_t p = 1; p <= count; ++p)
            expected.push_back(p);
        if (pane->rowPositions() != expected)
            return false;
        const int64_t current = static_cast<int64_t>(desk.currentDesktop()) + 1;
        for (const auto& space : pane->liveSpaces())
            if (space.isCurrent != (space.position == current))
                return false;
        return true;
    }

    test::XDesktop desk;
    test::SettingsWindowRig rig;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<SpaceManager> spaces;
    std::shared_ptr<DesktopChords> delegate = std::make_shared<DesktopChords>();
    SpacesSettingsView* pane = nullptr;
};

TEST_F(DesktopsPaneEndToEndTest, TheListFollowsTheWindowManagersDesktops) {
    ASSERT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(4); }));
    EXPECT_EQ(pane->footerText(), "4 desktops right now.");

    ASSERT_EQ(test::XDesktop::run({"wmctrl", "-s", "2"}), 0);
    ASSERT_TRUE(test::waitFor([&] { return desk.currentDesktop() == 2; }));
    EXPECT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(4); }));

    ASSERT_EQ(test::XDesktop::run({"wmctrl", "-n", "6"}), 0);
    EXPECT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(6); }));
    EXPECT_EQ(pane->footerText(), "6 desktops right now.");

    // Losing the shown desktop moves openbox to another one; the mark follows.
    ASSERT_EQ(test::XDesktop::run({"wmctrl", "-n", "2"}), 0);
    EXPECT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(2); }));
    EXPECT_EQ(pane->footerText(), "2 desktops right now.");
}

TEST_F(DesktopsPaneEndToEndTest, AChordRecordedInThePaneSwitchesDesktopsAtOnce) {
    ASSERT_TRUE(test::waitFor([&] { return pane->recorder(3) != nullptr; }));
    rig.click(pane->recorder(3)->control());
    ASSERT_TRUE(test::waitFor([&] {
        return pane->recorder(3) && pane->recorder(3)->look() == InlineShortcutEditor::Look::recording;
    }));
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+3"});
    ASSERT_TRUE(test::waitFor([&] {
        return settings->config().spaces == std::vector<SpaceBinding>{{3, {"control", "option", "3"}, true}};
    }));
    EXPECT_EQ(desk.currentDesktop(), 0u) << "a chord typed while recording is only recorded";

    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+3"});
    EXPECT_TRUE(test::waitFor([&] { return desk.currentDesktop() == 2; }));
    EXPECT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(4); }));
}

// Any client may write the root's desktop count. One no manager is set up with is cut down, said
// in the log, and the desktops that do exist go on switching.
TEST_F(DesktopsPaneEndToEndTest, ADesktopCountNoManagerHoldsIsCutDownAndChordsStillSwitch) {
    struct Lines : platform::LogSink {
        std::mutex mutex;
        std::vector<std::string> lines;
        void write(const platform::LogRecord& record) override {
            std::lock_guard lock(mutex);
            lines.push_back(record.message);
        }
        size_t count() {
            std::lock_guard lock(mutex);
            return lines.size();
        }
    };
    auto log = std::make_shared<Lines>();
    rig.connection->setLog(log);
    settings->update([](Config& c) { c.spaces = {{3, {"control", "option", "3"}, true}}; });
    ASSERT_TRUE(test::waitFor([&] { return showsOpenboxDesktops(4); }));

    auto claim = [](const char* count) {
        return test::XDesktop::run({"xprop", "-root", "-f", "_NET_NUMBER_OF_DESKTOPS", "32c", "-set",
                                    "_NET_NUMBER_OF_DESKTOPS", count});
    };
    // The manager, asked for the four it has, would not write the count it thinks unchanged.
    std::shared_ptr<void> restore(nullptr, [&](void*) { claim("4"); });
    ASSERT_EQ(claim("4294967295"), 0);
    ASSERT_TRUE(test::waitFor([&] { return pane->liveSpaces().size() == x11::ewmh::kMaxDesktops; }));
    EXPECT_EQ(pane->footerText(), "1024 desktops right now.");
    EXPECT_GT(pane->rowsNotMade(), 0u) << "rows are made as they scroll into view";
    EXPECT_EQ(log->count(), 1u) << "said once, however often the count is read";

    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+3"});
    EXPECT_TRUE(test::waitFor([&] { return desk.currentDesktop() == 2; }));
    rig.connection->setLog(nullptr);
}

} // namespace
} // namespace ovrik
