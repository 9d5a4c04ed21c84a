/*
 * Tests ShortcutCapture, which records one key chord through a local key monitor. start() installs
 * the monitor on the shared SimLocalKeyMonitor and sets the global ShortcutRecording::isActive
 * flag. Each key press is then swallowed and either records sorted modifier and key tokens,
 * cancels on Escape, or is ignored while recording goes on. Ending by any path removes the monitor
 * and clears the flag before the receiver is called. Only one capture records at a time: a new
 * start() cancels the one that is active. Destroying a capture while it records stops it without
 * calling back.
 */
#include "core/settings/ShortcutCapture.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "platform/sim/SimLocalKeyMonitor.h"

#include <gtest/gtest.h>

#include <optional>

namespace ovrik {
namespace {

namespace KF = platform::KeyFlags;
using platform::KeyVerdict;
using Tokens = std::vector<std::string>;

// ShortcutRecording::isActive is static state shared by every capture, so it is reset on both
// sides of each test to keep a failure from leaking into the next.
struct ShortcutCaptureTest : testing::Test {
    void SetUp() override { ShortcutRecording::isActive = false; }
    void TearDown() override { ShortcutRecording::isActive = false; }

    std::shared_ptr<sim::SimLocalKeyMonitor> keys = std::make_shared<sim::SimLocalKeyMonitor>();
};

// One key press and what must follow: the tokens recorded, whether recording goes on, and the hint
// shown.
struct KeyCase {
    const char* name;
    int64_t keyCode;
    const char* characters;
    uint64_t flags;
    std::optional<Tokens> recorded; // absent: nothing recorded
    bool stillRecording;
    const char* hint;
};

TEST_F(ShortcutCaptureTest, KeyPressesRecordCancelOrWait) {
    // Key code 96 with no characters still records "f5", while code 200 with no characters is
    // ignored. The key is named from its code for such keys, not from the text it types.
    const KeyCase cases[] = {
        {"Control+Q", 12, "q", KF::control, Tokens{"control", "q"}, false, ShortcutCapture::kTypeHint},
        {"Shift+A", 0, "A", KF::shift, Tokens{"shift", "a"}, false, ShortcutCapture::kTypeHint},
        {"Control+F5", 96, "", KF::control, Tokens{"control", "f5"}, false, ShortcutCapture::kTypeHint},
        {"Option+Space", 49, " ", KF::option, Tokens{"option", "space"}, false, ShortcutCapture::kTypeHint},
        {"all four, canonical order", 40, "k", KF::command | KF::shift | KF::option | KF::control,
         Tokens{"control", "option", "shift", "command", "k"}, false, ShortcutCapture::kTypeHint},
        {"Caps Lock dropped", 40, "k", KF::control | KF::capsLock, Tokens{"control", "k"}, false,
         ShortcutCapture::kTypeHint},
        {"Escape cancels", 53, "\x1b", 0, std::nullopt, false, ShortcutCapture::kTypeHint},
        {"Command+Escape cancels", 53, "\x1b", KF::command, std::nullopt, false, ShortcutCapture::kTypeHint},
        {"bare key asks for a modifier", 40, "k", 0, std::nullopt, true, ShortcutCapture::kModifierHint},
        {"key that types nothing is ignored", 200, "", KF::control, std::nullopt, true,
         ShortcutCapture::kTypeHint},
        {"two characters are ignored", 200, "ab", KF::control, std::nullopt, true,
         ShortcutCapture::kTypeHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutCapture capture(keys);
        std::optional<Tokens> got;
        bool idleWhenCalled = false;
        // Each case uses a fresh capture, so the receiver sees only that case's press.
        capture.start([&](const Tokens& tokens) {
            got = tokens;
            // The recorder stops before it calls back.
            idleWhenCalled =
                !capture.isRecording() && !ShortcutRecording::isActive && keys->installedCount() == 0;
        });
        EXPECT_TRUE(ShortcutRecording::isActive);
        // Every press is swallowed while recording, whatever it turns into.
        EXPECT_EQ(keys->press(c.keyCode, c.characters, c.flags), KeyVerdict::swallow);
        EXPECT_EQ(got, c.recorded);
        if (got) {
            EXPECT_TRUE(idleWhenCalled);
        }
        EXPECT_EQ(capture.isRecording(), c.stillRecording);
        EXPECT_EQ(ShortcutRecording::isActive, c.stillRecording);
        // The monitor stays installed exactly as long as recording goes on.
        EXPECT_EQ(keys->installedCount(), c.stillRecording ? 1u : 0u);
        EXPECT_EQ(capture.hint(), c.hint);
    }
}

TEST_F(ShortcutCaptureTest, AModifierAfterTheHintRecordsAndTheNextStartResetsTheHint) {
    ShortcutCapture capture(keys);
    std::vector<Tokens> got;
    capture.start([&](const Tokens& t) { got.push_back(t); });
    // A bare key turns the hint into the modifier request and keeps recording.
    keys->press(40, "k");
    EXPECT_EQ(capture.hint(), ShortcutCapture::kModifierHint);
    // Modifiers alone change nothing and never reach the window.
    EXPECT_EQ(keys->setModifiers(KF::control), KeyVerdict::swallow);
    EXPECT_EQ(capture.hint(), ShortcutCapture::kModifierHint);
    EXPECT_TRUE(got.empty());
    // The same key pressed again with Control now held records, so the modifiers come from the
    // monitor's held state, not from the press alone.
    keys->press(40, "k");
    EXPECT_EQ(got, (std::vector<Tokens>{{"control", "k"}}));
    // A new start() puts the hint back to the typing hint.
    capture.start([](const Tokens&) {});
    EXPECT_EQ(capture.hint(), ShortcutCapture::kTypeHint);
}

TEST_F(ShortcutCaptureTest, ASecondRecorderStartingCancelsTheFirstAndKeepsTheTapAside) {
    ShortcutCapture first(keys), second(keys);
    std::optional<Tokens> firstGot, secondGot;
    first.start([&](const Tokens& t) { firstGot = t; });
    // Starting the second capture cancels the first without calling its receiver.
    second.start([&](const Tokens& t) { secondGot = t; });
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_EQ(ShortcutCapture::active(), &second);
    EXPECT_TRUE(ShortcutRecording::isActive);
    // The two captures share one key monitor install, not one each.
    EXPECT_EQ(keys->installedCount(), 1u);
    // An idle recorder stopping leaves the one that records alone.
    first.stop();
    EXPECT_TRUE(ShortcutRecording::isActive);
    // Only the active capture's receiver gets the chord, and recording it clears the global flag
    // and active().
    keys->press(12, "q", KF::control);
    EXPECT_EQ(firstGot, std::nullopt);
    EXPECT_EQ(secondGot, (Tokens{"control", "q"}));
    EXPECT_FALSE(ShortcutRecording::isActive);
    EXPECT_EQ(ShortcutCapture::active(), nullptr);
}

// A chord another program (the window manager) takes never arrives: the hint says so while the
// recording goes on, and once it ends without a chord the notice says why. A chord that does come
// after all (our own tap lets a bound chord through this way) is recorded without a word.
TEST_F(ShortcutCaptureTest, AChordAnotherProgramTakesIsSaid) {
    // The cases differ only in whether the chord arrives after the keyboard is taken.
    struct Case {
        const char* name;
        uint64_t held;     // modifiers held when the keyboard is taken
        bool chordFollows; // the chord arrives after all
        const char* hint;
        const char* notice; // after Escape, or the recorded chord
    };
    const Case cases[] = {
        {"the window manager's Alt+Tab", KF::option, false, ShortcutCapture::kTakenHint,
         ShortcutCapture::kTakenNotice},
        {"our own tap's chord, let through", KF::control | KF::option, true, ShortcutCapture::kTakenHint, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutCapture capture(keys);
        std::optional<Tokens> recorded;
        capture.start([&](const Tokens& t) { recorded = t; });
        keys->setModifiers(c.held);
        // takeKeys() stands for another program grabbing the keyboard while these modifiers are
        // held; recording goes on with the taken hint.
        keys->takeKeys();
        EXPECT_TRUE(capture.isRecording());
        EXPECT_EQ(capture.hint(), c.hint);
        if (c.chordFollows) {
            keys->press(17, "t");
            EXPECT_EQ(recorded, (Tokens{"control", "option", "t"}));
        } else {
            keys->press(53, "\x1b");
            EXPECT_EQ(recorded, std::nullopt);
        }
        // Modifiers are released before the notice is read. By then recording has already ended,
        // by Escape or by the recorded chord.
        keys->setModifiers(0);
        EXPECT_FALSE(capture.isRecording());
        EXPECT_EQ(capture.notice(), c.notice);
        // The next recording starts afresh.
        capture.start([](const Tokens&) {});
        // start() clears the notice as well as the hint.
        EXPECT_EQ(capture.notice(), "");
        EXPECT_EQ(capture.hint(), ShortcutCapture::kTypeHint);
        capture.stop();
    }
}

TEST_F(ShortcutCaptureTest, IdleOrGoneCapturesLetKeysThrough) {
    // With no capture recording, presses pass through to the window.
    EXPECT_EQ(keys->press(12, "q", KF::control), KeyVerdict::pass);
    {
        auto capture = std::make_unique<ShortcutCapture>(keys);
        bool called = false;
        capture->start([&](const Tokens&) { called = true; });
        // Starting again keeps the first receiver and the one monitor.
        capture->start([](const Tokens&) { ADD_FAILURE(); });
        // The second start() was ignored, so there is still only one install and the failing
        // receiver is never reached.
        EXPECT_EQ(keys->installs(), 1);
        // Destroying a recording capture tears it down without calling its receiver.
        capture.reset();
        EXPECT_FALSE(called);
    }
    EXPECT_FALSE(ShortcutRecording::isActive);
    EXPECT_EQ(keys->installedCount(), 0u);
    EXPECT_EQ(keys->press(12, "q", KF::control), KeyVerdict::pass);
}

} // namespace
} // namespace ovrik
