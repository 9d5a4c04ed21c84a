#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::platform {

// Modifier flag bits of a key event. They are the bit positions of the macOS event flags, which
// the whole program speaks; a backend translates its own modifier state into them.
namespace KeyFlags {
inline constexpr uint64_t capsLock = 0x10000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t numericPad = 0x200000;
inline constexpr uint64_t function = 0x800000;
// The four modifiers a chord can hold; every other bit is ignored when chords are compared.
inline constexpr uint64_t chordMask = shift | control | option | command;
} // namespace KeyFlags

// The key code of a key that has no virtual key code (Print, Pause, Menu, the media keys). No
// chord and no session key names it, yet the tap still decides whether it passes: a live switch
// session keeps every key from the focused application.
inline constexpr int64_t kNoVirtualKeyCode = -1;

// One key-down as the session-wide tap sees it, before the focused application does.
struct KeyEvent {
    // Virtual key code of the physical key, in the macOS numbering (49 Space, 53 Escape, 0 the
    // A key, ...); a backend translates its own key codes. kNoVirtualKeyCode when there is none.
    int64_t keyCode = 0;
    // The full modifier flags (KeyFlags bits, plus any other bits the backend reports).
    uint64_t flags = 0;
    // What the key types when no modifier other than Shift is held; empty when it types nothing.
    std::string charactersIgnoringModifiers;
    // True for a key-down repeated by auto-repeat while the key is held.
    bool isRepeat = false;
};

// The answer to a key-down, given before the next event is delivered.
enum class KeyVerdict { pass, swallow };

enum class KeyTapDisabledReason { timeout, userInput };

// A chord the tap wants to hear even while it does not ask for every key-down. Exactly one of
// `keyCode` (a virtual key code, for keys named by position: Space, Return, the arrows, the
// function keys) and `character` (the lower-cased character the key types ignoring modifiers
// other than Shift, resolved against the current keyboard layout) is set.
struct KeyChord {
    uint64_t modifiers = 0; // KeyFlags bits within chordMask, matched exactly
    std::optional<int64_t> keyCode;
    std::string character;

    auto operator<=>(const KeyChord&) const = default;
    bool operator==(const KeyChord&) const = default;
};

// What a tap needs to receive. A backend that cannot observe the whole keyboard (X11) grabs the
// chords passively (in every Caps Lock and Num Lock variant) and, while `allKeyDowns` is set,
// grabs the keyboard actively. A backend that sees every key anyway may deliver more than asked.
// Whatever arrived, a key-down answered `pass` must still reach the focused application, also one
// received only because `allKeyDowns` was set (a session can end before its modifiers are let go).
struct KeyInterest {
    std::vector<KeyChord> chords; // sorted, no duplicates
    // Every key-down, whatever it is (a live switch session).
    bool allKeyDowns = false;
    // Modifier changes (needed to see the release that ends a session).
    bool modifierChanges = false;

    bool operator==(const KeyInterest&) const = default;
};

// Receives the events of an installed tap, on the main thread, one at a time.
class KeyEventHandler {
public:
    virtual ~KeyEventHandler() = default;
    // A key-down; the verdict decides whether the focused application gets it.
    virtual KeyVerdict keyDown(const KeyEvent& event) = 0;
    // The answer to a key-down of one of the interest's chords, asked ahead of keyDown by a
    // backend whose chord grab holds every key of the session until it is answered (X11). It is
    // asked on the thread that reads the keyboard, whatever the main thread is doing, and goes out
    // at once; keyDown follows on the main thread as for any key-down. Answer `pass` only when
    // keyDown will pass the key too: a key passed here has reached the focused application
    // already. A key swallowed here that keyDown passes is typed again for it. Thread-safe and
    // quick.
    struct ChordAnswer {
        KeyVerdict verdict = KeyVerdict::swallow;
        // Set when the chord begins a session that wants every key-down while these modifiers
        // stay held: the keyboard is held for it from this press on, before keyDown has asked for
        // it, and let go when they are released.
        uint64_t holdWhileModifiers = 0;
    };
    virtual ChordAnswer chordVerdictAhead(const KeyEvent& event) const {
        (void)event;
        return {};
    }
    // The modifier flags changed (a modifier pressed or released). The event always passes.
    virtual void flagsChanged(uint64_t flags) = 0;
    // The system turned the tap off; it stays off until enabled again.
    virtual void tapDisabled(KeyTapDisabledReason reason) = 0;
};

// An installed tap. Destroying it removes it: its handler is never called afterwards.
class KeyEventTap {
public:
    virtual ~KeyEventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Replaces what the tap receives; takes effect from the next event.
    virtual void setInterest(const KeyInterest& interest) = 0;
    // Chords of the interest that another program holds, so they never reach this tap; as found
    // when the tap last asked for them (sorted). Empty while the tap is disabled.
    virtual std::vector<KeyChord> unavailableChords() const = 0;
    // Asks again for the unavailable chords: one that has become free is received from now on.
    virtual void retryUnavailableChords() = 0;
};

// The session-wide keyboard tap of the platform.
class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
    // Installs an enabled tap whose interest is empty. Null when the session refuses one (no
    // permission to see other applications' keys, no display).
    virtual std::unique_ptr<KeyEventTap> createTap(KeyEventHandler& handler) = 0;
    // The modifier flags held right now, read from the keyboard state rather than from events.
    virtual uint64_t currentModifierFlags() const = 0;
};

} // namespace ovrik::platform
