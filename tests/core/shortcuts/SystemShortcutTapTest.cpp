/*
 * Drives SystemShortcutTap through a simulated key event source on a simulated desktop and clock,
 * with FakeTapDelegate writing down what the tap tells it and a capturing sink holding the log.
 * build() makes the source and tap and loads the chords. Each test then starts the tap, presses
 * keys or changes the held modifiers, and checks the verdict returned, the delegate's calls, the
 * log lines and what the tap asks the source to deliver. Several tests check that releasing an
 * engaged chord's modifier is reported exactly once, even when the tap is stopped, disabled or
 * replaced meanwhile.
 */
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

// Same flag bits as the parser's; caps lock, numeric pad and function are not chord modifiers, and
// the cases expect the tap to ignore them.
constexpr uint64_t capsLock = 0x10000, shift = 0x20000, control = 0x40000, option = 0x80000;
constexpr uint64_t command = 0x100000, numericPad = 0x200000, function = 0x800000;
// Virtual key codes of the keys typed below.
const std::string createFailure = "failed to create event tap (is the display connection lost?)";
constexpr int64_t kA = 0, kT = 17, k1 = 18, k2 = 19, kK = 40, kX = 7, kTab = 48, kSpace = 49, kLeft = 123;

// Dereferences without checking, so only token lists known to parse may be passed.
ParsedShortcut chord(const std::vector<std::string>& tokens) {
    return *ParsedShortcut::parse(tokens);
}

// A shortcut-map entry: the chord as key, and a binding carrying the name, an identifier built
// from it and the same chord.
ShortcutMap::value_type binding(const std::string& name, const std::vector<std::string>& tokens) {
    return {chord(tokens), ShortcutBinding{name, "com.example." + name, chord(tokens)}};
}

class ShortcutTapTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setSink(sink); }
    // The tap goes first, then the log sink; ShortcutRecording::isActive is a global flag that
    // some tests set, so it is cleared here to keep it out of later tests.
    void TearDown() override {
        tap.reset();
        Log::setSink(nullptr);
        ShortcutRecording::isActive = false;
    }

    // Makes a new source over the current desktop and a tap bound to the fixture's delegate. It
    // then loads six application chords, two desktop chords and the option+space search chord.
    // control+command+2 sits in both the application and desktop maps on purpose.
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
        tap->update(SpaceShortcutMap{{chord({"control", "command", "1"}), 1},
                                     {chord({"control", "command", "2"}), 2}});
        tap->update(std::optional<ParsedShortcut>(chord({"option", "space"})));
    }

    using LogLines = std::vector<std::pair<platform::LogLevel, std::string>>;
    LogLines logLines() const {
        LogLines out;
        for (const auto& r : sink->records())
            out.emplace_back(r.level, r.message);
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

// The cases fix the precedence. An active recording passes every key untouched. An open palette
// passes every key, swallowing the search chord only when no session is active. A session without
// the palette hands every key to the delegate and swallows it unless the delegate declines. After
// that, desktop chords win over application chords. The search chord is found by key code 49
// whatever it types. Other chords match by character, or by code for the arrow key, and only with
// exactly their chord modifiers.
TEST_F(ShortcutTapTest, KeyDownRulesApplyInOrder) {
    build();
    ASSERT_TRUE(tap->start());
    // What the tap finds when the key goes down.
    enum : unsigned { none = 0, recording = 1, session = 2, paletteOpen = 4, declines = 8, repeat = 16 };
    struct Case {
        const char* name;
        unsigned state;
        int64_t keyCode;
        std::string chars;
        uint64_t flags;
        KeyVerdict verdict;
        std::string call; // empty: the delegate hears nothing
    };
    const auto pass = KeyVerdict::pass, swallow = KeyVerdict::swallow;
    const uint64_t lockPadFn = capsLock | numericPad | function;
    // In session call texts the fake prints flags in hex: option is 80000, control | command is
    // 140000, option with caps lock is 90000, and a missing key code shows as -1.
    const Case cases[] = {
        {"search chord", none, kSpace, " ", option, swallow, "palette"},
        {"search chord with lock, pad and fn", none, kSpace, " ", option | lockPadFn, swallow, "palette"},
        {"space found by code whatever it types", none, kSpace, "\u00A0", option, swallow, "palette"},
        {"another key typing a space", none, 93, " ", option, pass, ""},
        {"search chord with shift added", none, kSpace, " ", option | shift, pass, ""},
        {"search chord closes the open switcher", paletteOpen, kSpace, " ", option, swallow, "palette"},
        {"open switcher passes a desktop chord", paletteOpen, k1, "1", control | command, pass, ""},
        {"open switcher passes an application chord", paletteOpen, kT, "t", option, pass, ""},
        {"open switcher comes before a session", paletteOpen | session, kSpace, " ", option, pass, ""},
        {"session takes the search chord", session, kSpace, " ", option, swallow, "session ' ' 49 80000"},
        {"session takes a desktop chord", session, k1, "1", control | command, swallow,
         "session '1' 18 140000"},
        {"session takes its chord repeated", session | repeat, kT, "t", option | capsLock, swallow,
         "session 't' 17 90000"},
        {"session takes a key without character", session, 200, "", 0, swallow, "session none 200 0"},
        {"session takes a key without key code", session, platform::kNoVirtualKeyCode, "", option, swallow,
         "session none -1 80000"},
        {"session lets a key through", session | declines, kTab, "\t", 0, pass, "session '\t' 48 0"},
        {"recording passes a chord", recording, kT, "t", option, pass, ""},
        {"recording passes the search chord", recording, kSpace, " ", option, pass, ""},
        {"recording comes before a session", recording | session, kTab, "\t", 0, pass, ""},
        {"desktop chord", none, k1, "1", control | command, swallow, "desktop 1"},
        {"desktop chord with caps lock", none, k1, "1", control | command | capsLock, swallow, "desktop 1"},
        {"chord in both maps is the desktop's", none, k2, "2", control | command, swallow, "desktop 2"},
        {"application chord", none, kT, "t", option, swallow, "app Terminal 17"},
        {"application chord typed as a capital", none, kK, "K", command | shift, swallow, "app Keys 40"},
        {"application chord by key code", none, kLeft, "", control, swallow, "app Arrows 123"},
        {"decomposed accent matches", none, 50, "E\u0301", option, swallow, "app Accents 50"},
        {"extra modifier", none, kT, "t", option | shift, pass, ""},
        {"no character", none, 200, "", option, pass, ""},
        {"no key code", none, platform::kNoVirtualKeyCode, "", option, pass, ""},
        {"plain key", none, kA, "a", 0, pass, ""},
    };
    // Every case sets all delegate state and the recording flag afresh, so no case inherits the
    // previous one's.
    for (const auto& c : cases) {
        ShortcutRecording::isActive = c.state & recording;
        delegate->sessionActive = c.state & session;
        delegate->paletteOpen = c.state & paletteOpen;
        delegate->sessionAnswer = !(c.state & declines);
        delegate->calls.clear();
        const bool isRepeat = c.state & repeat;
        EXPECT_EQ(source->keyDown({c.keyCode, c.flags, c.chars, isRepeat}), c.verdict) << c.name;
        const auto expected = c.call.empty() ? std::vector<std::string>{} : std::vector{c.call};
        EXPECT_EQ(delegate->calls, expected) << c.name;
    }
    // The tap sees every keystroke of the session, passwords included: none may reach the log.
    EXPECT_TRUE(sink->records().empty());
}

// After the fixture's pointer is reset, the test expects every key to pass, so the tap must not be
// keeping the delegate alive.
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
    // After the release the tap no longer asks for every key down, though no delegate is left to
    // tell.
    EXPECT_FALSE(source->interest().allKeyDowns);
}

TEST_F(ShortcutTapTest, ReleaseOfAnEngagedModifierIsReportedOnce) {
    build();
    ASSERT_TRUE(tap->start());
    // After the Xcode chord is swallowed, adding shift reports nothing, and releasing command, one
    // of the chord's modifiers, reports released. The later full release, and pressing
    // control+command again without a key, report nothing more, since no chord engaged again.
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
    // Empty maps and no search chord: later presses match nothing, yet the chord engaged just
    // before stays engaged.
    tap->update(ShortcutMap{});
    tap->update(SpaceShortcutMap{});
    tap->update(std::optional<ParsedShortcut>());
    ShortcutRecording::isActive = true;
    EXPECT_EQ(source->press(kT, "t"), KeyVerdict::pass);
    source->setModifiers(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "released"}));
}

// stop before any start does nothing, and ensureEnabled with no tap returns false. A second start
// reuses the running tap, as the single creation shows. After stop, chords pass and neither the
// delegate nor the log hears of them.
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

    // The injected failure hits only the next creation: that start returns false and logs one
    // error, and the start after it succeeds.
    desktop->injectFailure("KeyEventSource.createTap");
    EXPECT_FALSE(tap->start());
    EXPECT_EQ(logLines(), (LogLines{{platform::LogLevel::Error, createFailure}}));
    EXPECT_TRUE(tap->start());

    // Stopped during a session, the tap ends it there and then (no release could reach it), once:
    // the release after a restart reports nothing more, and the next chord starts a new session.
    source->setModifiers(option);
    source->press(kT, "t");
    tap->stop();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "released"}));
    ASSERT_TRUE(tap->start());
    source->setModifiers(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "released"}));
    source->setModifiers(option);
    EXPECT_EQ(source->press(kT, "t"), KeyVerdict::swallow);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"app Terminal 17", "released", "app Terminal 17"}));
    // Without a session, a stop tells the delegate nothing.
    source->setModifiers(0);
    // Four calls so far: the first chord, the release the stop reported, the second chord and its
    // release.
    ASSERT_EQ(delegate->calls.size(), 4u);
    tap->stop();
    EXPECT_EQ(delegate->calls.size(), 4u);
}

// Each case breaks the tap a little more: not disabled, disabled, disabled with re-enable failing,
// and with recreation failing too. ensureEnabled re-enables first and recreates only if that
// fails. Its result matches whether the tap ends up enabled, and a refused recreation adds nothing
// to tapsCreated.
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
        {"recreated",
         true,
         true,
         false,
         true,
         {{LogLevel::Info, "re-enable failed; recreating tap"},
          {LogLevel::Info, "watchdog recreated tap (ok=true)"}},
         2},
        {"recreation refused",
         true,
         true,
         true,
         false,
         {{LogLevel::Info, "re-enable failed; recreating tap"},
          {LogLevel::Error, createFailure},
          {LogLevel::Info, "watchdog recreated tap (ok=false)"}},
         1},
    };
    for (const auto& c : cases) {
        // A fresh desktop and build per case keep one case's injected failures and tap out of the
        // next; the runtime is shared.
        desktop = std::make_shared<sim::SimDesktop>(runtime);
        build();
        ASSERT_TRUE(tap->start()) << c.name;
        sink->clear();
        if (c.disable)
            source->disableTap(KeyTapDisabledReason::timeout, false);
        if (c.enableFails)
            desktop->injectFailure("KeyEventTap.enable");
        if (c.createFails)
            desktop->injectFailure("KeyEventSource.createTap");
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

// With the notice the tap re-enables at once and keeps swallowing chords; when re-enabling fails,
// it stays off and logs nothing.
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
    // Timeline: the chord at 0, the tap silently off at 100, keys released at 200 if
    // releasedWhileOff, an enable failure armed at 250, the notice at 300 if notice is set, the
    // watchdog from 500, and a final release at 700. Whichever path brings the tap back reads the
    // keyboard, so a release it never saw is reported then. If the keys are still held, the 700
    // release arrives normally.
    const Case cases[] = {
        {"notice", true, false, true, {"0 app Terminal 17", "300 released"}},
        {"watchdog re-enable", false, false, true, {"0 app Terminal 17", "500 released"}},
        {"watchdog recreation", false, true, true, {"0 app Terminal 17", "500 released"}},
        {"re-enabled while held", false, false, false, {"0 app Terminal 17", "700 released"}},
        {"recreated while held", false, true, false, {"0 app Terminal 17", "700 released"}},
    };
    for (const auto& c : cases) {
        // New runtime, desktop and delegate per case, so the clock starts at 0 and the timestamps
        // compare exactly.
        runtime = std::make_shared<sim::SimRuntime>();
        desktop = std::make_shared<sim::SimDesktop>(runtime);
        delegate = std::make_shared<test::FakeTapDelegate>();
        delegate->chordStartsSession = true;
        // The fake pushes each entry before calling this, so back() is that entry, rewritten with
        // the simulated time in milliseconds in front.
        delegate->onCall = [this](const std::string& call) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(runtime->now()).count();
            delegate->calls.back() = std::to_string(ms) + " " + call;
        };
        build();
        ASSERT_TRUE(tap->start());
        // Watchdog step on the simulated clock; its first run lands at 500 ms, as the expected
        // timestamps show.
        auto watchdog = runtime->scheduleTimer(platform::millis(500), true, platform::millis(50),
                                               [this] { tap->ensureEnabled(); });
        auto at = [&](long long ms, platform::Task task) {
            runtime->main().asyncAfter(platform::millis(ms), std::move(task));
        };

        source->setModifiers(option);
        source->press(kT, "t");
        at(100, [this] { source->disableTap(KeyTapDisabledReason::timeout, false); });
        at(200, [&] {
            if (c.releasedWhileOff)
                source->setModifiers(0);
        });
        at(250, [&] {
            if (c.enableFails)
                desktop->injectFailure("KeyEventTap.enable");
        });
        at(300, [&] {
            if (c.notice)
                source->disableTap(KeyTapDisabledReason::timeout, true);
        });
        at(700, [this] { source->setModifiers(0); });
        // Runs the simulated clock for 1200 ms, firing the scheduled steps and the watchdog runs
        // in time order.
        runtime->advance(platform::millis(1200));
        watchdog->invalidate();

        EXPECT_EQ(delegate->calls, c.expected) << c.name;
        // However the session ended, the tap no longer asks for every key and the fake's session
        // is over.
        EXPECT_FALSE(source->interest().allKeyDowns) << c.name;
        EXPECT_FALSE(delegate->sessionActive) << c.name;
    }
}

TEST_F(ShortcutTapTest, AsksForTheChordsAndForEveryKeyOnlyDuringASession) {
    build();
    // Before start the tap asks the source for nothing.
    EXPECT_EQ(source->interest(), platform::KeyInterest{});
    ASSERT_TRUE(tap->start());
    // The search chord is asked for by key code, as is control+left; the other chords are asked
    // for by character. A chord in both maps is asked for once, and the list is compared sorted.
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
    // Replacing the search chord swaps its entry for command+escape, asked for by its character.
    std::erase(expected, KeyChord{option, kSpace, ""});
    expected.push_back({command, std::nullopt, "\x1B"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(source->interest().chords, expected);
}

// On a backend that can only grab keys, a whole session still works from what the tap asks for.
TEST_F(ShortcutTapTest, SessionOverGrabbedKeys) {
    // grabbedOnly: the source delivers only the requested chords, plus every key once the tap asks
    // for all key downs.
    build(Delivery::grabbedOnly);
    delegate->chordStartsSession = true;
    ASSERT_TRUE(tap->start());
    // Before the chord, a plain a and an option+tab are not grabbed, so they pass. The option+t
    // chord starts the session, after which tab and a repeated t reach the delegate and are
    // swallowed. After the release, tab passes again.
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

// A configuration's chords reach the session in one request, not one per kind of chord.
TEST_F(ShortcutTapTest, AllChordsAtOnceAreOneRequest) {
    build();
    ASSERT_TRUE(tap->start());
    const int before = source->chordRequests();
    // The bundle replaces every map build loaded, leaving just these three chords.
    tap->update(ShortcutChords{ShortcutMap{binding("Editor", {"option", "e"})},
                               SpaceShortcutMap{{chord({"control", "3"}), 3}}, chord({"control", "space"})});
    EXPECT_EQ(source->chordRequests(), before + 1);
    EXPECT_EQ(source->interest().chords.size(), 3u);
    tap->update(ShortcutChords{ShortcutMap{binding("Editor", {"option", "e"})},
                               SpaceShortcutMap{{chord({"control", "3"}), 3}}, chord({"control", "space"})});
    EXPECT_EQ(source->chordRequests(), before + 1)
        << "the same chords with none refused are not asked for again";
}

// A chord another program holds is named, never heard, and taken at the next update that finds
// it free, even with the same chords.
TEST_F(ShortcutTapTest, ChordHeldElsewhereIsReportedAndTakenOnceFree) {
    // grabbedOnly, so a chord held elsewhere never reaches the tap at all.
    build(Delivery::grabbedOnly);
    const ShortcutChords chords{ShortcutMap{binding("Terminal", {"option", "t"})}, SpaceShortcutMap{},
                                chord({"option", "space"})};
    // Updating before start must not ask the source for anything, so nothing can be found
    // unavailable yet.
    tap->update(chords);
    source->setHeldElsewhere({KeyChord{option, kSpace, ""}});
    int changes = 0;
    auto connection = tap->unavailableShortcutsChanged.connect([&] { ++changes; });
    EXPECT_TRUE(tap->unavailableShortcuts().empty()) << "nothing is asked for before the tap starts";
    ASSERT_TRUE(tap->start());
    // Start asks for the chords, learns that option+space is held, lists it and fires the change
    // signal once.
    EXPECT_EQ(tap->unavailableShortcuts(), (std::vector<ParsedShortcut>{chord({"option", "space"})}));
    EXPECT_EQ(changes, 1);
    source->setModifiers(option);
    // The held chord was never grabbed, so it passes and the delegate hears nothing.
    EXPECT_EQ(source->press(kSpace, " "), KeyVerdict::pass);
    source->setModifiers(0);

    tap->update(chords); // still held: no change to report
    EXPECT_EQ(changes, 1);
    source->setHeldElsewhere({});
    // Same chords, but the held one is now free: the update asks again, takes it and signals the
    // change.
    tap->update(chords);
    EXPECT_TRUE(tap->unavailableShortcuts().empty());
    EXPECT_EQ(changes, 2);
    source->setModifiers(option);
    EXPECT_EQ(source->press(kSpace, " "), KeyVerdict::swallow);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"palette"}));

    tap->stop();
    EXPECT_TRUE(tap->unavailableShortcuts().empty());
}
