// Random use of the switching keys over the simulated desktop, in virtual time: chords, releases,
// Escape, action keys, the tap going off and on, and configuration reloads, in seeded orders.
// Whatever the order, once every key is up no session is live and nothing grabs the keyboard.
#include "core/switcher/SwitcherTestDesktop.h"

#include "core/shortcuts/SystemShortcutTap.h"
#include "platform/sim/SimKeyEventSource.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ovrik::test {
namespace {

using platform::KeyTapDisabledReason;

constexpr uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
constexpr int64_t kEscape = 53, kTab = 48, kReturn = 36, kSpace = 49, kLeft = 123, kUp = 126;

ParsedShortcut chord(const std::vector<std::string>& tokens) {
    return *ParsedShortcut::parse(tokens);
}

struct SoakDesktop : SwitcherTestDesktop {
    std::shared_ptr<sim::SimKeyEventSource> keys =
        std::make_shared<sim::SimKeyEventSource>(desktop, sim::SimKeyEventSource::Delivery::grabbedOnly);
    std::unique_ptr<SystemShortcutTap> tap;
    uint64_t held = 0;
    bool tapOff = false;
    bool alternate = false;

    SoakDesktop() {
        addWindows(4);
        tap = std::make_unique<SystemShortcutTap>(controller, keys);
        reload(false);
        EXPECT_TRUE(tap->start());
    }
    ~SoakDesktop() { tap.reset(); }

    // A configuration reload hands the tap its chords again; some reloads change them.
    void reload(bool alternateChord) {
        alternate = alternateChord;
        ShortcutBinding binding = editor;
        binding.shortcut = alternate ? chord({"control", "option", "t"}) : chord({"option", "t"});
        tap->update(ShortcutMap{{binding.shortcut, binding}});
        tap->update(SpaceShortcutMap{{chord({"control", "command", "1"}), 1}});
        tap->update(std::optional<ParsedShortcut>(chord({"control", "option", "space"})));
    }

    void setHeld(uint64_t flags) {
        held = flags;
        keys->setModifiers(flags);
    }

    void step(std::mt19937& random) {
        static const uint64_t modifiers[] = {shift, control, option, command};
        static const std::pair<int64_t, const char*> sessionKeys[] = {
            {17, "t"}, {kTab, "\t"}, {kEscape, "\x1b"}, {kReturn, "\r"}, {kLeft, ""}, {kUp, ""},
            {13, "w"}, {46, "m"},    {12, "q"},         {4, "h"},        {3, "f"},
        };
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 10:
        case 11:
            // The bound chord, exactly: a session starts (or cycles).
            setHeld(alternate ? control | option : option);
            keys->press(17, "t");
            break;
        case 0:
        case 1:
            setHeld(held | modifiers[random() % 4]);
            break;
        case 2:
        case 3:
            setHeld(held & ~modifiers[random() % 4]);
            break;
        case 4:
        case 5: {
            const auto& [code, text] = sessionKeys[random() % std::size(sessionKeys)];
            keys->press(code, text);
            break;
        }
        case 6:
            keys->press(kSpace, " ");
            break;
        case 7:
            if (tapOff) {
                tap->ensureEnabled();
                tapOff = false;
            } else {
                keys->disableTap(random() % 2 ? KeyTapDisabledReason::timeout
                                              : KeyTapDisabledReason::userInput);
                tapOff = true;
            }
            break;
        case 8:
            reload(random() % 2);
            break;
        case 9:
            // A dismissal's fade ends.
            if (!overlays->fades.empty()) {
                auto fade = std::move(overlays->fades.front());
                overlays->fades.erase(overlays->fades.begin());
                fade();
            }
            break;
        }
        rt->advance(platform::millis(std::uniform_int_distribution<int>(0, 250)(random)));
    }

    void expectQuietWithEveryKeyUp(const std::string& where) {
        EXPECT_FALSE(controller->isSessionActive()) << where;
        EXPECT_FALSE(keys->interest().allKeyDowns) << where << ": the keyboard is still grabbed";
    }
};

TEST(SwitchingSoak, NoSessionOrGrabOutlivesTheKeys) {
    int64_t sessions = 0;
    size_t paletteCalls = 0;
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SoakDesktop d;
        std::mt19937 random(seed);
        for (int i = 0; i < 300; ++i) {
            d.step(random);
            if (d.held == 0 && !d.tapOff)
                d.expectQuietWithEveryKeyUp("step " + std::to_string(i));
            if (testing::Test::HasFailure())
                return;
        }
        // The last keys come up, sometimes while the tap is off, which it learns when it is on again.
        d.setHeld(0);
        if (d.tapOff)
            d.tap->ensureEnabled();
        d.tapOff = false;
        for (auto& fade : d.overlays->fades)
            fade();
        d.overlays->fades.clear();
        d.settle();
        d.expectQuietWithEveryKeyUp("at the end");
        EXPECT_LT(d.rt->now(), platform::seconds(300 * 0.25 + 10)) << "virtual time ran away";
        sessions += d.controller->sessionGeneration();
        paletteCalls += d.palette->calls.size();
    }
    // The soak is worth its time only if it reached the states it is about.
    EXPECT_GT(sessions, 200);
    EXPECT_GT(paletteCalls, 20u);
}

} // namespace
} // namespace ovrik::test
