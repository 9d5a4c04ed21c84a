#pragma once

#include "platform/Geometry.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ovrik::platform {

// A handle to one accessibility element of a process (the application itself, one of its
// windows, a button of a window). Handles compare by value: two handles of the same element are
// equal, whoever made them. `ref` is the backend's own name for the element within the process.
struct AXElement {
    int32_t pid = 0;
    uint64_t ref = 0;
    auto operator<=>(const AXElement&) const = default;
};

// The error codes the callers tell apart; every other non-zero code is just a failure. The values
// are those of the accessibility service the program was first written for, so that logs read the
// same on every desktop. X11Accessibility answers with them: cannotComplete when the display
// connection broke, invalidElement for a window that went or is not the application's,
// attributeUnsupported and actionUnsupported for what EWMH cannot do, noValue for a property the
// window does not have; it never answers notTrusted, since trust on X11 is the display opening.
namespace AXErrorCode {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int invalidElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int actionUnsupported = -25206;
inline constexpr int notificationAlreadyRegistered = -25209;
inline constexpr int notTrusted = -25211;
inline constexpr int noValue = -25212;
} // namespace AXErrorCode

// An attribute value: nothing, an element, a list of elements, text, a Boolean, or a packed
// point or size (positions and sizes are in the global display space).
using AXValue =
    std::variant<std::monostate, AXElement, std::vector<AXElement>, std::string, bool, Point, Size>;

struct AXCopyResult {
    int error = AXErrorCode::failure;
    AXValue value;
};

struct AXMultipleCopyResult {
    int error = AXErrorCode::failure;
    // One value per requested name, in the same order; a value that could not be read is empty.
    std::optional<std::vector<AXValue>> values;
};

// The 20-byte record that names an element of a process by a running element id, so elements
// of windows on other desktops can be found without the application's window list: bytes 0-3 the
// pid and 12-19 the element id (both little-endian), bytes 8-11 6F 63 6F 63. Searches count the
// element id up from 0; every window of the process, on any desktop, must be reachable that way.
// On X11 the element id is the window's position in the application's client list (oldest first)
// and the marker is not checked.
using RemoteToken = std::array<uint8_t, 20>;

// Where the fields of a RemoteToken are.
namespace remoteToken {
inline constexpr size_t kPidAt = 0;      // 4 bytes
inline constexpr size_t kMarkerAt = 8;   // 4 bytes, always kMarker
inline constexpr size_t kElementAt = 12; // 8 bytes
inline constexpr uint32_t kMarker = 0x636F636F;
} // namespace remoteToken

// Receives what an observer subscribed to: the element the notification is about (for a
// focus change, the newly focused window) and the notification's name.
using AXNotificationHandler = std::function<void(const AXElement& element, const std::string& notification)>;

// The notifications of one process. Destroying the observer ends all its subscriptions and
// deliveries, including those already on their way to the main queue.
//
// The names the window registry subscribes to, and what each delivers:
// - on the application element: "AXWindowCreated" (a new top-level window; the element is that
//   window), "AXFocusedWindowChanged" (the element is the newly focused window, whose window
//   number must answer), "AXApplicationActivated" (the process became the active one; any
//   element);
// - on a window element: "AXUIElementDestroyed" (the window is gone; the element delivered must
//   equal the element subscribed, since it no longer answers queries), "AXTitleChanged",
//   "AXWindowMiniaturized", "AXWindowDeminiaturized" (the element is that window).
// An element delivered that was never subscribed (a destroyed child of a window) is allowed.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    // Subscribes to a notification of an element; notificationAlreadyRegistered when it was.
    virtual int addNotification(const AXElement& element, const std::string& notification) = 0;
    virtual int removeNotification(const AXElement& element, const std::string& notification) = 0;
};

struct AXObserverResult {
    int error = AXErrorCode::failure;
    std::shared_ptr<AXObserver> observer; // absent on failure
};

// The accessibility interface: trust, elements, attributes and actions of other processes'
// windows. Every call may be made from any thread and blocks until the target answers or its
// messaging timeout passes. Failures are answered with an error code or an absent value.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may read and drive other applications' windows. Cheap; never prompts.
    virtual bool isProcessTrusted() = 0;
    // Asks the system to show its trust prompt; returns at once.
    virtual void promptForAccessibility() = 0;
    // Opens the place where the user grants the trust; returns at once.
    virtual void openTrustSettings() = 0;

    // The element of a running application. Always succeeds; failures show on first use.
    virtual AXElement applicationElement(int32_t pid) = 0;
    virtual AXCopyResult copyAttributeValue(const AXElement& element, const std::string& attribute) = 0;
    virtual AXMultipleCopyResult copyMultipleAttributeValues(const AXElement& element,
                                                             const std::vector<std::string>& attributes) = 0;
    virtual int setAttributeValue(const AXElement& element, const std::string& attribute,
                                  const AXValue& value) = 0;
    virtual int performAction(const AXElement& element, const std::string& action) = 0;
    // The window number of a window element; absent when the element is not a window or is gone.
    virtual std::optional<uint32_t> windowNumber(const AXElement& element) = 0;
    // The element a remote token names, or nothing when there is none for that element id.
    virtual std::optional<AXElement> elementFromRemoteToken(const RemoteToken& token) = 0;
    // The element id from which on no token of the process names anything, where the platform
    // numbers its elements densely from 0 and knows how many there are; absent where ids may lie
    // anywhere, and a search can only run out its time.
    virtual std::optional<uint64_t> remoteTokenLimit(int32_t pid) = 0;
    // How long calls to this element's application wait for an answer.
    virtual int setMessagingTimeout(const AXElement& element, float seconds) = 0;
    // An observer of one process whose handler is called on the main queue.
    virtual AXObserverResult createObserver(int32_t pid, AXNotificationHandler handler) = 0;
};

} // namespace ovrik::platform
