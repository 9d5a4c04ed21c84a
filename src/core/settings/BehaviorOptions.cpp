/*
 * Converts between the stored overlay delay and the slider's knob and text, and names the
 * placement choices.
 */
#include "core/settings/BehaviorOptions.h"

#include <algorithm>
#include <cmath>

namespace ovrik::BehaviorOptions {

std::string delayDescription(int64_t delayMs) {
    // Zero and negative stored delays both read as immediate.
    if (delayMs < 1)
        return "Show immediately";
    return std::to_string(delayMs) + " ms. A quicker tap switches without showing it.";
}

int sliderPosition(int64_t delayMs) {
    return static_cast<int>(std::clamp<int64_t>(delayMs, kDelayMin, kDelayMax));
}

int64_t delayForSlider(double position) {
    // A non-finite position has no step to snap to, so it maps to the minimum.
    if (!std::isfinite(position))
        return kDelayMin;
    // Snaps to the grid before clamping. For 137: 137/50 = 2.74, which rounds to 3, giving 150.
    // For 125: 2.5 rounds away from zero to 3, giving 150.
    const double snapped = std::round(position / kDelayStep) * kDelayStep;
    return static_cast<int64_t>(std::clamp<double>(snapped, kDelayMin, kDelayMax));
}

std::string_view placementLabel(HUDPlacement placement) {
    switch (placement) {
    case HUDPlacement::mouseScreen:
        return "Display with the pointer";
    case HUDPlacement::menuBarScreen:
        return "Main display";
    }
    // Reached only for a value outside the enumerators.
    return "Display with the pointer";
}

} // namespace ovrik::BehaviorOptions
