// Chords grabbed on the real X server, keys typed with xdotool into a focused Qt window.
#include "platform/x11/X11KeyEventSource.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/switcher/SessionKeys.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/XcbReply.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xtest.h>

using namespace ovrik;
using platform::KeyFlags::option;
using platform::KeyFlags::shift;

namespace {

struct Recorder : platform::KeyEventHandler {
    std::vector<platform::KeyEvent> downs;
    std::vector<uint64_t> flags;
    std::function<platform::KeyVerdict(const platform::KeyEvent&)> decide = [](auto&) {
        return platform::KeyVerdict::swallow;
    };
    // Asked on the event reader's thread: set before the first key is typed.
    std::function<ChordAnswer(const platform::KeyEvent&)> ahead = [](auto&) { return ChordAnswer{}; };
    platform::KeyVerdict keyDown(const platform::KeyEvent& e) override {
        downs.push_back(e);
        return decide(e);
    }
    ChordAnswer chordVerdictAhead(const platform::KeyEvent& e) const override { return ahead(e); }
    void flagsChanged(uint64_t f) override { flags.push_back(f); }
    void tapDisabled(platform::KeyTapDisabledReason) override {}
};

// A switch session reduced to what it reads from its keys.
struct SessionSteps : ShortcutTapDelegate {
    bool active = false;
    int64_t triggerKeyCode = 0;
    uint64_t chordModifiers = 0;
    std::vector<SessionKey> steps;
    int releases = 0;
    bool isSessionActive() const override { return active; }
    void shortcutTriggered(const ShortcutBinding& binding, int64_t keyCode) override {
        active = true;
        triggerKeyCode = keyCode;
        chordModifiers = binding.shortcut.modifiers;
    }
    void spaceShortcutTriggered(int) override {}
    bool isPaletteOpen() const override { return false; }
    void paletteToggleTriggered() override {}
    bool sessionKeyDown(const std::optional<std::string>& character, int64_t keyCode,
                        uint64_t flags) override {
        steps.push_back(
            SessionKeys::classify(character, keyCode, flags, {triggerKeyCode, chordModifiers, true, {}}));
        return true;
    }
    void modifiersReleased() override {
        active = false;
        ++releases;
    }
};

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class X11KeyEventSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = x11::X11Connection::open(rt);
        ASSERT_TRUE(conn);
        source = x11::X11KeyEventSource::create(conn, nullptr);
        ASSERT_TRUE(source);
        edit.setWindowTitle("ovrik-key-target");
        edit.show();
        edit.raise();
        edit.activateWindow();
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return edit.hasFocus() && edit.isActiveWindow(); },
                                            std::chrono::seconds(5), pump));
    }
    bool waitFor(const std::function<bool()>& f) {
        return test::XDesktop::waitFor(f, std::chrono::seconds(5), pump);
    }
    // A shortcut tap with Alt+T bound, not started yet.
    std::unique_ptr<SystemShortcutTap> tapForAltT(std::shared_ptr<SessionSteps> delegate) {
        auto tap = std::make_unique<SystemShortcutTap>(std::move(delegate), source);
        auto chord = *ParsedShortcut::parse({"option", "t"});
        tap->update(ShortcutMap{{chord, ShortcutBinding{"Terminal", "debian-xterm", chord}}});
        return tap;
    }
    // Holds Alt and presses T: true once the session has begun.
    bool beginSession(const SessionSteps& delegate) {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        return waitFor([&] { return delegate.active; });
    }

    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn;
    std::shared_ptr<x11::X11KeyEventSource> source;
    QLineEdit edit;
};

} // namespace

TEST_F(X11KeyEventSourceTest, BoundChordIsSwallowedOrReplayedAndOtherKeysReachTheFocusedWindow) {
    Recorder rec;
    auto tap = source->createTap(rec);
    ASSERT_TRUE(tap);
    platform::KeyInterest interest;
    interest.chords = {platform::KeyChord{option, std::nullopt, "t"},
                       platform::KeyChord{shift, std::nullopt, "q"}};
    tap->setInterest(interest);
    rec.decide = [](const platform::KeyEvent& e) {
        return e.charactersIgnoringModifiers == "Q" ? platform::KeyVerdict::pass
                                                    : platform::KeyVerdict::swallow;
    };
    rec.ahead = [](const platform::KeyEvent& e) {
        return platform::KeyEventHandler::ChordAnswer{
            e.charactersIgnoringModifiers == "Q" ? platform::KeyVerdict::pass : platform::KeyVerdict::swallow,
            0};
    };
    desk.xdotool({"key", "alt+t"});
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() == 1; }));
    EXPECT_EQ(rec.downs[0].keyCode, 0x11);
    EXPECT_EQ(rec.downs[0].flags & platform::KeyFlags::chordMask, option);
    EXPECT_EQ(rec.downs[0].charactersIgnoringModifiers, "t");
    desk.xdotool({"type", "x"});
    desk.xdotool({"key", "shift+q"});
    EXPECT_TRUE(waitFor([&] { return edit.text() == "xQ"; })) << edit.text().toStdString();
    EXPECT_EQ(rec.downs.size(), 2u) << "an unbound key never reaches the tap";

    // Once the tap is gone, the chord is the focused window's again.
    tap.reset();
    desk.xdotool({"key", "shift+q"});
    EXPECT_TRUE(waitFor([&] { return edit.text() == "xQQ"; }));
}

TEST_F(X11KeyEventSourceTest, SessionSeesEveryKeyAndTheModifierRelease) {
    Recorder rec;
    auto tap = source->createTap(rec);
    platform::KeyInterest idle;
    idle.chords = {platform::KeyChord{option, std::nullopt, "t"}};
    tap->setInterest(idle);
    platform::KeyInterest live = idle;
    live.allKeyDowns = true;
    live.modifierChanges = true;
    rec.decide = [&](const platform::KeyEvent&) {
        tap->setInterest(live);
        return platform::KeyVerdict::swallow;
    };
    rec.ahead = [](const platform::KeyEvent& e) {
        return platform::KeyEventHandler::ChordAnswer{platform::KeyVerdict::swallow,
                                                      e.charactersIgnoringModifiers == "t" ? option : 0};
    };
    desk.xdotool({"keydown", "alt"});
    desk.xdotool({"key", "t"});
    desk.xdotool({"key", "Tab"});
    desk.xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() == 3; }));
    EXPECT_EQ(rec.downs[1].keyCode, 0x30);
    EXPECT_EQ(rec.downs[2].keyCode, 0x35);
    desk.xdotool({"keyup", "alt"});
    ASSERT_TRUE(waitFor([&] { return !rec.flags.empty() && (rec.flags.back() & option) == 0; }));
    EXPECT_EQ(source->currentModifierFlags() & option, 0u);
    tap->setInterest(idle);
    desk.xdotool({"type", "z"});
    EXPECT_TRUE(waitFor([&] { return edit.text() == "z"; })) << "the keyboard is the focused window's again";
}

TEST_F(X11KeyEventSourceTest, KeyPassedDuringASessionStillReachesTheFocusedWindow) {
    Recorder rec;
    auto tap = source->createTap(rec);
    platform::KeyInterest live;
    live.chords = {platform::KeyChord{option, std::nullopt, "t"}};
    live.allKeyDowns = true;
    tap->setInterest(live);
    rec.decide = [](const platform::KeyEvent& e) {
        return e.charactersIgnoringModifiers == "y" ? platform::KeyVerdict::pass
                                                    : platform::KeyVerdict::swallow;
    };
    desk.xdotool({"type", "y"});
    desk.xdotool({"type", "n"});
    desk.xdotool({"type", "y"});
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() >= 3; }))
        << rec.downs.size() << " " << edit.text().toStdString();
    EXPECT_TRUE(waitFor([&] { return edit.text() == "yy"; })) << edit.text().toStdString();
    desk.xdotool({"type", "n"});
    EXPECT_TRUE(waitFor([&] { return rec.downs.size() == 4; })) << "the session still holds the keyboard";
    EXPECT_EQ(edit.text(), "yy");
}

// Under the session's keyboard grab a Shift pressed after the chord passes (it is no session
// key); it must stay held, so that the chord key with it steps backwards.
TEST_F(X11KeyEventSourceTest, ShiftAddedDuringASessionReversesTheStep) {
    auto delegate = std::make_shared<SessionSteps>();
    auto tap = tapForAltT(delegate);
    ASSERT_TRUE(tap->start());
    ASSERT_TRUE(beginSession(*delegate));
    // Shift goes down on its own, as a hand presses it, and the tap has handled it once the
    // Down arrow behind it has arrived.
    desk.xdotool({"keydown", "shift"});
    desk.xdotool({"key", "Down"});
    ASSERT_TRUE(waitFor([&] { return delegate->steps.size() == 1; }));
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return delegate->steps.size() == 2; }));
    desk.xdotool({"keyup", "shift"});
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return delegate->steps.size() == 3; })) << delegate->steps.size();
    EXPECT_EQ(delegate->steps,
              (std::vector<SessionKey>{SessionKey::forward, SessionKey::backward, SessionKey::forward}));
    EXPECT_EQ(delegate->releases, 0) << "Shift coming and going never ends the session";
    desk.xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitFor([&] { return delegate->releases == 1; }));
    desk.xdotool({"type", "z"});
    EXPECT_TRUE(waitFor([&] { return edit.text() == "z"; })) << "no modifier is left held";
}

namespace {
// The keys other than modifiers a widget is given, as Qt names them.
struct KeysSeen : QObject {
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress)
            if (int key = static_cast<QKeyEvent*>(e)->key(); key < Qt::Key_Shift || key > Qt::Key_Alt)
                keys.push_back(key);
        return false;
    }
};
} // namespace

// Keys with no virtual key code (Print, Pause, Menu, the media keys) belong to a live session like
// every other key: the focused window never sees them, and only a released chord gives it the
// keyboard back.
TEST_F(X11KeyEventSourceTest, KeysWithoutAKeyCodeAreKeptFromTheFocusedWindowDuringASession) {
    KeysSeen seen;
    edit.installEventFilter(&seen);
    auto delegate = std::make_shared<SessionSteps>();
    auto tap = tapForAltT(delegate);
    ASSERT_TRUE(tap->start());
    ASSERT_TRUE(beginSession(*delegate));
    for (const char* key : {"Print", "Pause", "Menu", "XF86AudioPlay"})
        desk.xdotool({"key", key});
    desk.xdotool({"key", "Down"}); // behind them: once it is heard, so are they
    ASSERT_TRUE(waitFor([&] { return delegate->steps.size() == 5; })) << delegate->steps.size();
    desk.xdotool({"keyup", "alt"});
    ASSERT_TRUE(waitFor([&] { return delegate->releases == 1; }));
    desk.xdotool({"type", "z"});
    ASSERT_TRUE(waitFor([&] { return edit.text() == "z"; }));
    EXPECT_EQ(seen.keys, std::vector<int>{Qt::Key_Z});
    edit.removeEventFilter(&seen);
}

// openbox binds Alt+Space to its window menu: that chord is refused and named as unavailable,
// the others are taken.
TEST_F(X11KeyEventSourceTest, ChordTheWindowManagerHoldsIsUnavailable) {
    Recorder rec;
    auto tap = source->createTap(rec);
    ASSERT_TRUE(tap);
    const platform::KeyChord altSpace{option, 49, ""}, altT{option, std::nullopt, "t"};
    platform::KeyInterest interest;
    interest.chords = {altSpace, altT};
    std::sort(interest.chords.begin(), interest.chords.end());
    tap->setInterest(interest);
    EXPECT_EQ(tap->unavailableChords(), std::vector<platform::KeyChord>{altSpace});
    tap->retryUnavailableChords();
    EXPECT_EQ(tap->unavailableChords(), std::vector<platform::KeyChord>{altSpace});
    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(waitFor([&] { return rec.downs.size() == 1; })) << "the free chord is still ours";
    tap->setEnabled(false);
    EXPECT_TRUE(tap->unavailableChords().empty());
}

namespace {
// Asks for the keyboard from a connection of its own, as any other program would, and lets it go
// at once: true when nobody holds it, frozen or not.
bool keyboardIsFree(test::XDesktop& desk) {
    auto* c = desk.xcb();
    auto r = x11::xcbReply(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, desk.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    if (free)
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free;
}
} // namespace

// A chord press freezes the whole keyboard until the tap answers it. The answer must not wait for
// the main thread, which may be busy for seconds (a large settings pane being laid out): here it
// runs no events at all until the keyboard is free again.
TEST_F(X11KeyEventSourceTest, AChordPressFreesTheKeyboardWhileTheMainThreadIsBusy) {
    Recorder rec;
    auto tap = source->createTap(rec);
    platform::KeyInterest interest;
    interest.chords = {platform::KeyChord{option, std::nullopt, "t"},
                       platform::KeyChord{shift, std::nullopt, "q"}};
    tap->setInterest(interest);
    rec.decide = [](const platform::KeyEvent& e) {
        return e.charactersIgnoringModifiers == "Q" ? platform::KeyVerdict::pass
                                                    : platform::KeyVerdict::swallow;
    };
    rec.ahead = [](const platform::KeyEvent& e) {
        return platform::KeyEventHandler::ChordAnswer{
            e.charactersIgnoringModifiers == "Q" ? platform::KeyVerdict::pass : platform::KeyVerdict::swallow,
            0};
    };
    ASSERT_TRUE(keyboardIsFree(desk));
    for (const char* chord : {"alt+t", "shift+q"}) {
        SCOPED_TRACE(chord);
        desk.xdotool({"key", chord});
        // No pump: the main thread is away.
        EXPECT_TRUE(test::XDesktop::waitFor([&] { return keyboardIsFree(desk); }, std::chrono::seconds(3)))
            << "the keyboard stayed frozen until the main thread came back";
    }
    // The main thread, back, still hears both presses; the passed one reached the window.
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() == 2; }));
    EXPECT_TRUE(waitFor([&] { return edit.text() == "Q"; })) << edit.text().toStdString();
}

// The main thread may pass a key that was kept from the window ahead (the search switcher open, a
// session that lets the key through): the window still gets it, with the modifiers still held.
TEST_F(X11KeyEventSourceTest, AKeyKeptAheadAndPassedLaterStillReachesTheFocusedWindow) {
    Recorder rec;
    auto tap = source->createTap(rec);
    platform::KeyInterest interest;
    interest.chords = {platform::KeyChord{shift, std::nullopt, "q"}};
    tap->setInterest(interest);
    rec.decide = [](const platform::KeyEvent&) { return platform::KeyVerdict::pass; };
    desk.xdotool({"keydown", "shift"});
    desk.xdotool({"key", "q"});
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() == 1; }));
    EXPECT_TRUE(waitFor([&] { return edit.text() == "Q"; })) << edit.text().toStdString();
    desk.xdotool({"keyup", "shift"});
    desk.xdotool({"key", "q"});
    EXPECT_TRUE(waitFor([&] { return edit.text() == "Qq"; })) << edit.text().toStdString();
    EXPECT_EQ(rec.downs.size(), 1u) << "q alone is no chord";
}

// The grabs are published again and again while the program starts (each set of chords, the
// registry's first results, a keyboard map change). A chord bound throughout must stay grabbed
// throughout: a press in a moment of being let go and taken again types into the focused window.
TEST_F(X11KeyEventSourceTest, AChordBoundThroughoutIsNeverLetGoWhileTheOthersChange) {
    Recorder rec;
    auto tap = source->createTap(rec);
    const platform::KeyChord shiftQ{shift, std::nullopt, "q"};
    platform::KeyInterest one, two;
    one.chords = {shiftQ};
    two.chords = {shiftQ, platform::KeyChord{option, std::nullopt, "x"},
                  platform::KeyChord{option, std::nullopt, "y"},
                  platform::KeyChord{option, std::nullopt, "z"}};
    std::sort(two.chords.begin(), two.chords.end());
    tap->setInterest(one);
    // Another program types the chord as fast as the server takes it while the interest changes.
    // A known number of presses: each one the grab catches freezes the keyboard until the tap has
    // answered it, and what the server queues meanwhile is answered one press at a time, so an
    // endless typist would leave a backlog that grows with the machine's speed.
    constexpr int kPresses = 300;
    auto* typist = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(typist), 0);
    std::atomic<int> typed = 0;
    std::thread typing([&] {
        const auto shiftKey = static_cast<xcb_keycode_t>(50), qKey = static_cast<xcb_keycode_t>(24);
        for (int i = 0; i < kPresses; ++i) {
            for (auto [type, key] : {std::pair{XCB_KEY_PRESS, shiftKey}, std::pair{XCB_KEY_PRESS, qKey},
                                     std::pair{XCB_KEY_RELEASE, qKey}, std::pair{XCB_KEY_RELEASE, shiftKey}})
                xcb_test_fake_input(typist, static_cast<uint8_t>(type), key, XCB_CURRENT_TIME,
                                    XCB_WINDOW_NONE, 0, 0, 0);
            x11::xcbReply(xcb_get_input_focus_reply(typist, xcb_get_input_focus(typist), nullptr));
            ++typed;
        }
    });
    // The interest changes at least 60 times, and for as long as the typist types, as often as it
    // can: the reader answers the presses meanwhile, and the main thread hears of them now and then.
    for (int i = 0; i < 60 || typed < kPresses; ++i) {
        tap->setInterest(i % 2 ? one : two);
        if (i % 10 == 0)
            pump();
    }
    typing.join();
    xcb_disconnect(typist);
    ASSERT_TRUE(waitFor([&] { return rec.downs.size() == static_cast<size_t>(kPresses); }))
        << rec.downs.size() << " of " << kPresses;
    EXPECT_EQ(edit.text().toStdString(), "") << "presses slipped past the grab";
}

// Presses the tap kept from the window ahead and the main thread then passed are typed again; with
// the chord's modifier still held each replay comes back through the grab. Every one must be known
// as ours when it does, however many are on their way at once: one taken for a new press would be
// passed and typed again, and come back again, for as long as the modifier is held.
TEST_F(X11KeyEventSourceTest, PassedPressesTypedAgainUnderAHeldModifierComeBackOnceEach) {
    Recorder rec;
    auto tap = source->createTap(rec);
    platform::KeyInterest interest;
    interest.chords = {platform::KeyChord{shift, std::nullopt, "q"}};
    tap->setInterest(interest);
    rec.decide = [](const platform::KeyEvent&) { return platform::KeyVerdict::pass; };
    std::atomic<int> answeredAhead = 0;
    rec.ahead = [&](const platform::KeyEvent&) {
        ++answeredAhead;
        return platform::KeyEventHandler::ChordAnswer{};
    };
    desk.xdotool({"keydown", "shift"});
    desk.xdotool({"key", "--delay", "0", "q", "q", "q", "q", "q"});
    // The reader answers every press while the main thread is away, so the main thread hears of
    // all five at once and types all five again back to back, with no real press among them.
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return answeredAhead == 5 && keyboardIsFree(desk); },
                                        std::chrono::seconds(5)))
        << answeredAhead << " of 5 answered ahead";
    EXPECT_TRUE(waitFor([&] { return edit.text() == "QQQQQ"; })) << edit.text().toStdString();
    desk.xdotool({"keyup", "shift"});
    desk.xdotool({"key", "x"});
    EXPECT_TRUE(waitFor([&] { return edit.text().endsWith("x"); })) << edit.text().toStdString();
    EXPECT_EQ(edit.text().toStdString(), "QQQQQx");
    EXPECT_EQ(rec.downs.size(), 5u) << "a replay came back as a press of its own";
}
