#pragma once

#include "platform/Geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    uint64_t spaceTypeMask = 0; // kOnFullscreenSpaceBit; on X11 from _NET_WM_STATE_FULLSCREEN
    uint64_t attributes = 0;    // kOrderedInAttribute; on X11 every managed client has it
    uint64_t tags = 0;          // kOrderedInTag (when the attribute says nothing); 0 on X11
    uint32_t number = 0;
    uint32_t parent = 0; // 0 for a top-level window
    std::optional<std::string> title;
    std::optional<Rect> bounds;
};

// The window is on a full-screen desktop.
inline constexpr uint64_t kOnFullscreenSpaceBit = 0x20;
// The window is ordered in: shown, or minimised but still managed.
inline constexpr uint64_t kOrderedInAttribute = 0x2;
// The same fact as a tag bit, for servers whose attribute says nothing; X11 never sets it, since
// being listed in _NET_CLIENT_LIST already sets the attribute.
inline constexpr uint64_t kOrderedInTag = uint64_t(1) << 58;

// A process as the window server names it when bringing it forward. On X11 it is the application
// instance id itself.
using ProcessSerial = uint64_t;

// The 256 bytes of an event record posted to a process. X11 delivers none (see keyWindowRecord).
using EventRecord = std::array<uint8_t, 256>;

// The record that makes a window key: where its fields are and what they hold. The window's
// number is little-endian; every byte not named here is zero. These offsets are the layout the
// program's first window server expected; X11 has no such record, its activation request already
// focuses the window, so the X11 backend only checks that the application still has a window.
namespace keyWindowRecord {
inline constexpr size_t kTypeAt = 0x04;
inline constexpr uint8_t kType = 0xF8;
inline constexpr size_t kKindAt = 0x08;
inline constexpr uint8_t kFirstSend = 0x01;
inline constexpr uint8_t kSecondSend = 0x02;
// Bytes kMaskFrom..kMaskTo (inclusive) are all set.
inline constexpr size_t kMaskFrom = 0x20;
inline constexpr size_t kMaskTo = 0x2F;
inline constexpr size_t kFlagsAt = 0x3A;
inline constexpr uint8_t kFlags = 0x10;
inline constexpr size_t kWindowAt = 0x3C;
inline constexpr size_t kWindowWidth = 4;
} // namespace keyWindowRecord

inline constexpr int kFullscreenSpaceType = 4;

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

    // The desktop shown on a display; 0 when the display is unknown.
    virtual uint64_t currentSpace(const std::string& display) = 0;
    // The type of a desktop: kFullscreenSpaceType for a full-screen application's desktop.
    virtual int spaceType(uint64_t space) = 0;
    // The desktops holding a window (its own first); absent on failure.
    virtual std::optional<std::vector<uint64_t>> spacesForWindow(uint32_t number) = 0;

    // The serial of a running process; absent when there is none.
    virtual std::optional<ProcessSerial> processForPid(int32_t pid) = 0;
    // Makes the process frontmost with that window in front. Desktops may follow the window.
    virtual bool setFrontProcess(ProcessSerial process, uint32_t window, uint32_t options) = 0;
    // Delivers an event record to the process. The records posted make a window key (see
    // keyWindowRecord): the first send, then the second.
    virtual bool postEventRecord(ProcessSerial process, const EventRecord& record) = 0;
    // Records the process as the one in front when the desktop is shown next. On X11 the window
    // manager remembers each desktop's focus by itself; the call only checks the application.
    virtual bool setSpaceFrontProcess(uint64_t space, ProcessSerial process) = 0;

    // Holds one reading of the server for what this thread asks until it goes (through the
    // accessibility backend sharing it too): work that asks many questions about one moment then
    // pays for one reading, and its answers agree. Null where each query is cheap on its own.
    // Ends on the thread that made it; not to be kept across a wait for the server to act.
    virtual std::shared_ptr<void> holdReading() { return nullptr; }
    // The server as it is now: the reading this thread holds, or one made now. It is kept, not
    // held: holdReading(reading), on this thread or another, then serves it, so that work begun
    // on one thread and carried on on another asks about one moment. Null where each query is
    // cheap on its own.
    virtual std::shared_ptr<const void> currentReading() { return nullptr; }
    // Holds `reading` (from currentReading of this server) as holdReading() holds its own; a new
    // reading when null.
    virtual std::shared_ptr<void> holdReading(std::shared_ptr<const void> reading) {
        return reading ? nullptr : holdReading();
    }
    // How many times the server has been read whole, for the debug log and the benches; 0 where
    // that is not counted.
    virtual uint64_t readingCount() const { return 0; }
};

} // namespace ovrik::platform
