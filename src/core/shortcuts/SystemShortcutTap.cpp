#include "core/shortcuts/SystemShortcutTap.h"

#include "core/shortcuts/NamedKey.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/support/Log.h"
#include "core/text/Characters.h"
#include "core/text/Text.h"

#include <algorithm>
#include <map>
#include <set>

namespace ovrik {

namespace {

using platform::KeyVerdict;
namespace KF = platform::KeyFlags;

constexpr int64_t spaceKeyCode = 49;

// The key code that types a named key's character, for the keys the tap recognises by code.
const std::map<std::string, int64_t>& keyCodeByCharacter() {
    static const auto m = [] {
        std::map<std::string, int64_t> out;
        for (const auto& [code, token] : NamedKey::tokenByKeyCode())
            if (auto c = NamedKey::character(token))
                out.emplace(*c, code);
        return out;
    }();
    return m;
}

platform::KeyChord chordOf(const ParsedShortcut& s) {
    platform::KeyChord chord{s.modifiers, std::nullopt, {}};
    const auto& codes = keyCodeByCharacter();
    if (auto it = codes.find(s.key); it != codes.end())
        chord.keyCode = it->second;
    else
        chord.character = text::canonicalForm(s.key);
    return chord;
}

template <class Map>
typename Map::const_iterator findChord(const Map& map, const std::string& character, uint64_t flags) {
    // Chords are unique keys, so at most one entry can match and the walk order is irrelevant.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->first.matches(flags) && text::sameCharacter(it->first.key, character))
            return it;
    return map.end();
}

} // namespace

SystemShortcutTap::SystemShortcutTap(std::weak_ptr<ShortcutTapDelegate> delegate,
                                     std::shared_ptr<platform::KeyEventSource> source)
    : delegate_(std::move(delegate)), source_(std::move(source)) {}

SystemShortcutTap::~SystemShortcutTap() {
    removeTap();
}

bool SystemShortcutTap::start() {
    if (eventTap_)
        return true;
    eventTap_ = source_->createTap(*this);
    if (!eventTap_) {
        // No permission guards the keyboard here: only a display that has gone away refuses it.
        Log::tap.error("failed to create event tap (is the display connection lost?)");
        return false;
    }
    publishedInterest_.reset();
    publishInterest();
    eventTap_->setEnabled(true);
    refreshUnavailable();
    return true;
}

void SystemShortcutTap::stop() {
    const bool engaged = engagedModifiers_ != 0;
    removeTap();
    // No release can be heard any more: the session ends now, or it would wait for one for ever
    // and keep every later chord from starting another.
    if (engaged)
        if (auto delegate = delegate_.lock())
            delegate->modifiersReleased();
}

void SystemShortcutTap::removeTap() {
    if (eventTap_)
        eventTap_->setEnabled(false);
    eventTap_.reset();
    publishedInterest_.reset();
    engagedModifiers_ = 0;
    refreshUnavailable();
}

void SystemShortcutTap::update(ShortcutMap shortcuts) {
    shortcuts_ = std::move(shortcuts);
    snapshotSessionChords();
    publishInterest();
}

void SystemShortcutTap::update(SpaceShortcutMap spaceShortcuts) {
    spaceShortcuts_ = std::move(spaceShortcuts);
    publishInterest();
}

void SystemShortcutTap::update(std::optional<ParsedShortcut> paletteShortcut) {
    paletteShortcut_ = std::move(paletteShortcut);
    publishInterest();
}

void SystemShortcutTap::update(ShortcutChords chords) {
    shortcuts_ = std::move(chords.shortcuts);
    snapshotSessionChords();
    spaceShortcuts_ = std::move(chords.spaceShortcuts);
    paletteShortcut_ = std::move(chords.paletteShortcut);
    const bool changed = !publishedInterest_ || *publishedInterest_ != interest();
    publishInterest();
    // Unchanged chords are not asked for again, except those another program held.
    if (eventTap_ && !changed) {
        eventTap_->retryUnavailableChords();
        refreshUnavailable();
    }
}

bool SystemShortcutTap::ensureEnabled() {
    if (!eventTap_)
        return false;
    if (eventTap_->isEnabled())
        return true;
    eventTap_->setEnabled(true);
    if (eventTap_->isEnabled()) {
        Log::tap.info("watchdog re-enabled tap");
        refreshUnavailable();
        catchUpOnModifiers();
        return true;
    }
    Log::tap.info("re-enable failed; recreating tap");
    // A session may be live: keep its chord engaged across the recreation so that its release
    // still ends it.
    const uint64_t engaged = engagedModifiers_;
    removeTap();
    const bool ok = start();
    Log::tap.info("watchdog recreated tap (ok=%{bool}d)", ok);
    if (ok && engaged != 0) {
        engage(engaged);
        catchUpOnModifiers();
    } else if (engaged != 0) {
        if (auto delegate = delegate_.lock())
            delegate->modifiersReleased();
    }
    return ok;
}

std::optional<std::string> SystemShortcutTap::keyCharacter(const platform::KeyEvent& event) {
    if (auto token = NamedKey::token(event.keyCode))
        if (auto c = NamedKey::character(*token))
            return c;
    if (event.charactersIgnoringModifiers.empty())
        return std::nullopt;
    auto c = text::firstCharacter(text::lowercased(event.charactersIgnoringModifiers));
    if (c.empty())
        return std::nullopt;
    return c;
}

KeyVerdict SystemShortcutTap::keyDown(const platform::KeyEvent& event) {
    const auto character = keyCharacter(event);
    const uint64_t flags = event.flags;
    auto delegate = delegate_.lock();
    if (!delegate)
        return KeyVerdict::pass;
    if (ShortcutRecording::isActive)
        return KeyVerdict::pass;

    if (paletteShortcut_ && !delegate->isSessionActive() && paletteShortcut_->matches(flags)) {
        // Space is recognised by its key code, whatever the layout makes it type.
        const bool keyMatches = paletteShortcut_->key == " "
                                    ? event.keyCode == spaceKeyCode
                                    : character && text::sameCharacter(*character, paletteShortcut_->key);
        if (keyMatches) {
            delegate->paletteToggleTriggered();
            return KeyVerdict::swallow;
        }
    }
    if (delegate->isPaletteOpen())
        return KeyVerdict::pass;
    if (delegate->isSessionActive()) {
        const bool swallow = delegate->sessionKeyDown(character, event.keyCode, flags);
        return swallow ? KeyVerdict::swallow : KeyVerdict::pass;
    }
    if (!character)
        return KeyVerdict::pass;

    if (auto it = findChord(spaceShortcuts_, *character, flags); it != spaceShortcuts_.end()) {
        delegate->spaceShortcutTriggered(it->second);
        return KeyVerdict::swallow;
    }
    if (auto it = findChord(shortcuts_, *character, flags); it != shortcuts_.end()) {
        // The delegate may replace the maps while handling the chord; keep the binding.
        const ShortcutBinding binding = it->second;
        engage(binding.shortcut.modifiers);
        delegate->shortcutTriggered(binding, event.keyCode);
        return KeyVerdict::swallow;
    }
    return KeyVerdict::pass;
}

// Every chord is ours to act on, but for a shortcut being recorded, which the settings window must
// get: that is the one case keyDown passes a chord that the rest of the program still wants. A
// chord keyDown passes otherwise (the search switcher open, a session that lets it through) is
// typed again for the focused window once keyDown has said so. An application chord begins a
// session, whose keys are ours for as long as its modifiers are held.
platform::KeyEventHandler::ChordAnswer
SystemShortcutTap::chordVerdictAhead(const platform::KeyEvent& event) const {
    if (ShortcutRecording::isActive)
        return {KeyVerdict::pass, 0};
    const auto character = keyCharacter(event);
    if (!character)
        return {};
    std::lock_guard lock(snapshotMutex_);
    for (const auto& chord : sessionChords_)
        if (chord.matches(event.flags) && text::sameCharacter(chord.key, *character))
            return {KeyVerdict::swallow, chord.modifiers & KF::chordMask};
    return {};
}

void SystemShortcutTap::snapshotSessionChords() {
    std::vector<ParsedShortcut> chords;
    for (const auto& [shortcut, binding] : shortcuts_)
        chords.push_back(shortcut);
    std::lock_guard lock(snapshotMutex_);
    sessionChords_ = std::move(chords);
}

void SystemShortcutTap::flagsChanged(uint64_t flags) {
    checkRelease(flags);
}

void SystemShortcutTap::tapDisabled(platform::KeyTapDisabledReason) {
    if (!eventTap_)
        return;
    eventTap_->setEnabled(true);
    if (eventTap_->isEnabled()) {
        // Enabling asks for the chords again, and another program may have taken one meanwhile.
        refreshUnavailable();
        catchUpOnModifiers();
    }
}

void SystemShortcutTap::checkRelease(uint64_t flags) {
    if (engagedModifiers_ == 0)
        return;
    if ((engagedModifiers_ & flags & KF::chordMask) == engagedModifiers_)
        return;
    engagedModifiers_ = 0;
    publishInterest();
    if (auto delegate = delegate_.lock())
        delegate->modifiersReleased();
}

void SystemShortcutTap::catchUpOnModifiers() {
    checkRelease(source_->currentModifierFlags());
}

void SystemShortcutTap::engage(uint64_t modifiers) {
    engagedModifiers_ = modifiers;
    publishInterest();
}

platform::KeyInterest SystemShortcutTap::interest() const {
    std::set<platform::KeyChord> chords;
    for (const auto& [shortcut, binding] : shortcuts_)
        chords.insert(chordOf(shortcut));
    for (const auto& [shortcut, position] : spaceShortcuts_)
        chords.insert(chordOf(shortcut));
    if (paletteShortcut_)
        chords.insert(chordOf(*paletteShortcut_));
    platform::KeyInterest out;
    out.chords.assign(chords.begin(), chords.end());
    // While a session lasts every key goes to it, and its end is a modifier release.
    out.allKeyDowns = engagedModifiers_ != 0;
    out.modifierChanges = engagedModifiers_ != 0;
    return out;
}

void SystemShortcutTap::publishInterest() {
    if (!eventTap_)
        return;
    auto wanted = interest();
    if (publishedInterest_ && *publishedInterest_ == wanted)
        return;
    const bool chordsChanged = !publishedInterest_ || publishedInterest_->chords != wanted.chords;
    eventTap_->setInterest(wanted);
    publishedInterest_ = std::move(wanted);
    if (chordsChanged)
        refreshUnavailable();
}

void SystemShortcutTap::refreshUnavailable() {
    std::vector<ParsedShortcut> found;
    if (eventTap_) {
        const auto refused = eventTap_->unavailableChords();
        auto add = [&](const ParsedShortcut& s) {
            if (std::find(refused.begin(), refused.end(), chordOf(s)) != refused.end())
                found.push_back(s);
        };
        for (const auto& [shortcut, binding] : shortcuts_)
            add(shortcut);
        for (const auto& [shortcut, position] : spaceShortcuts_)
            add(shortcut);
        if (paletteShortcut_)
            add(*paletteShortcut_);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    if (found == unavailable_)
        return;
    unavailable_ = std::move(found);
    unavailableShortcutsChanged.emit();
}

} // namespace ovrik
