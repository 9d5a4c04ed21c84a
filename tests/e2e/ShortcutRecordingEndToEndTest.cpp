// The shortcut recorder on a real desktop: keys typed with the X test extension reach the
// Shortcuts pane through the session-wide tap, which stands aside while a chord is recorded, and
// a recorded chord is grabbed and heard as soon as it is saved.
#include "core//config/ConfigCodec.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "e2e/SettingsWindowRig.h"
#include "e2e/XDesktop.h"
#include "support/EventLoop.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;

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
        ASSERT_TRUE(rig.connection);
        ShortcutRecording::isActive = false;
        rig.makeSettings();
        settings = rig.settings;
        settings->update([](Config& c) {
            c.applications.clear();
            c.applications["Alpha"] = {"xterm", {"control", "option", "j"}, true};
            c.applications["Beta"] = {"org.example.beta", {"control", "option", "k"}, true};
        });
        rig.readLocalKeys();

        ASSERT_TRUE(rig.startTap(delegate));
        rig.tap->update(chordsOf(settings->config()));
        // Every saved change reaches the tap at once, as the application applies it.
        settings->onConfigChanged = [this](const Config& config) { rig.tap->update(chordsOf(config)); };

        rig.controller->show(std::string("shortcuts"));
        ASSERT_TRUE(test::waitFor(
            [&] { return rig.view && rig.view->isVisible() && desk.activeWindow() == rig.windowId(); }));
        pane = dynamic_cast<ApplicationsSettingsView*>(rig.view->shell()->paneView());
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override {
        rig.close();
        ShortcutRecording::isActive = false;
    }
    // The configuration file as it is on disk.
    Config saved() {
        auto text = rig.files->read(settings->fileURL());
        return text ? ConfigCodec::decode(*text).value_or(Config{}) : Config{};
    }

    test::XDesktop desk;
    test::SettingsWindowRig rig;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<PerformedChords> delegate = std::make_shared<PerformedChords>();
    ApplicationsSettingsView* pane = nullptr;
};

TEST_F(ShortcutRecordingEndToEndTest, ABoundChordTypedWhileRecordingIsRecordedNotPerformed) {
    // Outside a recording the bound chord is performed.
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    ASSERT_TRUE(test::waitFor([&] { return delegate->performed == std::vector<std::string>{"Alpha"}; }));

    rig.click(pane->recorder("Beta")->control());
    ASSERT_TRUE(test::waitFor([&] {
        return pane->recorder("Beta") &&
               pane->recorder("Beta")->look() == InlineShortcutEditor::Look::recording;
    }));
    EXPECT_TRUE(ShortcutRecording::isActive);
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    ASSERT_TRUE(test::waitFor([&] {
        return settings->config().applications.at("Beta").shortcut == Tokens{"control", "option", "j"};
    }));
    EXPECT_EQ(delegate->performed, std::vector<std::string>{"Alpha"});
    EXPECT_FALSE(ShortcutRecording::isActive);
    // Both rows now note the shared chord.
    EXPECT_TRUE(
        test::waitFor([&] { return pane->notes("Alpha") == QStringList{"Also used by \u201CBeta\u201D."}; }));
}

TEST_F(ShortcutRecordingEndToEndTest, ARecordedChordIsSavedAndWorksAtOnce) {
    rig.click(pane->recorder("Beta")->control());
    ASSERT_TRUE(test::waitFor([&] {
        return pane->recorder("Beta") &&
               pane->recorder("Beta")->look() == InlineShortcutEditor::Look::recording;
    }));
    // A bare key only asks for a modifier; then the chord.
    desk.xdotool({"key", "--clearmodifiers", "l"});
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+l"});
    ASSERT_TRUE(test::waitFor([&] {
        return settings->config().applications.at("Beta").shortcut == Tokens{"control", "option", "l"};
    }));
    EXPECT_TRUE(delegate->performed.empty());
    // In the file, too.
    EXPECT_EQ(saved().applications.at("Beta").shortcut, (Tokens{"control", "option", "l"}));

    // The new chord is heard at once; the old one is free again.
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+l"});
    EXPECT_TRUE(test::waitFor([&] { return delegate->performed == std::vector<std::string>{"Beta"}; }));
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+k"});
    desk.xdotool({"key", "--clearmodifiers", "ctrl+alt+j"});
    EXPECT_TRUE(test::waitFor([&] {
        return delegate->performed == std::vector<std::string>{"Beta", "Alpha"};
    }));
}

} // namespace
} // namespace ovrik
