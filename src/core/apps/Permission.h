#pragma once

#include <array>
#include <string>

namespace ovrik {

// The grants the program asks the user for.
enum class Permission { accessibility };

namespace PermissionInfo {
inline constexpr std::array<Permission, 1> allCases{Permission::accessibility};

inline std::string title(Permission p) {
    switch (p) {
    case Permission::accessibility:
        return "Window manager";
    }
    return {};
}

inline std::string explanation(Permission p) {
    switch (p) {
    case Permission::accessibility:
        return "Lets Ovrik list, focus and raise windows and switch desktops.";
    }
    return {};
}
} // namespace PermissionInfo

} // namespace ovrik
