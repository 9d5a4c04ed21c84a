/*
 * Simulates a keyboard event tap. createTap() builds a Tap bound to a handler and makes it the
 * source's current tap. The test's presses and modifier changes reach that tap's handler only
 * while it is enabled and, under grabbedOnly delivery, only when it would receive them. The source
 * reads the Tap's enabled flag, interest and unavailable chords directly. Chords from
 * setHeldElsewhere become unavailable whenever the tap re-asks for its chords.
 */
#include "platform/sim/SimKeyEventSource.h"

#include <algorithm>

namespace ovrik::sim {

using platform::KeyVerdict;

class SimKeyEventSource::Tap : public platform::KeyEventTap {
public:
    Tap(SimKeyEventSource& source, platform::KeyEventHandler& handler) : source_(source), handler_(handler) {}
    ~Tap() override {
        // A newer tap may have replaced this one as current. Only the current tap clears the
        // pointer, so destroying a stale tap leaves the newer one installed.
        if (source_.tap_ == this)
            source_.tap_ = nullptr;
        source_.desktop_->record("key tap removed");
    }
    void setEnabled(bool enabled) override {
        // The failure point leaves an off tap off and records nothing; disabling is never refused.
        if (enabled && source_.desktop_->shouldFail("KeyEventTap.enable"))
            return;
        if (enabled == enabled_)
            return;
        source_.desktop_->record(enabled ? "key tap enabled" : "key tap disabled");
        enabled_ = enabled;
        // Re-asking on disable only clears the unavailable list; on enable it counts a chord
        // request and recomputes that list.
        askForChords();
    }
    bool isEnabled() const override { return enabled_; }
    void setInterest(const platform::KeyInterest& interest) override {
        const bool chordsChanged = interest.chords != interest_.chords;
        interest_ = interest;
        if (chordsChanged)
            askForChords();
    }
    std::vector<platform::KeyChord> unavailableChords() const override { return unavailable_; }
    void retryUnavailableChords() override {
        if (!unavailable_.empty())
            askForChords();
    }

    // Takes the chords of the interest that no other program holds, as passive grabs would.
    void askForChords() {
        unavailable_.clear();
        if (!enabled_)
            return;
        ++source_.chordRequests_;
        for (const auto& chord : interest_.chords)
            if (source_.heldElsewhere_.contains(chord))
                unavailable_.push_back(chord);
    }

    SimKeyEventSource& source_;
    platform::KeyEventHandler& handler_;
    bool enabled_ = true;
    platform::KeyInterest interest_;
    std::vector<platform::KeyChord> unavailable_;
};

SimKeyEventSource::SimKeyEventSource(std::shared_ptr<SimDesktop> desktop, Delivery delivery)
    : desktop_(std::move(desktop)), delivery_(delivery) {}

SimKeyEventSource::~SimKeyEventSource() = default;

std::unique_ptr<platform::KeyEventTap> SimKeyEventSource::createTap(platform::KeyEventHandler& handler) {
    if (desktop_->shouldFail("KeyEventSource.createTap")) {
        desktop_->record("key tap refused");
        return nullptr;
    }
    auto tap = std::make_unique<Tap>(*this, handler);
    // The source reaches only the latest tap, so an earlier tap that is still alive stops
    // receiving keys.
    tap_ = tap.get();
    ++tapsCreated_;
    desktop_->record("key tap created");
    return tap;
}

bool SimKeyEventSource::tapEnabled() const {
    return tap_ && tap_->enabled_;
}

platform::KeyInterest SimKeyEventSource::interest() const {
    return tap_ ? tap_->interest_ : platform::KeyInterest{};
}

KeyVerdict SimKeyEventSource::press(int64_t keyCode, std::string characters, uint64_t extraFlags,
                                    bool isRepeat) {
    return keyDown({keyCode, modifiers_ | extraFlags, std::move(characters), isRepeat});
}

KeyVerdict SimKeyEventSource::keyDown(const platform::KeyEvent& event) {
    // tapEnabled() is checked first because receives() dereferences tap_ without a null check.
    if (!tapEnabled() || !receives(event))
        return KeyVerdict::pass;
    return tap_->handler_.keyDown(event);
}

void SimKeyEventSource::setModifiers(uint64_t flags) {
    if (flags == modifiers_)
        return;
    modifiers_ = flags;
    if (!tapEnabled())
        return;
    // The new flags were stored above even when nobody is told, so later presses still include
    // them.
    if (delivery_ == Delivery::grabbedOnly && !tap_->interest_.modifierChanges)
        return;
    tap_->handler_.flagsChanged(flags);
}

void SimKeyEventSource::setHeldElsewhere(std::set<platform::KeyChord> chords) {
    heldElsewhere_ = std::move(chords);
}

void SimKeyEventSource::disableTap(platform::KeyTapDisabledReason reason, bool notify) {
    if (!tap_)
        return;
    tap_->enabled_ = false;
    desktop_->record("key tap disabled by the system");
    if (notify)
        tap_->handler_.tapDisabled(reason);
}

bool SimKeyEventSource::receives(const platform::KeyEvent& event) const {
    if (delivery_ == Delivery::everyKey || tap_->interest_.allKeyDowns)
        return true;
    // The simulated layout: a key types its characters, lower-cased as ASCII.
    std::string typed = event.charactersIgnoringModifiers;
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // Bits outside chordMask are ignored. The remaining bits must equal a chord's modifiers
    // exactly, so holding one extra chord modifier makes the chord fail to match.
    const uint64_t held = event.flags & platform::KeyFlags::chordMask;
    const auto& chords = tap_->interest_.chords;
    const auto& unavailable = tap_->unavailable_;
    return std::any_of(chords.begin(), chords.end(), [&](const platform::KeyChord& c) {
        if (std::find(unavailable.begin(), unavailable.end(), c) != unavailable.end())
            return false;
        // A chord with a keyCode matches on the code alone; a chord without one compares its
        // character with the lower-cased text.
        return c.modifiers == held && (c.keyCode ? *c.keyCode == event.keyCode : c.character == typed);
    });
}

} // namespace ovrik::sim
