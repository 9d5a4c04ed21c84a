#pragma once

#include "core/config/ConfigEnums.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ovrik::BehaviorOptions {

// The "Show switcher after" slider: 0 to 800 ms in steps of 50.
inline constexpr int kDelayMin = 0;
inline constexpr int kDelayMax = 800;
inline constexpr int kDelayStep = 50;

// The text under the slider for a stored delay, shown exactly as stored.
std::string delayDescription(int64_t delayMs);
// Where the slider's knob sits for a stored delay: the value itself inside the range, the
// nearest end outside it. Showing it writes nothing.
int sliderPosition(int64_t delayMs);
// The delay a position the user moved the slider to stands for: on the step grid, in range.
int64_t delayForSlider(double position);

// The display name of an overlay placement, as the "Show on" pickers list it.
std::string_view placementLabel(HUDPlacement placement);

} // namespace ovrik::BehaviorOptions
