#pragma once

#include "platform/KeyEventSource.h"
#include "platform/sim/SimDesktop.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace ovrik::sim {

// The simulated keyboard tap. A test types keys and changes modifiers; the installed tap's
// handler answers at once. Failure points: "KeyEventSource.createTap" (the session refuses a
// tap) and "KeyEventTap.enable" (enabling leaves the tap off). The journal records the tap's
// lifecycle, never a key. The source outlives the taps it creates.
class SimKeyEventSource : public platform::KeyEventSource {
public:
    // How key events reach the tap: everyKey like a session-wide tap; grabbedOnly like passive
    // grabs, where a key-down arrives only when it is one of the chords of the interest (or the
    // interest asks for every key-down) and modifier changes only when asked for.
    enum class Delivery { everyKey, grabbedOnly };

    explicit SimKeyEventSource(std::shared_ptr<SimDesktop> desktop, Delivery delivery = Delivery::everyKey);
    ~SimKeyEventSource() override;

    std::unique_ptr<platform::KeyEventTap> createTap(platform::KeyEventHandler& handler) override;
    uint64_t currentModifierFlags() const override { return modifiers_; }

    // A key-down with the modifiers held now (plus `extraFlags`, for caps lock and the like).
    // It passes when no enabled tap receives it.
    platform::KeyVerdict press(int64_t keyCode, std::string characters, uint64_t extraFlags = 0,
                               bool isRepeat = false);
    // A key-down exactly as given, whatever the modifiers held.
    platform::KeyVerdict keyDown(const platform::KeyEvent& event);
    // The keyboard's modifiers become `flags`; an enabled tap that receives modifier changes is
    // told. While the tap is off the change happens unseen.
    void setModifiers(uint64_t flags);
    // The system turns the tap off and, unless `notify` is false, says so to its handler.
    void disableTap(platform::KeyTapDisabledReason reason, bool notify = true);

    // Chords another program holds: a tap asking for one finds it unavailable and, with
    // grabbedOnly delivery, never receives it. Takes effect when a tap next asks for its chords.
    void setHeldElsewhere(std::set<platform::KeyChord> chords);
    // How many times taps asked the session for their chords (a changed chord set, an enable, a
    // retry): each one is a round of grabs on a real server.
    int chordRequests() const { return chordRequests_; }

    bool tapInstalled() const { return tap_ != nullptr; }
    bool tapEnabled() const;
    int tapsCreated() const { return tapsCreated_; }
    // What the installed tap asked for; empty when none is installed.
    platform::KeyInterest interest() const;

private:
    class Tap;
    bool receives(const platform::KeyEvent& event) const;

    std::shared_ptr<SimDesktop> desktop_;
    Delivery delivery_;
    uint64_t modifiers_ = 0;
    Tap* tap_ = nullptr;
    int tapsCreated_ = 0;
    std::set<platform::KeyChord> heldElsewhere_;
    int chordRequests_ = 0;
};

} // namespace ovrik::sim
