// The program's own object graph, as main() builds it, started on the real desktop in this
// process: a chord of the configuration brings its application forward, a second start opens
// the settings window, and the menu's quit reaches the way out it was given.
#include "app/ProgramGraph.h"
#include "e2e/XDesktop.h"
#include "platform/linux/StderrLogSink.h"
#include "platform/qt/QtRuntime.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"
#include "ui/settings/SettingsWindowView.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ovrik {
namespace {

using test::waitFor;

QWidget* settingsView() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<SettingsWindowView*>(w) && w->isVisible())
            return w;
    return nullptr;
}

class ProgramGraphEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.file(".config/ovrik"));
        std::ofstream(home.file(".config/ovrik/config.json")) << R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})";
    }
    void TearDown() override {
        program.reset();
        // What the graph left queued may hold the last reference to one of its objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removePostedEvents(nullptr);
    }

    std::unique_ptr<app::ProgramGraph> build() {
        return app::ProgramGraph::build({
            .runtime = runtime,
            .log = std::make_shared<linux_::StderrLogSink>(),
            .quit = [this] { ++quits; },
            .listenForReopen = [this](std::function<void()> reopen) { this->reopen = std::move(reopen); },
        });
    }

    test::TempHome home;
    test::XDesktop desk;
    qt::QtRuntime runtime;
    std::function<void()> reopen;
    int quits = 0;
    std::unique_ptr<app::ProgramGraph> program;
};

TEST_F(ProgramGraphEndToEndTest, LaunchesTakesItsChordsOpensSettingsOnReopenAndQuits) {
    auto other = desk.spawnTestClient("ovrik-graph-other", "OvrikGraphOther", {"ovrik-graph-other"});
    auto xterm = desk.spawnXterm("ovrik-graph-xterm", 0);
    desk.setDesktop(0);
    desk.activate(other.windows[0]);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == other.windows[0]; }));

    program = build();
    ASSERT_TRUE(program);
    program->launch();
    ASSERT_TRUE(waitFor([&] { return bool(reopen); })) << "never listened for a second start";

    // The chord is grabbed once launching has set the configuration up.
    EXPECT_TRUE(waitFor(
        [&] {
            desk.xdotool({"key", "alt+t"});
            return waitFor([&] { return desk.activeWindow() == xterm.window; },
                           std::chrono::milliseconds(500));
        },
        std::chrono::seconds(15)))
        << "the configured chord never brought the xterm forward";

    ASSERT_EQ(settingsView(), nullptr);
    reopen();
    ASSERT_TRUE(waitFor([&] { return settingsView() != nullptr; }))
        << "a second start opened no settings window";
    const auto settingsWindow = static_cast<xcb_window_t>(settingsView()->winId());
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == settingsWindow; }));

    EXPECT_EQ(quits, 0);
    program->delegate().quit();
    EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace ovrik
