#include "FakeTapDelegate.h"

#include "core/shortcuts/ShortcutRecording.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimKeyEventSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ovrik;
using platform::KeyChord;
using platform::KeyTapDisabledReason;
using platform::KeyVerdict;
using Delivery = sim::SimKeyEventSource::Delivery;

namespace {

constexpr uint64_t capsLock = 0x10000, shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
constexpr uint64_t numericPad = 0x200000, function = 0x800000;
// Virtual key codes of the keys typed below.
constexpr int64_t kA = 0, kT = 17, k1 = 18, k2 = 19, kK = 40, kX = 7, kTab = 48, kSpace = 49, kLeft = 123;

ParsedShortcut chord(const std::vector<std::string>& tokens) { return *ParsedShortcut::parse(tokens); }

std::pair<const ParsedShortcut, ShortcutBinding> binding(const std::string& name, const std::vector<std::string>& tokens) {
    return {chord(tokens), ShortcutBinding{name, "com.example." + name, chord(tokens)}};
}

class ShortcutTapTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setSink(sink); }
    void TearDown() override {
        tap.reset();
        Log::setSink(nullptr);
        ShortcutRecording::isActive = false;
    }

    void build(Delivery delivery = Delivery::everyKey) {
        source = std::make_shared<sim::SimKeyEventSource>(desktop, delivery);
        tap = std::make_unique<SystemShortcutTap>(delegate, source);
        tap->update(ShortcutMap{
            binding("Terminal", {"option", "t"}),
            binding("Keys", {"cmd", "shift", "k"}),
            binding("Both", {"control", "command", "2"}),
            binding("Accents", {"option", "\u00E9"}),
            binding("Arrows", {"control", "left"}),
            binding("Xcode", {"control", "command", "x"}),
        });
        tap->update(SpaceShortcutMap{{chord({"control", "command", "1"}), 1}, {chord({"control", "command", "2"}), 2}});
        tap->update(std::optional<ParsedShortcut>(chord({"option", "space"})));
    }

    std::vector<std::pair<platform::LogLevel, std::string>> logLines() const {
        std::vector<std::pair<platform::LogLevel, std::string>> out;
        for (const auto& r : sink->records()) out.emplace_back(r.level, r.message);
        return out;
    }

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(runtime);
    std::shared_ptr<sim::CapturingLogSink> sink = std::make_shared<sim::CapturingLogSink>();
    std::shared_ptr<test::FakeTapDelegate> delegate = std::make_shared<test::FakeTapDelegate>();
    std::shared_ptr<sim::SimKeyEventSource> source;
    std::unique_ptr<SystemShortcutTap> tap;
};

} // namespace

TEST_F(ShortcutTapTest, KeyDownRulesApplyInOrder) {
    build();
    ASSERT_TRUE(tap->start());
    struct Case {
        const char* name;
        bool recording = false, session = false, palette = false, sessionAnswer = true;
        int64_t keyCode;
        std::string chars;
        uint64_t flags;
        bool repeat = false;
        KeyVerdict verdict;
        std::vector<std::string> calls;
    };
    const auto pass = KeyVerdict::pass, swallow = KeyVerdict::swallow;
    const Case cases[] = {
        {.name = "search chord", .keyCode = kSpace, .chars = " ", .flags = option, .verdict = swallow, .calls = {"palette"}},
        {.name = "search chord with lock, pad and fn flags", .keyCode = kSpace, .chars = " ",
         .flags = option | capsLock | numericPad | function, .verdict = swallow, .calls = {"palette"}},
        {.name = "space found by key code whatever it types", .keyCode = kSpace, .chars = "\u00A0", .flags = option,
         .verdict = swallow, .calls = {"palette"}},
        {.name = "another key typing a space", .keyCode = 93, .chars = " ", .flags = option, .verdict = pass, .calls = {}},
        {.name = "search chord with shift added", .keyCode = kSpace, .chars = " ", .flags = option | shift,
         .verdict = pass, .calls = {}},
        {.name = "search chord closes the open switcher", .palette = true, .keyCode = kSpace, .chars = " ",
         .flags = option, .verdict = swallow, .calls = {"palette"}},
        {.name = "open switcher lets a desktop chord through", .palette = true, .keyCode = k1, .chars = "1",
         .flags = control | command, .verdict = pass, .calls = {}},
        {.name = "open switcher lets an application chord through", .palette = true, .keyCode = kT, .chars = "t",
         .flags = option, .verdict = pass, .calls = {}},
        {.name = "session takes the search chord", .session = true, .keyCode = kSpace, .chars = " ", .flags = option,
         .verdict = swallow, .calls = {"session ' ' 49 80000"}},
        {.name = "session takes a desktop chord", .session = true, .keyCode = k1, .chars = "1",
         .flags = control | command, .verdict = swallow, .calls = {"session '1' 18 140000"}},
        {.name = "session takes its own chord repeated", .session = true, .keyCode = kT, .chars = "t",
         .flags = option | capsLock, .repeat = true, .verdict = swallow, .calls = {"session 't' 17 90000"}},
        {.name = "session takes a key without character", .session = true, .keyCode = 200, .chars = "", .flags = 0,
         .verdict = swallow, .calls = {"session none 200 0"}},
        {.name = "session lets a key through", .session = true, .sessionAnswer = false, .keyCode = kTab,
         .chars = "\t", .flags = 0, .verdict = pass, .calls = {"session '\t' 48 0"}},
        {.name = "open switcher comes before a session", .session = true, .palette = true, .keyCode = kSpace,
         .chars = " ", .flags = option, .verdict = pass, .calls = {}},
        {.name = "recording lets a chord through", .recording = true, .keyCode = kT, .chars = "t", .flags = option,
         .verdict = pass, .calls = {}},
        {.name = "recording lets the search chord through", .recording = true, .keyCode = kSpace, .chars = " ",
         .flags = option, .verdict = pass, .calls = {}},
        {.name = "recording wins over a session", .recording = true, .session = true, .keyCode = kTab, .chars = "\t",
         .flags = 0, .verdict = pass, .calls = {}},
        {.name = "desktop chord", .keyCode = k1, .chars = "1", .flags = control | command, .verdict = swallow,
         .calls = {"desktop 1"}},
        {.name = "desktop chord with caps lock", .keyCode = k1, .chars = "1", .flags = control | command | capsLock,
         .verdict = swallow, .calls = {"desktop 1"}},
        {.name = "chord in both maps is the desktop's", .keyCode = k2, .chars = "2", .flags = control | command,
         .verdict = swallow, .calls = {"desktop 2"}},
        {.name = "application chord", .keyCode = kT, .chars = "t", .flags = option, .verdict = swallow,
         .calls = {"app Terminal 17"}},
        {.name = "application chord typed as a capital", .keyCode = kK, .chars = "K", .flags = command | shift,
         .verdict = swallow, .calls = {"app Keys 40"}},
        {.name = "application chord by key code", .keyCode = kLeft, .chars = "", .flags = control, .verdict = swallow,
         .calls = {"app Arrows 123"}},
        {.name = "decomposed accent matches", .keyCode = 50, .chars = "E\u0301", .flags = option, .verdict = swallow,
         .calls = {"app Accents 50"}},
        {.name = "extra modifier", .keyCode = kT, .chars = "t", .flags = option | shift, .verdict = pass, .calls = {}},
        {.name = "no character", .keyCode = 200, .chars = "", .flags = option, .verdict = pass, .calls = {}},
        {.name = "plain key", .keyCode = kA, .chars = "a", .flags = 0, .verdict = pass, .calls = {}},
    };
    for (const auto& c : cases) {
        ShortcutRecording::isActive = c.recording;
        delegate->sessionActive = c.session;
        delegate->paletteOpen = c.palette;
        delegate->sessionAnswer = c.sessionAnswer;
        delegate->calls.clear();
        EXPECT_EQ(source->keyDown({c.keyCode, c.flags, c.chars, c.repeat}), c.verdict) << c.name;
        EXPECT_EQ(delegate->calls, c.calls) << c.name;
    }
    // The tap sees every keystroke of the session, passwords included: none may reach the log.
    EXPECT_TRUE(sink->records().empty());
}

TEST_F(ShortcutTapTest, EverythingPassesOnceTheDelegateIsGone) {
    build();
    ASSERT_TRUE(tap->start());
    source->setModifiers(option);
    ASSERT_EQ(source->press(kT, "t"), KeyVerdict::swallow);
    delegate.reset();
    EXPECT_EQ(source->press(kT, "t"), KeyVerdict::pass);
    EXPECT_EQ(source->press(kSpace, " "), KeyVerdict::pass);
    // The release still ends the engaged chord.
    source->setModifiers(0);
    EXPECT_FALSE(source->interest().allKeyDowns);
}

TEST_F(ShortcutTapTest, ReleaseOfAnEngagedModifierIsReportedOnce) {
    build();
    ASSERT_TRUE(tap->start());
    source->setModifiers(control | command);
    EXPECT_EQ(source->press(kX, "x"), KeyVerdict::swallow);
    source->setModifiers(control | command | shift); // a further modifier
    source->setModifiers(control | shift);           // command released
    source->setModifiers(0);
    source->setModifiers(control | command);
    source->setModifiers(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Xcode 7", "released"}));

    // Replacing the maps keeps a chord engaged, and a recording does not hide its release.
    delegate->calls.clear();
    source->setModifiers(option);
    source->press(kT, "t");
    tap->update(ShortcutMap{});
    tap->update(SpaceShortcutMap{});
    tap->update(std::optional<ParsedShortcut>());
    ShortcutRecording::isActive = true;
    EXPECT_EQ(source->press(kT, "t"), KeyVerdict::pass);
    source->setModifiers(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "released"}));
}

TEST_F(ShortcutTapTest, StartAndStop) {
    build();
    tap->stop(); // nothing installed: harmless
    EXPECT_FALSE(tap->ensureEnabled());
    EXPECT_TRUE(tap->start());
    EXPECT_TRUE(tap->start());
    EXPECT_EQ(source->tapsCreated(), 1);
    EXPECT_TRUE(source->tapEnabled());
    tap->stop();
    EXPECT_FALSE(source->tapInstalled());
    EXPECT_EQ(source->press(kT, "t", option), KeyVerdict::pass);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(sink->records().empty());

    desktop->injectFailure("KeyEventSource.createTap");
    EXPECT_FALSE(tap->start());
    EXPECT_EQ(logLines(), (std::vector<std::pair<platform::LogLevel, std::string>>{
                              {platform::LogLevel::Error, "failed to create event tap (missing Accessibility permission?)"}}));
    EXPECT_TRUE(tap->start());

    // A plain stop forgets the engaged chord: its release after a restart reports nothing.
    source->setModifiers(option);
    source->press(kT, "t");
    tap->stop();
    ASSERT_TRUE(tap->start());
    source->setModifiers(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17"}));
}

TEST_F(ShortcutTapTest, WatchdogStep) {
    using platform::LogLevel;
    struct Case {
        const char* name;
        bool disable;
        bool enableFails;
        bool createFails;
        bool result;
        std::vector<std::pair<LogLevel, std::string>> lines;
        int tapsCreated;
    };
    const Case cases[] = {
        {"enabled", false, false, false, true, {}, 1},
        {"re-enabled", true, false, false, true, {{LogLevel::Info, "watchdog re-enabled tap"}}, 1},
        {"recreated", true, true, false, true,
         {{LogLevel::Info, "re-enable failed; recreating tap"}, {LogLevel::Info, "watchdog recreated tap (ok=1)"}}, 2},
        {"recreation refused", true, true, true, false,
         {{LogLevel::Info, "re-enable failed; recreating tap"},
          {LogLevel::Error, "failed to create event tap (missing Accessibility permission?)"},
          {LogLevel::Info, "watchdog recreated tap (ok=0)"}},
         1},
    };
    for (const auto& c : cases) {
        desktop = std::make_shared<sim::SimDesktop>(runtime);
        build();
        ASSERT_TRUE(tap->start()) << c.name;
        sink->clear();
        if (c.disable) source->disableTap(KeyTapDisabledReason::timeout, false);
        if (c.enableFails) desktop->injectFailure("KeyEventTap.enable");
        if (c.createFails) desktop->injectFailure("KeyEventSource.createTap");
        EXPECT_EQ(tap->ensureEnabled(), c.result) << c.name;
        EXPECT_EQ(logLines(), c.lines) << c.name;
        EXPECT_EQ(source->tapsCreated(), c.tapsCreated) << c.name;
        EXPECT_EQ(source->tapEnabled(), c.result) << c.name;
        // Afterwards the tap is either working or gone, and the next step says so quietly.
        sink->clear();
        EXPECT_EQ(tap->ensureEnabled(), c.result) << c.name;
        EXPECT_TRUE(sink->records().empty()) << c.name;
    }
}

TEST_F(ShortcutTapTest, DisabledNoticeReEnablesAtOnce) {
    build();
    ASSERT_TRUE(tap->start());
    source->disableTap(KeyTapDisabledReason::userInput);
    EXPECT_TRUE(source->tapEnabled());
    EXPECT_EQ(source->press(kT, "t", option), KeyVerdict::swallow);

    desktop->injectFailure("KeyEventTap.enable");
    source->disableTap(KeyTapDisabledReason::timeout);
    EXPECT_FALSE(source->tapEnabled());
    EXPECT_TRUE(sink->records().empty());
}

// A release that happens while the system has the tap off is never delivered; every way back
// (the notice, the watchdog's re-enable, its recreation) looks at the keyboard, so the session
// ends when the tap is back instead of hanging.
TEST_F(ShortcutTapTest, ReleaseWhileTapIsOffEndsTheSessionWhenItIsBack) {
    struct Case {
        const char* name;
        bool notice;      // the disable notice arrives at 300 ms
        bool enableFails; // the watchdog has to recreate the tap
        bool releasedWhileOff;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"notice", true, false, true, {"0 app Terminal 17", "300 released"}},
        {"watchdog re-enable", false, false, true, {"0 app Terminal 17", "500 released"}},
        {"watchdog recreation", false, true, true, {"0 app Terminal 17", "500 released"}},
        {"re-enabled while held", false, false, false, {"0 app Terminal 17", "700 released"}},
        {"recreated while held", false, true, false, {"0 app Terminal 17", "700 released"}},
    };
    for (const auto& c : cases) {
        runtime = std::make_shared<sim::SimRuntime>();
        desktop = std::make_shared<sim::SimDesktop>(runtime);
        delegate = std::make_shared<test::FakeTapDelegate>();
        delegate->chordStartsSession = true;
        delegate->onCall = [this](const std::string& call) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(runtime->now()).count();
            delegate->calls.back() = std::to_string(ms) + " " + call;
        };
        build();
        ASSERT_TRUE(tap->start());
        auto watchdog = runtime->scheduleTimer(platform::millis(500), true, platform::millis(50), [this] { tap->ensureEnabled(); });
        auto at = [&](long long ms, platform::Task task) { runtime->main().asyncAfter(platform::millis(ms), std::move(task)); };

        source->setModifiers(option);
        source->press(kT, "t");
        at(100, [this] { source->disableTap(KeyTapDisabledReason::timeout, false); });
        at(200, [&] {
            if (c.releasedWhileOff) source->setModifiers(0);
        });
        at(250, [&] {
            if (c.enableFails) desktop->injectFailure("KeyEventTap.enable");
        });
        at(300, [&] {
            if (c.notice) source->disableTap(KeyTapDisabledReason::timeout, true);
        });
        at(700, [this] { source->setModifiers(0); });
        runtime->advance(platform::millis(1200));
        watchdog->invalidate();

        EXPECT_EQ(delegate->calls, c.expected) << c.name;
        EXPECT_FALSE(source->interest().allKeyDowns) << c.name;
        EXPECT_FALSE(delegate->sessionActive) << c.name;
    }
}

TEST_F(ShortcutTapTest, AsksForTheChordsAndForEveryKeyOnlyDuringASession) {
    build();
    EXPECT_EQ(source->interest(), platform::KeyInterest{});
    ASSERT_TRUE(tap->start());
    std::vector<KeyChord> expected = {
        {option, kSpace, ""},
        {option, std::nullopt, "t"},
        {command | shift, std::nullopt, "k"},
        {control | command, std::nullopt, "2"}, // in both maps, grabbed once
        {control | command, std::nullopt, "1"},
        {option, std::nullopt, "\u00E9"},
        {control, kLeft, ""},
        {control | command, std::nullopt, "x"},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(source->interest(), (platform::KeyInterest{expected, false, false}));

    tap->update(std::optional<ParsedShortcut>(chord({"command", "escape"})));
    expected.erase(expected.begin() + (std::find(expected.begin(), expected.end(), KeyChord{option, kSpace, ""}) - expected.begin()));
    expected.push_back({command, std::nullopt, "\x1B"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(source->interest().chords, expected);
}

// On a backend that can only grab keys, a whole session still works from what the tap asks for.
TEST_F(ShortcutTapTest, SessionOverGrabbedKeys) {
    build(Delivery::grabbedOnly);
    delegate->chordStartsSession = true;
    ASSERT_TRUE(tap->start());
    EXPECT_EQ(source->press(kA, "a"), KeyVerdict::pass);
    source->setModifiers(option);
    EXPECT_EQ(source->press(kTab, "\t"), KeyVerdict::pass);
    EXPECT_EQ(source->press(kT, "t"), KeyVerdict::swallow);
    EXPECT_TRUE(source->interest().allKeyDowns);
    EXPECT_EQ(source->press(kTab, "\t"), KeyVerdict::swallow);
    EXPECT_EQ(source->press(kT, "t", 0, true), KeyVerdict::swallow);
    source->setModifiers(0);
    EXPECT_FALSE(source->interest().allKeyDowns);
    EXPECT_EQ(source->press(kTab, "\t"), KeyVerdict::pass);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "session '\t' 48 80000",
                                                         "session 't' 17 80000", "released"}));
}
