#pragma once

namespace ovrik {

// Sizes of the design kit that do not depend on the toolkit, in points.
namespace DesignMetrics {

// The widest a settings pane's content gets in a window of `width`.
double paneCap(double width);

// A square tile (accent or brand) of side `size`.
struct Tile {
    double cornerRadius, shadowRadius, shadowOffsetY, shadowOpacity;
};
Tile accentTile(double size);
Tile brandTile(double size);

// Buttons and switches: compact for the small and mini control sizes.
enum class ControlSize { mini, small, regular, large, extraLarge };
bool isCompact(ControlSize size);

struct Button {
    double fontSize, horizontalPadding, verticalPadding, cornerRadius;
};
Button button(ControlSize size);
// Opacity of the whole primary button; disabled wins over pressed.
double primaryButtonOpacity(bool isEnabled, bool isPressed);
// The secondary button's tinted fill and border opacities.
double secondaryFillOpacity(bool isEnabled, bool isPressed);
double secondaryBorderOpacity(bool isEnabled);
inline constexpr double kPressAnimationSeconds = 0.12;

struct Switch {
    double trackWidth, trackHeight, knob, travel;
};
Switch toggleSwitch(ControlSize size);
inline constexpr double kSwitchAnimationSeconds = 0.18;

} // namespace DesignMetrics

} // namespace ovrik
