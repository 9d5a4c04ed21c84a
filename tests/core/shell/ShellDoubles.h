/*
 * Recording doubles for the shell's switching services and UI. Each writes the name of every call
 * it receives to a shared Journal, which gives tests one order to compare against. Each also keeps
 * what it was given in public fields that a test can set or read. RecordingSwitching builds its
 * RecordingTap lazily on the first tap() call. The tap recomputes which of its chords are held
 * elsewhere whenever it is started or stopped, and when it receives a full chord set.
 */
#pragma once

#include "core/shell/ShellUi.h"
#include "core/shell/SwitchingServices.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ovrik::test {

using Journal = std::vector<std::string>;

// A tap that writes what it is asked to a journal; start() and ensureEnabled() answer as told.
class RecordingTap : public ShortcutTap {
public:
    explicit RecordingTap(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    bool start() override {
        journal_->push_back("tap.start");
        // installed takes startSucceeds, so a failing start leaves the tap uninstalled and returns
        // false.
        installed = startSucceeds;
        // Re-checked because only an installed tap finds chords held elsewhere.
        askForChords();
        return installed;
    }
    void stop() override {
        journal_->push_back("tap.stop");
        installed = false;
        askForChords();
    }
    // The single-kind updates store and journal without re-checking held chords. Only the
    // ShortcutChords update calls askForChords.
    void update(ShortcutMap map) override {
        shortcuts = std::move(map);
        journal_->push_back("tap.shortcuts");
    }
    void update(SpaceShortcutMap map) override {
        spaceShortcuts = std::move(map);
        journal_->push_back("tap.spaceShortcuts");
    }
    void update(std::optional<ParsedShortcut> chord) override {
        paletteShortcut = std::move(chord);
        journal_->push_back("tap.paletteShortcut");
    }
    void update(ShortcutChords chords) override {
        shortcuts = std::move(chords.shortcuts);
        spaceShortcuts = std::move(chords.spaceShortcuts);
        paletteShortcut = std::move(chords.paletteShortcut);
        journal_->push_back("tap.chords");
        askForChords();
    }
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return unavailable; }
    // What an installed tap finds another program holding when it asks for its chords.
    void askForChords() {
        std::vector<ParsedShortcut> found;
        // A chord is listed when the tap is installed, another program holds it, and it is not
        // listed yet. A chord used by two bindings therefore appears once.
        auto add = [&](const ParsedShortcut& s) {
            if (installed && heldElsewhere.contains(s) &&
                std::find(found.begin(), found.end(), s) == found.end())
                found.push_back(s);
        };
        for (const auto& [s, binding] : shortcuts)
            add(s);
        for (const auto& [s, position] : spaceShortcuts)
            add(s);
        if (paletteShortcut)
            add(*paletteShortcut);
        // Sorted so the comparison ignores binding order. The signal fires only when the list
        // really changes, so an uninstalled tap that already has an empty list emits nothing.
        std::sort(found.begin(), found.end());
        if (found == unavailable)
            return;
        unavailable = std::move(found);
        unavailableShortcutsChanged.emit();
    }
    bool ensureEnabled() override {
        journal_->push_back("tap.ensureEnabled");
        // A failed re-enable uninstalls the tap and returns false. A successful one returns the
        // current installed flag, so it never installs a tap that was not installed.
        if (!reenableSucceeds)
            installed = false;
        return installed;
    }

    bool startSucceeds = true;
    bool reenableSucceeds = true;
    bool installed = false;
    ShortcutMap shortcuts;
    SpaceShortcutMap spaceShortcuts;
    std::optional<ParsedShortcut> paletteShortcut;
    std::vector<ParsedShortcut> unavailable;
    std::set<ParsedShortcut> heldElsewhere; // chords another program has taken

private:
    std::shared_ptr<Journal> journal_;
};

// The switching engine and registry as the shell sees them, built on the first tap() as the
// real one is.
class RecordingSwitching : public SwitchingServices {
public:
    explicit RecordingSwitching(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // Built once. Later calls return the same tap without journaling.
    ShortcutTap& tap() override {
        if (!tap_) {
            journal_->push_back("engine.build");
            tap_ = std::make_unique<RecordingTap>(journal_);
        }
        return *tap_;
    }
    RecordingTap& recordingTap() {
        // Calls tap() first, so the tap exists and engine.build is journaled if it did not.
        tap();
        return *tap_;
    }
    bool built() const { return tap_ != nullptr; }
    void prewarmPalette() override { journal_->push_back("prewarmPalette"); }
    void prewarmHUD() override { journal_->push_back("prewarmHUD"); }
    // Stored, not called, so a test can invoke onSpaceSwitchFinished itself.
    void setOnSpaceSwitchFinished(std::function<void()> callback) override {
        onSpaceSwitchFinished = std::move(callback);
    }
    void startRegistry() override { journal_->push_back("registry.start"); }
    void setTrackedBundleIds(const std::set<std::string>& ids) override {
        tracked = ids;
        journal_->push_back("registry.track");
    }

    std::function<void()> onSpaceSwitchFinished;
    std::set<std::string> tracked;

private:
    std::shared_ptr<Journal> journal_;
    std::unique_ptr<RecordingTap> tap_;
};

// The status item and onboarding window, reduced to what they were told.
class RecordingShellUi : public ShellUi {
public:
    explicit RecordingShellUi(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void createStatusItem(StatusMenuActions a) override {
        actions = std::move(a);
        journal_->push_back("ui.createStatusItem");
    }
    void updateStatusItem(const MenuRenderState& state) override {
        // Every rendered state is kept in order, so a test can check each update and not only the
        // last one.
        rendered.push_back(state);
        journal_->push_back("ui.updateStatusItem");
    }
    void wireOnboarding(OnboardingCallbacks c) override {
        callbacks = std::move(c);
        journal_->push_back("ui.wireOnboarding");
    }
    void showOnboarding() override {
        onboardingVisible = true;
        journal_->push_back("ui.showOnboarding");
    }
    void closeOnboarding() override {
        onboardingVisible = false;
        journal_->push_back("ui.closeOnboarding");
    }
    bool isOnboardingVisible() const override { return onboardingVisible; }
    bool onboardingAccessibilityGranted() const override { return granted; }
    // Journals ui.granted or ui.notGranted on every call, even when the value does not change.
    void setOnboardingAccessibilityGranted(bool g) override {
        granted = g;
        journal_->push_back(g ? "ui.granted" : "ui.notGranted");
    }

    void tellUser(const std::string& title, const std::string& text) override {
        told.push_back({title, text});
        journal_->push_back("ui.tellUser");
    }

    StatusMenuActions actions;
    OnboardingCallbacks callbacks;
    std::vector<std::pair<std::string, std::string>> told;
    std::vector<MenuRenderState> rendered;
    bool onboardingVisible = false;
    bool granted = false;

private:
    std::shared_ptr<Journal> journal_;
};

} // namespace ovrik::test
