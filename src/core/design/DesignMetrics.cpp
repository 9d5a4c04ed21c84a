/*
 * Turns control sizes, interaction states and window widths into point sizes and opacities; each
 * function is a plain lookup or formula with no shared state.
 */
#include "core/design/DesignMetrics.h"

#include <algorithm>

namespace ovrik::DesignMetrics {

double paneCap(double width) {
    // Never below 480, even for a narrower window: a width of 500 gives 480, one of 1000 gives
    // 820.
    return std::max(480.0, 0.82 * width);
}

Tile accentTile(double size) {
    return {size * 7.0 / 30.0, size * 0.1, size * 0.04, 0.25};
}
Tile brandTile(double size) {
    return {size * 7.0 / 30.0, size * 0.1, size * 0.04, 0.22};
}

bool isCompact(ControlSize size) {
    return size == ControlSize::small || size == ControlSize::mini;
}

Button button(ControlSize size) {
    return isCompact(size) ? Button{12, 10, 4, 9} : Button{13, 14, 6, 9};
}

double primaryButtonOpacity(bool isEnabled, bool isPressed) {
    if (!isEnabled)
        return 0.5;
    return isPressed ? 0.9 : 1.0;
}

double secondaryFillOpacity(bool isEnabled, bool isPressed) {
    if (!isEnabled)
        return 0.07;
    return isPressed ? 0.24 : 0.13;
}

double secondaryBorderOpacity(bool isEnabled) {
    return isEnabled ? 0.5 : 0.12;
}

Switch toggleSwitch(ControlSize size) {
    const Switch s = isCompact(size) ? Switch{30, 18, 14, 0} : Switch{38, 22, 18, 0};
    // Travel is half the gap between knob and track, less 2: regular 38 and 18 give 8, compact 30
    // and 14 give 6.
    return {s.trackWidth, s.trackHeight, s.knob, (s.trackWidth - s.knob) / 2 - 2};
}

} // namespace ovrik::DesignMetrics
