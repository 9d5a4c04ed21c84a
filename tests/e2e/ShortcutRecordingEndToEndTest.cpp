// The shortcut recorder on a real desktop: keys typed with the X test extension reach the
// Shortcuts pane through the session-wide tap, which stands aside while a chord is recorded, and
// a recorded chord is grabbed and heard as soon as it is saved.
#include "core/config/JsonParser.h"
#include "core//config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "e2e/XDesktop.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/StderrLogSink.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtLocalKeyMonitor.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11OwnWindows.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
bool waitFor(const std::function<bool()>& f, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return test::XDesktop::waitFor(f, timeout, pump);
}

// The switching engine's side of the tap: which application chords it was asked to perform.
struct PerformedChords : ShortcutTapDelegate {
    std::vector<std::string> performed;
    bool isSessionActive() const override { return false; }
    void shortcutTriggered(const ShortcutBinding& binding, int64_t) override {
        performed.push_back(binding.displayName);
    }
    void spaceShortcutTriggered(int) override {}
    bool isPaletteOpen() const override { return false; }
    void paletteToggleTriggered() override {}
    bool sessionKeyDown(const std::optional<std::string>&, int64_t, uint64_t) override { return false; }
    void modifiersReleased() override {}
};

// The enabled application chords of a configuration, as the application hands them to the tap.
ShortcutMap chordsOf(const Config& config) {
    ShortcutMap map;
    for (const auto& [name, app] : config.applications)
        if (auto chord = ParsedShortcut::parse(app.shortcut); chord && app.enabled)
            map[*chord] = ShortcutBinding{name, app.bundleId, *chord};
    return map;
}

class ShortcutRecordingEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection);
        ShortcutRecording::isActive = false;
        auto configStore = std::make_shared<FileConfigStore>(
            runtime, files, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
        settings = std::make_shared<SettingsStore>(configStore, files);
        settings->update([](Config& c) {
            c.applications.clear();
            c.applications["Alpha"] = {"xterm", {"control", "option", "j"}, true};
            c.applications["Beta"] = {"org.example.beta", {"control", "option", "k"}, true};
        });
        services.settings = settings;
        services.version = "1.0.0";
        services.localKeys =
            std::make_shared<qt::QtLocalKeyMonitor>([](uint32_t scan) -> std::optional<int64_t> {
                if (scan > 255)
                    return std::nullopt;
                return x11::keys::macKeyCode(static_cast<uint8_t>(scan));
            });

        auto source = x11::X11KeyEventSource::create(connection, std::make_shared<linux_::StderrLogSink>());
        ASSERT_TRUE(source);
        tap = std::make_unique<SystemShortcutTap>(delegate, source);
        ASSERT_TRUE(tap->start());
        tap->update(chordsOf(settings->config()));
        // Every saved change reaches the tap at once, as the application applies it.
        settings->onConfigChanged = [this](const Config& config) { tap->update(chordsOf(config)); };

        controller =
            std::make_shared<SettingsWindowController>(std::make_shared<linux_::JsonUserDefaults>(JsonParser::parse, nullptr), [this] {
                auto w =
                    std::make_unique<SettingsWindowView>(services, x11::X11OwnWindows::create(connection));
                view = w.get();
                return w;
            });
        controller->show(std::string("shortcuts"));
        ASSERT_TRUE(waitFor([&] { return view && view->isVisible() && desk.activeWindow() == windowId(); }));
        pane = dynamic_cast<ApplicationsSettingsView*>(view->shell()->paneView());
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override {
        if (view)
            view->hide();
        controller.reset();
        if (tap)
            tap->stop();
        ShortcutRecording::isActive = false;
    }
    xcb_window_t windowId() const { return static_cast<xcb_window_t>(view->winId()); }
    // Clicks the middle of `w` with the real pointer. The server takes the move before the
    // click, so there is nothing to wait for in between.
    void click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        desk.xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }
    // The configuration file as it is on disk.
    Config saved() {
        auto text = files->read(settings->configStore()->fileURL());
        return text ? ConfigCodec::decode(*text).value_or(Config{}) : Config{};
    }

    test::XDesktop desk;
    qt::QtRuntime runtime;
    std::shared_ptr<x11::X11Connection> connection = x11::X11Connection::open(runtime);
    std::shared_ptr<linux_::PosixFileSystem> files = std::make_shared<linux_::PosixFileSystem>();
    std::shared_ptr<SettingsStore> settings;
    SettingsServices services;
    std::shared_ptr<PerformedChords> delegate = std::make_shared<PerformedChords>();
    std::unique_ptr<SystemShortcutTap> tap;
    std::shared_ptr<SettingsWindowController> controller;
    SettingsWindowView* view = nullptr;
    ApplicationsSettingsView* pane = nullptr;
};

TEST_F(ShortcutRecordingEndToEndTest, ABoundChordTypedWhileRecordingIsRecordedNotPerformed) {
    // Outside a recording the bound chord is performed.
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    ASSERT_TRUE(waitFor([&] { return delegate->performed == std::vector<std::string>{"Alpha"}; }));

    click(pane->recorder("Beta")->control());
    ASSERT_TRUE(waitFor([&] {
        return pane->recorder("Beta") &&
               pane->recorder("Beta")->look() == InlineShortcutEditor::Look::recording;
    }));
    EXPECT_TRUE(ShortcutRecording::isActive);
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    ASSERT_TRUE(waitFor([&] {
        return settings->config().applications.at("Beta").shortcut == Tokens{"control", "option", "j"};
    }));
    EXPECT_EQ(delegate->performed, std::vector<std::string>{"Alpha"});
    EXPECT_FALSE(ShortcutRecording::isActive);
    // Both rows now note the shared chord.
    EXPECT_TRUE(
        waitFor([&] { return pane->notes("Alpha") == QStringList{"Also used by \u201CBeta\u201D."}; }));
}

TEST_F(ShortcutRecordingEndToEndTest, ARecordedChordIsSavedAndWorksAtOnce) {
    click(pane->recorder("Beta")->control());
    ASSERT_TRUE(waitFor([&] {
        return pane->recorder("Beta") &&
               pane->recorder("Beta")->look() == InlineShortcutEditor::Look::recording;
    }));
    // A bare key only asks for a modifier; then the chord.
    desk.xdotool({"key", "--clearmodifiers", "l"});
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+l"});
    ASSERT_TRUE(waitFor([&] {
        return settings->config().applications.at("Beta").shortcut == Tokens{"control", "option", "l"};
    }));
    EXPECT_TRUE(delegate->performed.empty());
    // In the file, too.
    EXPECT_EQ(saved().applications.at("Beta").shortcut, (Tokens{"control", "option", "l"}));

    // The new chord is heard at once; the old one is free again.
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+l"});
    EXPECT_TRUE(waitFor([&] { return delegate->performed == std::vector<std::string>{"Beta"}; }));
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+k"});
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    EXPECT_TRUE(waitFor([&] { return delegate->performed == std::vector<std::string>{"Beta", "Alpha"}; }));
}

} // namespace
} // namespace ovrik
