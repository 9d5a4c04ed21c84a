#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::platform {

// One display and its desktops in the window server's order. A display the server cannot name
// has no identifier.
struct ManagedDisplay {
    std::optional<std::string> identifier;
    std::vector<uint64_t> spaces;
};

// What a window query tells about one window. `bounds` is in the global display space and is
// absent when this window server cannot report frames.
struct WindowRecord {
    int32_t pid = 0;
    int32_t level = 0;
    uint64_t spaceTypeMask = 0; // bit 0x20: the window is on a full-screen desktop
    uint64_t attributes = 0;    // bit 0x2: ordered in
    uint64_t tags = 0;          // bit 58: ordered in (when the attribute says nothing)
    uint32_t number = 0;
    uint32_t parent = 0; // 0 for a top-level window
    std::optional<std::string> title;
    std::optional<Rect> bounds;
};

// The window server: displays, their desktops, and the windows on them, for every process.
// Calls may be made from any thread. A failed query answers with an absent or empty value.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Every display with its desktops; empty when the query fails.
    virtual std::vector<ManagedDisplay> managedDisplaySpaces() = 0;
    // The numbers of the windows on these desktops, of every process; absent on failure.
    virtual std::optional<std::vector<uint32_t>> windowsOnSpaces(const std::vector<uint64_t>& spaces) = 0;
    // The records of these windows in the server's order (front to back); absent on failure.
    virtual std::optional<std::vector<WindowRecord>> queryWindows(const std::vector<uint32_t>& numbers) = 0;
    // The window's title property, when it has one.
    virtual std::optional<std::string> windowTitleProperty(uint32_t number) = 0;
};

} // namespace ovrik::platform
