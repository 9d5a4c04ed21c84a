#pragma once

#include "core/shortcuts/ShortcutTap.h"
#include "core/shortcuts/ShortcutTapDelegate.h"
#include "platform/KeyEventSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The keyboard tap over the platform's key event source. It decides for every key-down, in
// the path of every keystroke of the session, whether the focused application gets it, so it
// only walks small maps and asks its delegate. It never logs a key.
class SystemShortcutTap : public ShortcutTap, private platform::KeyEventHandler {
public:
    SystemShortcutTap(std::weak_ptr<ShortcutTapDelegate> delegate,
                      std::shared_ptr<platform::KeyEventSource> source);
    ~SystemShortcutTap() override;
    SystemShortcutTap(const SystemShortcutTap&) = delete;
    SystemShortcutTap& operator=(const SystemShortcutTap&) = delete;

    bool start() override;
    void stop() override;
    void update(ShortcutMap shortcuts) override;
    void update(SpaceShortcutMap spaceShortcuts) override;
    void update(std::optional<ParsedShortcut> paletteShortcut) override;
    void update(ShortcutChords chords) override;
    bool ensureEnabled() override;
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return unavailable_; }

    // The character a key-down stands for: the named key's character when its key code has
    // one (whatever the layout), else the first character of what it types, lower-cased.
    static std::optional<std::string> keyCharacter(const platform::KeyEvent& event);

private:
    platform::KeyVerdict keyDown(const platform::KeyEvent& event) override;
    ChordAnswer chordVerdictAhead(const platform::KeyEvent& event) const override;
    void flagsChanged(uint64_t flags) override;
    void tapDisabled(platform::KeyTapDisabledReason reason) override;

    // Takes the platform tap away; a live session's chord is forgotten without a word.
    void removeTap();
    // Reports a release of the engaged modifiers that these flags show.
    void checkRelease(uint64_t flags);
    // A release that happened while the tap was off was never delivered: look at the keyboard.
    void catchUpOnModifiers();
    void engage(uint64_t modifiers);
    platform::KeyInterest interest() const;
    void publishInterest();
    // Reads which of our chords the session refused and reports a change.
    void refreshUnavailable();
    // Copies the application chords for chordVerdictAhead, which runs on another thread.
    void snapshotSessionChords();

    std::weak_ptr<ShortcutTapDelegate> delegate_;
    std::shared_ptr<platform::KeyEventSource> source_;
    ShortcutMap shortcuts_;
    SpaceShortcutMap spaceShortcuts_;
    std::optional<ParsedShortcut> paletteShortcut_;
    // Modifiers of the application chord that started the current session; 0 when none.
    uint64_t engagedModifiers_ = 0;
    std::unique_ptr<platform::KeyEventTap> eventTap_;
    std::optional<platform::KeyInterest> publishedInterest_;
    std::vector<ParsedShortcut> unavailable_;
    mutable std::mutex snapshotMutex_;
    std::vector<ParsedShortcut> sessionChords_; // guarded by snapshotMutex_
};

} // namespace ovrik
