#pragma once

#include <cstdint>
#include <optional>

// The core speaks macOS virtual key codes (0x00 is the key where an ANSI keyboard has A, 0x31 the
// space bar) and macOS event-flag bits, as the configuration file stores them: codes name physical
// key positions, independent of the keyboard layout. X11 key codes are physical too (evdev code +
// 8), so the two map one to one by position.
namespace ovrik::x11::keys {

std::optional<uint16_t> macKeyCode(uint8_t xKeycode);
std::optional<uint8_t> xKeycode(uint16_t macKeyCode);

// Modifier flag bits of the core's key events.
inline constexpr uint64_t kFlagCapsLock = 1ull << 16;
inline constexpr uint64_t kFlagShift = 1ull << 17;
inline constexpr uint64_t kFlagControl = 1ull << 18;
inline constexpr uint64_t kFlagOption = 1ull << 19;
inline constexpr uint64_t kFlagCommand = 1ull << 20;

// X modifier masks (Shift, Lock, Control, Mod1 = Alt, Mod4 = Super) to flag bits and back.
uint64_t flagsFromXState(uint16_t state);
uint16_t xStateFromFlags(uint64_t flags);

// The flag a modifier key itself stands for (0 when the key is not a modifier).
uint64_t modifierFlagOfKey(uint16_t macKeyCode);

} // namespace ovrik::x11::keys
