/*
 * Turns one key-down of a live switch session into a SessionKey. Fixed key codes are checked
 * first, then the trigger key, and last the configured action letters.
 */
#include "core/switcher/SessionKeys.h"

#include "core/text/Text.h"

namespace ovrik {

namespace {
bool sameKey(const std::string& character, const std::optional<std::string>& configured) {
    // The tap lower-cases the character; the configured letter may be written in either case.
    return configured && text::lowercased(*configured) == character;
}
} // namespace

SessionKey SessionKeys::action(const std::string& character, const HUDActions& actions) {
    // When one letter is configured for several actions, close wins over minimize and minimize
    // wins over quit.
    if (sameKey(character, actions.closeWindow))
        return SessionKey::close;
    if (sameKey(character, actions.minimizeWindow))
        return SessionKey::minimize;
    if (sameKey(character, actions.quitApp))
        return SessionKey::quit;
    return SessionKey::none;
}

SessionKey SessionKeys::classify(const std::optional<std::string>& character, int64_t keyCode, uint64_t flags,
                                 const Context& context) {
    // Escape is tested first, so it cancels even when it is the chord's own key. Return comes
    // after the trigger test, so a chord bound to Return moves the selection instead of
    // committing.
    if (keyCode == escape)
        return SessionKey::cancel;
    // Tab never reverses, even when it is the chord's own key.
    if (keyCode == tab || keyCode == downArrow)
        return SessionKey::forward;
    if (keyCode == upArrow)
        return SessionKey::backward;
    if (keyCode == context.triggerKeyCode) {
        // Shift reverses only when it is not one of the chord's own modifiers. For a chord that
        // already includes Shift, the Shift held for the chord must not also send the selection
        // backwards.
        bool shiftIsAdditional = (context.chordModifiers & shiftFlag) == 0;
        bool reverse = context.reverseCycleWithShift && (flags & shiftFlag) != 0 && shiftIsAdditional;
        return reverse ? SessionKey::backward : SessionKey::forward;
    }
    if (keyCode == returnKey)
        return SessionKey::commit;
    if (!character)
        return SessionKey::none;
    // A key with no character, such as a bare modifier or function key, can match no action and is
    // swallowed.
    return action(*character, context.actions);
}

} // namespace ovrik
