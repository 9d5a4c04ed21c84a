#pragma once

#include "core/shortcuts/ShortcutTapDelegate.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ovrik::test {

// Answers the tap's questions from its fields and writes every call down as a short text.
class FakeTapDelegate : public ShortcutTapDelegate {
public:
    bool sessionActive = false;
    bool paletteOpen = false;
    bool sessionAnswer = true;
    // A chord starts a session, as the switching engine's does.
    bool chordStartsSession = false;
    // The session ends with the modifier release.
    bool releaseEndsSession = true;
    std::vector<std::string> calls;
    // Called with each entry as it is written (to stamp times).
    std::function<void(const std::string&)> onCall;

    bool isSessionActive() const override { return sessionActive; }
    bool isPaletteOpen() const override { return paletteOpen; }
    void shortcutTriggered(const ShortcutBinding& binding, int64_t keyCode) override {
        if (chordStartsSession)
            sessionActive = true;
        note("app " + binding.displayName + " " + std::to_string(keyCode));
    }
    void spaceShortcutTriggered(int position) override { note("desktop " + std::to_string(position)); }
    void paletteToggleTriggered() override { note("palette"); }
    bool sessionKeyDown(const std::optional<std::string>& character, int64_t keyCode,
                        uint64_t flags) override {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(flags));
        note("session " + (character ? "'" + *character + "'" : std::string("none")) + " " +
             std::to_string(keyCode) + " " + hex);
        return sessionAnswer;
    }
    void modifiersReleased() override {
        if (releaseEndsSession)
            sessionActive = false;
        note("released");
    }

private:
    void note(std::string s) {
        calls.push_back(s);
        if (onCall)
            onCall(s);
    }
};

} // namespace ovrik::test
