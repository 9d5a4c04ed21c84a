#include "platform/x11/X11KeyEventSource.h"

#include "platform/x11/KeyCodes.h"
#include "platform/x11/XcbReply.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <deque>
#include <mutex>
#include <set>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// The XKB protocol header names a struct member `explicit`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace ovrik::x11 {

using platform::KeyChord;
using platform::KeyEvent;
using platform::KeyInterest;
using platform::KeyVerdict;

struct X11KeyEventSource::Impl {
    std::shared_ptr<X11Connection> conn;
    std::shared_ptr<platform::LogSink> log;
    uint8_t xkbEventBase = 0;
    int32_t deviceId = -1;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::atomic<uint32_t> group = 0;
    // The keymap is read on the event reader's thread too (a chord press is answered there) and
    // replaced on the main thread when the layout changes.
    mutable std::mutex keymapMutex;

    ~Impl() {
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    void write(platform::LogLevel level, const std::string& message) {
        if (log)
            log->write({"com.fennmoor.ovrik", "tap", level, message});
    }

    bool loadKeymap() {
        std::lock_guard lock(keymapMutex);
        xkb_keymap* km =
            xkb_x11_keymap_new_from_device(context, conn->xcb(), deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!km)
            return false;
        xkb_state* st = xkb_x11_state_new_from_device(km, conn->xcb(), deviceId);
        if (!st) {
            xkb_keymap_unref(km);
            return false;
        }
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = km;
        state = st;
        return true;
    }

    // What the key types with no modifier but Shift, in the current layout.
    std::string characters(xcb_keycode_t key, bool shift) {
        std::lock_guard lock(keymapMutex);
        if (!keymap)
            return {};
        xkb_state* tmp = xkb_state_new(keymap);
        xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        xkb_mod_mask_t mods = (shift && shiftIndex != XKB_MOD_INVALID) ? (1u << shiftIndex) : 0;
        xkb_state_update_mask(tmp, mods, 0, 0, 0, 0, group);
        char buf[64];
        int n = xkb_state_key_get_utf8(tmp, key, buf, sizeof buf);
        xkb_state_unref(tmp);
        if (n <= 0)
            return {};
        std::string s(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
        // Control characters (Return, Tab, Escape, Delete) type nothing the chords could name.
        if (s.size() == 1 && (static_cast<unsigned char>(s[0]) < 0x20 || s[0] == 0x7f))
            return {};
        return s;
    }

    // Whether the key changes the modifier or lock state (Shift, Alt, AltGr, Super, Caps Lock, Num
    // Lock, ...) rather than typing: the server applies that state change to every later event
    // whoever holds the keyboard, so such a key never needs to be typed again for anyone.
    bool isModifierKey(xcb_keycode_t key) const {
        std::lock_guard lock(keymapMutex);
        if (!keymap)
            return false;
        const xkb_keysym_t* syms = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &syms);
        for (int i = 0; i < n; ++i) {
            xkb_keysym_t s = syms[i];
            if ((s >= XKB_KEY_Shift_L && s <= XKB_KEY_Hyper_R) ||
                (s >= XKB_KEY_ISO_Lock && s <= XKB_KEY_ISO_Level5_Lock) || s == XKB_KEY_Mode_switch ||
                s == XKB_KEY_Num_Lock)
                return true;
        }
        return false;
    }

    // Key codes that type `character` at the first shift level (then the second) of the layout.
    std::vector<xcb_keycode_t> keycodesFor(const std::string& character) {
        std::lock_guard lock(keymapMutex);
        std::vector<xcb_keycode_t> out;
        if (!keymap || character.empty())
            return out;
        for (int level = 0; level < 2 && out.empty(); ++level) {
            for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
                const xkb_keysym_t* syms = nullptr;
                int n = xkb_keymap_key_get_syms_by_level(keymap, k, group,
                                                         static_cast<xkb_level_index_t>(level), &syms);
                for (int i = 0; i < n; ++i) {
                    char buf[16];
                    int len = xkb_keysym_to_utf8(syms[i], buf, sizeof buf);
                    if (len > 1 && std::string(buf) == character && k <= 255)
                        out.push_back(static_cast<xcb_keycode_t>(k));
                }
            }
        }
        return out;
    }
};

namespace {

class X11KeyEventTap : public platform::KeyEventTap {
public:
    X11KeyEventTap(std::shared_ptr<X11KeyEventSource::Impl> impl, platform::KeyEventHandler& handler)
        : impl_(std::move(impl)), handler_(handler) {
        // Before any grab: every press a grab freezes the keyboard for is answered by the watcher.
        watcherId_ =
            impl_->conn->addEventWatcher([this](const xcb_generic_event_t& ev) { return watch(ev); });
        handlerId_ = impl_->conn->addEventHandler([this](const xcb_generic_event_t& ev) { onEvent(ev); });
        flags_ = currentFlags();
    }
    ~X11KeyEventTap() override {
        impl_->conn->removeEventHandler(handlerId_);
        enabled_ = false;
        armed_ = false;
        releaseGrabs();
        impl_->conn->flush();
        // After the grabs went: a press that came through one before is still answered.
        impl_->conn->removeEventWatcher(watcherId_);
    }

    void setEnabled(bool enabled) override {
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        applyGrabs();
    }
    bool isEnabled() const override { return enabled_; }
    void setInterest(const KeyInterest& interest) override {
        if (interest == interest_)
            return;
        bool chordsChanged = interest.chords != interest_.chords;
        interest_ = interest;
        if (chordsChanged)
            applyGrabs();
        else
            applyActiveGrab();
    }
    std::vector<KeyChord> unavailableChords() const override { return unavailable_; }
    void retryUnavailableChords() override {
        if (!unavailable_.empty())
            applyGrabs();
    }

private:
    using Grab = std::pair<xcb_keycode_t, uint16_t>;

    // How the reader thread answered a press, for the main thread to make good a different verdict.
    struct Answer {
        xcb_timestamp_t time;
        xcb_keycode_t key;
        bool swallowed;
        bool heldKeyboard; // the keyboard was taken for the session this press begins
    };

    uint64_t currentFlags() const {
        auto c = impl_->conn->xcb();
        auto r = xcbReply(xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
        return r ? keys::flagsFromXState(r->mods) : 0;
    }

    void releaseGrabs() {
        auto c = impl_->conn->xcb();
        for (auto& [key, mods] : grabs_)
            xcb_ungrab_key(c, key, impl_->conn->root(), mods);
        grabs_.clear();
        std::lock_guard lock(mutex_);
        heldFor_ = 0;
        if (activeGrab_) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            activeGrab_ = false;
        }
    }

    // Takes the grabs the interest asks for and lets go of the others. A chord that stays bound
    // keeps its grab throughout: were it let go and taken again, a press in between (the grabs
    // are published several times while the program starts) would type into the focused window.
    void applyGrabs() {
        auto& conn = *impl_->conn;
        auto* c = conn.xcb();
        armed_ = enabled_ && !conn.isBroken();
        if (!armed_) {
            releaseGrabs();
            unavailable_.clear();
            conn.flush();
            return;
        }
        // Every chord is grabbed with each combination of Caps Lock and Num Lock, which the user
        // may have on without meaning anything by it.
        const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
        std::set<Grab> wanted;
        std::vector<std::pair<const KeyChord*, std::vector<Grab>>> byChord;
        for (const KeyChord& chord : interest_.chords) {
            std::vector<xcb_keycode_t> codes;
            if (chord.keyCode) {
                if (auto k = keys::xKeycode(static_cast<uint16_t>(*chord.keyCode)))
                    codes.push_back(*k);
            } else {
                codes = impl_->keycodesFor(chord.character);
            }
            if (codes.empty()) {
                impl_->write(platform::LogLevel::Error, "no key on this keyboard types a bound chord's key");
                continue;
            }
            uint16_t mods = keys::xStateFromFlags(chord.modifiers & platform::KeyFlags::chordMask);
            std::vector<Grab> grabs;
            for (xcb_keycode_t code : codes)
                for (uint16_t v : variants) {
                    grabs.emplace_back(code, static_cast<uint16_t>(mods | v));
                    wanted.insert(grabs.back());
                }
            byChord.emplace_back(&chord, std::move(grabs));
        }
        // The new grabs go out together and are checked after: one round trip, not one each.
        std::vector<std::pair<Grab, xcb_void_cookie_t>> asked;
        for (const Grab& g : wanted)
            if (!grabs_.count(g))
                asked.emplace_back(g, xcb_grab_key_checked(c, 1, conn.root(), g.second, g.first,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
        for (auto it = grabs_.begin(); it != grabs_.end();) {
            if (wanted.count(*it)) {
                ++it;
            } else {
                xcb_ungrab_key(c, it->first, conn.root(), it->second);
                it = grabs_.erase(it);
            }
        }
        for (auto& [grab, cookie] : asked)
            if (!xcbReply(xcb_request_check(c, cookie)))
                grabs_.insert(grab);
        // The owner names the chord to the user; a key code would tell them nothing.
        unavailable_.clear();
        for (auto& [chord, grabs] : byChord) {
            const bool taken =
                std::any_of(grabs.begin(), grabs.end(), [&](const Grab& g) { return !grabs_.count(g); });
            if (taken && (unavailable_.empty() || unavailable_.back() != *chord))
                unavailable_.push_back(*chord);
        }
        applyActiveGrab();
    }

    void applyActiveGrab() {
        auto& conn = *impl_->conn;
        bool want = enabled_ && interest_.allKeyDowns && !conn.isBroken();
        // With the reader thread, which takes and lets go of the keyboard too.
        std::lock_guard lock(mutex_);
        if (want && !activeGrab_) {
            auto r = xcbReply(
                xcb_grab_keyboard_reply(conn.xcb(),
                                        xcb_grab_keyboard(conn.xcb(), 1, conn.root(), XCB_CURRENT_TIME,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                        nullptr));
            activeGrab_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
            if (!activeGrab_)
                impl_->write(platform::LogLevel::Error, "could not take the keyboard for a switch session");
        } else if (!want && activeGrab_) {
            xcb_ungrab_keyboard(conn.xcb(), XCB_CURRENT_TIME);
            activeGrab_ = false;
            heldFor_ = 0;
        }
        conn.flush();
    }

    KeyEvent eventOf(const xcb_key_press_event_t& k, std::optional<int64_t> mac) const {
        KeyEvent e;
        e.keyCode = mac.value_or(platform::kNoVirtualKeyCode);
        e.flags = keys::flagsFromXState(k.state);
        e.charactersIgnoringModifiers =
            impl_->characters(k.detail, (e.flags & platform::KeyFlags::shift) != 0);
        return e;
    }

    // On the event reader's thread, as each event is read. A press through a chord grab has frozen
    // the whole keyboard, and the main thread may be busy for a long while: the press is answered
    // here and now, from what the handler says ahead, and keyDown follows on the main thread.
    bool watch(const xcb_generic_event_t& ev) {
        const uint8_t type = ev.response_type & 0x7f;
        if (type == impl_->xkbEventBase && reinterpret_cast<const uint8_t*>(&ev)[1] == XCB_XKB_STATE_NOTIFY) {
            // The modifiers of a session the reader took the keyboard for were let go: the session
            // is over whenever the main thread hears of it, and the keyboard is everyone's again.
            auto& st = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(ev);
            std::lock_guard lock(mutex_);
            if (heldFor_ != 0 && (keys::flagsFromXState(st.mods) & heldFor_) != heldFor_) {
                heldFor_ = 0;
                if (activeGrab_) {
                    xcb_ungrab_keyboard(impl_->conn->xcb(), XCB_CURRENT_TIME);
                    xcb_flush(impl_->conn->xcb());
                    activeGrab_ = false;
                }
            }
            return false;
        }
        if (type == XCB_KEY_RELEASE) {
            std::lock_guard lock(mutex_);
            held_.reset(reinterpret_cast<const xcb_key_release_event_t&>(ev).detail);
            return false;
        }
        if (type != XCB_KEY_PRESS)
            return false;
        auto& k = reinterpret_cast<const xcb_key_press_event_t&>(ev);
        auto* c = impl_->conn->xcb();
        std::lock_guard lock(mutex_);
        // Only a press kept from the window leaves its release to us: one let through takes its
        // release with it, and the key counted as held for good would never be released when it
        // is typed again (the server would repeat it).
        held_.reset(k.detail);
        if (takeReplay(k)) {
            // Our own replay of a passed key came back through a chord grab: let it through. Were
            // it answered as a new press, it could be passed and typed again, and come back again,
            // for as long as the chord's modifiers are held.
            xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, k.time);
            xcb_flush(c);
            return true;
        }
        platform::KeyEventHandler::ChordAnswer answer{KeyVerdict::pass, 0};
        auto mac = keys::macKeyCode(k.detail);
        const bool modifier = mac ? keys::modifierFlagOfKey(*mac) != 0 : impl_->isModifierKey(k.detail);
        if (armed_ && !modifier)
            answer = handler_.chordVerdictAhead(eventOf(k, mac));
        const KeyVerdict verdict = answer.verdict;
        // A session begins: the keys typed next are its own, however long the main thread takes to
        // ask for them. The chord's grab already holds the keyboard for us, so taking it whole
        // cannot fail; its reply is of no use.
        bool hold = false;
        if (verdict == KeyVerdict::swallow && answer.holdWhileModifiers != 0 && !activeGrab_ &&
            (keys::flagsFromXState(k.state) & answer.holdWhileModifiers) == answer.holdWhileModifiers) {
            xcb_discard_reply(c, xcb_grab_keyboard(c, 1, impl_->conn->root(), XCB_CURRENT_TIME,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                     .sequence);
            activeGrab_ = true;
            heldFor_ = answer.holdWhileModifiers;
            hold = true;
        }
        if (verdict == KeyVerdict::swallow)
            held_.set(k.detail);
        answers_.push_back({k.time, k.detail, verdict == KeyVerdict::swallow, hold});
        // Without a main thread to hear it, a dead tap's answers would pile up.
        if (answers_.size() > 256)
            answers_.pop_front();
        xcb_allow_events(
            c, verdict == KeyVerdict::pass ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, k.time);
        xcb_flush(c);
        return false;
    }

    // Whether the press is one of our replays coming back, which then is no longer awaited. Several
    // can be on their way at once (a batch of passed presses, a held key's repeats). A press made
    // while the server read a request of ours carries that request's sequence number: a replay's
    // own, which no other press can carry. A replay queued behind a frozen keyboard carries a later
    // one, as does a real press of the same key: the oldest such replay is taken for it.
    // A replay the grab did not catch (the modifiers were let go first) went to the window and
    // never comes back: it is forgotten after a while, lest it let a real chord press through.
    bool takeReplay(const xcb_key_press_event_t& k) {
        std::erase_if(replays_, [&](const Replay& r) {
            return static_cast<int32_t>(k.time - r.time) > kReplayReturnMs;
        });
        auto it = std::find_if(replays_.begin(), replays_.end(), [&](const Replay& r) {
            return r.key == k.detail && r.sequence == k.sequence;
        });
        if (it == replays_.end())
            it = std::find_if(replays_.begin(), replays_.end(), [&](const Replay& r) {
                return r.key == k.detail && static_cast<uint16_t>(k.sequence - r.sequence) < 0x8000;
            });
        if (it == replays_.end())
            return false;
        replays_.erase(it);
        return true;
    }

    // How the reader thread answered this press.
    Answer answerTo(const xcb_key_press_event_t& k) {
        std::lock_guard lock(mutex_);
        while (!answers_.empty()) {
            const Answer a = answers_.front();
            answers_.pop_front();
            if (a.time == k.time && a.key == k.detail)
                return a;
        }
        return {k.time, k.detail, false, false};
    }

    void onEvent(const xcb_generic_event_t& ev) {
        uint8_t type = ev.response_type & 0x7f;
        if (type == XCB_KEY_PRESS)
            onKeyPress(reinterpret_cast<const xcb_key_press_event_t&>(ev));
        else if (type == XCB_KEY_RELEASE) {
            auto& k = reinterpret_cast<const xcb_key_release_event_t&>(ev);
            pressed_.erase(k.detail);
        } else if (type == impl_->xkbEventBase) {
            onXkb(ev);
        }
    }

    void onKeyPress(const xcb_key_press_event_t& k) {
        const Answer answer = answerTo(k);
        const bool swallowed = answer.swallowed;
        bool underActiveGrab = false;
        {
            std::lock_guard lock(mutex_);
            underActiveGrab = activeGrab_ && !answer.heldKeyboard;
        }
        KeyVerdict verdict = KeyVerdict::pass;
        auto mac = keys::macKeyCode(k.detail);
        // A modifier is heard as a change of flags, never as a key-down.
        const bool modifier = mac ? keys::modifierFlagOfKey(*mac) != 0 : impl_->isModifierKey(k.detail);
        if (enabled_ && !modifier) {
            KeyEvent e = eventOf(k, mac);
            e.isRepeat = !pressed_.insert(k.detail).second;
            verdict = handler_.keyDown(e);
        }
        // A key passed that nobody handed on (kept ahead, or come through the keyboard-wide grab,
        // where a replay reaches nobody) is typed again, so the focused window still gets it. Not
        // a modifier: typing it again would end with a fake release while the user still holds it
        // (Shift let go under a held Shift, and the next chord key would step forwards).
        if (verdict == KeyVerdict::pass && (swallowed || underActiveGrab) && !modifier &&
            !impl_->isModifierKey(k.detail))
            replay(k.detail, k.time);
        // The keyboard the reader took for a session that did not begin (the search switcher was
        // open, the session was live already) goes back.
        else if (answer.heldKeyboard)
            applyActiveGrab();
        impl_->conn->flush();
    }

    void replay(xcb_keycode_t key, xcb_timestamp_t pressTime) {
        auto* c = impl_->conn->xcb();
        bool regrab = false;
        {
            std::lock_guard lock(mutex_);
            regrab = activeGrab_ && interest_.allKeyDowns;
            const bool stillHeld = held_.test(key);
            // Out of the grab that holds the keyboard for us (the session's, or the chord's own
            // while its key is down), so that the key typed again goes to the focused window. Any
            // other grab of ours is a press still to be answered, perhaps an earlier replay of
            // ours on its way back: let go of, it would never reach the window.
            if (activeGrab_ || stillHeld)
                xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            activeGrab_ = false;
            heldFor_ = 0;
            // The server's clock as last heard: the replay comes back, if at all, soon after it.
            xcb_timestamp_t now = impl_->conn->lastTimestamp();
            if (now == XCB_CURRENT_TIME || static_cast<int32_t>(pressTime - now) > 0)
                now = pressTime;
            const auto sequence = static_cast<uint16_t>(
                xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0)
                    .sequence);
            replays_.push_back({key, sequence, now});
            if (replays_.size() > kMaxReplays)
                replays_.pop_front();
            // Still grabbed after this key, or let go already: the real release would never reach
            // the window, so type it too.
            if (regrab || !stillHeld)
                xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        }
        if (regrab)
            applyActiveGrab();
        xcb_flush(c);
    }

    void onXkb(const xcb_generic_event_t& ev) {
        struct Any {
            uint8_t response_type, xkbType;
        };
        auto& any = reinterpret_cast<const Any&>(ev);
        if (any.xkbType == XCB_XKB_STATE_NOTIFY) {
            auto& s = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(ev);
            impl_->group = s.group;
            uint64_t f = keys::flagsFromXState(s.mods);
            if (f != flags_) {
                flags_ = f;
                if (enabled_ && interest_.modifierChanges)
                    handler_.flagsChanged(f);
            }
        } else if (any.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any.xkbType == XCB_XKB_MAP_NOTIFY) {
            // Another layout: the same characters now sit on other keys.
            impl_->loadKeymap();
            applyGrabs();
        }
    }

    std::shared_ptr<X11KeyEventSource::Impl> impl_;
    platform::KeyEventHandler& handler_;
    int handlerId_ = 0;
    int watcherId_ = 0;
    bool enabled_ = true;
    KeyInterest interest_;
    std::set<Grab> grabs_;
    // Chords another program had grabbed (BadAccess) when they were last asked for; sorted, as
    // the interest's chords are walked in order.
    std::vector<KeyChord> unavailable_;
    uint64_t flags_ = 0;
    std::set<xcb_keycode_t> pressed_;

    // Shared with the event reader's thread.
    std::atomic<bool> armed_ = true;
    std::mutex mutex_;
    std::bitset<256> held_;      // keys kept down from the window, whose release comes to us
    std::deque<Answer> answers_; // presses answered by the reader, oldest first
    struct Replay {
        xcb_keycode_t key;
        uint16_t sequence; // of the request that typed it
        xcb_timestamp_t time;
    };
    static constexpr int32_t kReplayReturnMs = 2000;
    static constexpr size_t kMaxReplays = 64;
    std::deque<Replay> replays_; // typed again and not yet come back, oldest first
    // Whether we hold the keyboard whole (a session's, taken by either thread), and the modifiers
    // whose release lets go of a hold the reader took.
    bool activeGrab_ = false;
    uint64_t heldFor_ = 0;
};

} // namespace

std::shared_ptr<X11KeyEventSource> X11KeyEventSource::create(std::shared_ptr<X11Connection> conn,
                                                             std::shared_ptr<platform::LogSink> log) {
    auto impl = std::make_shared<Impl>();
    impl->conn = std::move(conn);
    impl->log = std::move(log);
    auto c = impl->conn->xcb();
    uint16_t major = 0, minor = 0;
    uint8_t baseError = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor,
                                     &impl->xkbEventBase, &baseError))
        return nullptr;
    impl->deviceId = xkb_x11_get_core_keyboard_device_id(c);
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (impl->deviceId < 0 || !impl->context || !impl->loadKeymap())
        return nullptr;
    uint16_t events = XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                      XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    xcb_xkb_select_events(c, static_cast<xcb_xkb_device_spec_t>(impl->deviceId), events, 0, events, maps,
                          maps, nullptr);
    // Without this, a held key sends release-press pairs and every repeat looks like a new press.
    xcbReply(xcb_xkb_per_client_flags_reply(
        c,
        xcb_xkb_per_client_flags(c, static_cast<xcb_xkb_device_spec_t>(impl->deviceId),
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    impl->conn->flush();
    return std::shared_ptr<X11KeyEventSource>(new X11KeyEventSource(std::move(impl)));
}

X11KeyEventSource::~X11KeyEventSource() = default;

std::unique_ptr<platform::KeyEventTap> X11KeyEventSource::createTap(platform::KeyEventHandler& handler) {
    if (impl_->conn->isBroken())
        return nullptr;
    return std::make_unique<X11KeyEventTap>(impl_, handler);
}

uint64_t X11KeyEventSource::currentModifierFlags() const {
    auto c = impl_->conn->xcb();
    auto r = xcbReply(xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    return r ? keys::flagsFromXState(r->mods) : 0;
}

} // namespace ovrik::x11
