#pragma once

#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/InstalledApplications.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimRuntime.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovrik::sim {

struct SimDisplay {
    std::optional<std::string> identifier;
    std::vector<uint64_t> spaces;
    uint64_t current = 0;
    platform::Rect bounds{0, 0, 1440, 900};     // global display space
    std::optional<platform::Rect> visibleFrame; // screen space; the whole frame when unset
};

// How the desktop answers gesture bursts and raises of windows on other desktops.
struct SimSwitching {
    Duration swipeDelay = platform::millis(120); // from the burst to the first desktop change
    Duration stepInterval{0};                    // between the desktops a burst passes (0: one jump)
    bool swipesStall = false;                    // bursts never move anything
    bool raiseFollowsWindow = true;              // bringing a window forward shows its desktop
    Duration raiseDelay = platform::millis(100);
};

struct SimProcess {
    int32_t pid = 0;
    std::optional<std::string> bundleId;
    std::optional<std::string> name;
    platform::ActivationPolicy policy = platform::ActivationPolicy::Regular;
    std::optional<platform::IconRef> icon;
    std::vector<std::string> windowClasses; // what its windows call themselves
    bool running = true;
    bool manualAccessibility = false;
    float messagingTimeout = 0;
};

// One window, known to the window server and (unless it says otherwise) to accessibility.
struct SimWindow {
    uint32_t number = 0;
    int32_t pid = 0;
    uint64_t space = 0;
    int32_t level = 0;
    uint32_t parent = 0;
    uint64_t attributes = 0x2;
    uint64_t tags = 0;
    std::optional<std::string> serverTitle;   // what the window query reports
    std::optional<std::string> propertyTitle; // the title property
    std::optional<std::string> axTitle;       // "AXTitle"
    platform::Rect bounds{100, 100, 800, 600};
    std::optional<std::string> role = "AXWindow";
    std::optional<std::string> subrole = "AXStandardWindow";
    bool sizeReadable = true;
    bool positionReadable = true;
    bool minimized = false;
    bool hasCloseButton = true;
    bool tokenReachable = true; // a remote-token search can find its element
    // Attribute values that replace the modelled ones (odd applications).
    std::map<std::string, platform::AXValue> overrides;
    uint64_t tokenId = 0; // assigned when added
    // Bumped when the application replaces the window's element: older handles go stale.
    uint8_t generation = 0;
    // A second element that answers with the same window number, listed right after the first
    // (in "AXWindows" and by the next token id), as some applications have.
    bool duplicateElement = false;
};

// The subscriptions of one accessibility observer; the model sees them as long as the observer
// lives.
struct SimObserverState {
    int32_t pid = 0;
    platform::AXNotificationHandler handler;
    std::set<std::pair<platform::AXElement, std::string>> subscriptions;
};

// The one model behind every simulated platform interface, so that a test can script a whole
// situation (displays, desktops, processes, windows, focus) and then see what the system did
// through the journal of calls. Failures and delays are injected per named point.
//
// The model is safe to use from several threads (the lock-stress tests call into it from real
// threads); the scripting helpers and the interfaces all take its one lock. What involves the
// virtual-time runtime (delays, delayed desktop changes, deliveries to the main queue) belongs
// to the test thread.
class SimDesktop : public std::enable_shared_from_this<SimDesktop> {
public:
    explicit SimDesktop(std::shared_ptr<SimRuntime> runtime);

    SimRuntime& runtime() { return *runtime_; }
    const std::shared_ptr<SimRuntime>& runtimePtr() const { return runtime_; }

    // Journal of platform calls, in order, as short texts ("activate pid=12").
    void record(std::string entry);
    std::vector<std::string> journal() const;
    void clearJournal();

    // The next `times` calls at `point` fail (negative: every call until cleared).
    void injectFailure(const std::string& point, int times = 1);
    void clearFailure(const std::string& point);
    // True (and counts down) when a failure is injected at `point`.
    bool shouldFail(const std::string& point);
    // Virtual time a call at `point` takes (charged by sleeping on the caller's queue).
    void setDelay(const std::string& point, Duration d);
    Duration delay(const std::string& point) const;
    // Counts a call at `point` and charges its delay.
    void charge(const std::string& point);
    // Calls made at `point` so far.
    int callCount(const std::string& point) const;

    // --- Scripting the situation ---
    // Adds a display with these desktops, the first one current. Returns its index. The first
    // display added is the main one unless setMainDisplay says otherwise.
    size_t addDisplay(std::optional<std::string> identifier, std::vector<uint64_t> spaces,
                      platform::Rect bounds = {0, 0, 1440, 900});
    void setMainDisplay(size_t display);
    void setCurrentSpace(size_t display, uint64_t space);
    // Desktops added to or removed from a display. The shown desktop stays when it is still
    // there, else the last one is shown, as window managers do.
    void setDisplaySpaces(size_t display, std::vector<uint64_t> spaces);
    uint64_t currentSpace(size_t display) const;
    void setSpaceType(uint64_t space, int type);
    int spaceType(uint64_t space) const;
    std::vector<SimDisplay> displays() const;

    SimProcess& addProcess(int32_t pid, std::optional<std::string> bundleId, std::optional<std::string> name);
    void exitProcess(int32_t pid);
    void setFrontmost(std::optional<int32_t> pid);
    std::optional<int32_t> frontmost() const;

    // Adds a window on top of its desktop's stack; it gets the next token id of its process.
    void addWindow(SimWindow window);
    // A titled standard window on `space`: the server, the property and accessibility all
    // report `title`.
    void addWindow(uint32_t number, int32_t pid, uint64_t space, std::string title);
    void removeWindow(uint32_t number);
    // Changes a window in place (under the lock).
    void updateWindow(uint32_t number, const std::function<void(SimWindow&)>& change);
    std::optional<SimWindow> window(uint32_t number) const;
    std::optional<uint32_t> focusedWindow(int32_t pid) const;
    // Sets the state quietly; the observers hear nothing.
    void setFocusedWindow(int32_t pid, std::optional<uint32_t> number);
    // The user clicks into a window: it comes to the top of its desktop, its application becomes
    // frontmost with it focused, and the observers hear of each change as the system tells them.
    void click(uint32_t number);
    // Whether window queries can report frames.
    void setBoundsAvailable(bool available);
    SimSwitching& switching() { return switching_; }
    // The desktops the next bursts actually move, one entry per burst (then: as asked).
    void scriptSwipes(std::vector<int> moved);
    std::vector<std::vector<platform::GestureEvent>> gestureBursts() const;
    std::optional<platform::Point> pointer() const;
    void setPointer(std::optional<platform::Point> location);
    std::optional<int32_t> spaceFrontProcess(uint64_t space) const;

    // Delivers `name`, about `subject`, on the main queue to every observer subscribed to it on
    // `registeredOn`. Removing or closing a window sends "AXUIElementDestroyed" by itself.
    void notify(const platform::AXElement& registeredOn, const std::string& name,
                const platform::AXElement& subject);
    // Live subscriptions of the observers of a process.
    size_t subscriptionCount(int32_t pid) const;

    // Remote-token attempts made so far.
    uint64_t tokenAttempts() const;
    // Whether accessibility tells where a process's token ids end (as on X11, where they are
    // positions in a list); by default it does not, and ids may lie anywhere.
    void setTokenLimitKnown(bool known);

    // The element of a window, as accessibility names it.
    static platform::AXElement windowElement(int32_t pid, uint32_t number, uint8_t generation = 0);
    static platform::AXElement closeButtonElement(int32_t pid, uint32_t number);
    static platform::AXElement duplicateElement(int32_t pid, uint32_t number);

private:
    friend class SimAccessibility;
    friend class SimWindowServer;
    friend class SimWorkspace;
    friend class SimDisplays;
    friend class SimSpaceNotices;

    // Desktop changes that take effect at a virtual time, seen by every query made then or later.
    struct PendingSwitch {
        MonoTime at;
        size_t display;
        uint64_t space;
    };
    void applyDueLocked() const;
    void notifyLocked(const platform::AXElement& registeredOn, const std::string& name,
                      const platform::AXElement& subject);
    void windowGoneLocked(const SimWindow& w);
    // Focus and front changes made through the platform, told to the observers when they change.
    void focusLocked(const SimWindow& w);
    void bringForwardLocked(int32_t pid);
    void applicationEventLocked(platform::ApplicationEvent event, int32_t pid);
    // Tells the desktop-change subscribers, on the main queue `after` from now.
    void spacesChangedLocked(Duration after = Duration::zero());
    platform::RunningApplication snapshotLocked(const SimProcess& p) const;
    void scheduleSwitchLocked(MonoTime at, size_t display, uint64_t space);
    std::optional<size_t> displayOfSpaceLocked(uint64_t space) const;
    void receiveBurstLocked(const std::vector<platform::GestureEvent>& events);

    SimWindow* findLocked(uint32_t number);
    const SimWindow* findLocked(uint32_t number) const;
    SimProcess* processLocked(int32_t pid);
    bool onCurrentSpaceLocked(const SimWindow& w) const;
    bool shouldFailLocked(const std::string& point);
    void recordLocked(std::string entry) { journal_.push_back(std::move(entry)); }

    std::shared_ptr<SimRuntime> runtime_;
    mutable std::recursive_mutex mutex_; // recursive: queries apply due desktop changes first
    std::vector<std::string> journal_;
    std::map<std::string, int> failures_;
    std::map<std::string, Duration> delays_;
    std::map<std::string, int> calls_;

    // Mutable: a query applies the desktop changes that have come due.
    mutable std::vector<SimDisplay> displays_;
    std::map<uint64_t, int> spaceTypes_;
    std::deque<SimProcess> processes_;
    std::vector<SimWindow> windows_; // stacking order, front first
    std::map<int32_t, uint32_t> focused_;
    std::map<int32_t, uint64_t> nextTokenId_;
    std::optional<int32_t> frontmost_;
    bool boundsAvailable_ = true;
    size_t mainDisplay_ = 0;
    mutable std::vector<PendingSwitch> pending_;
    SimSwitching switching_;
    std::deque<int> scriptedSwipes_;
    std::vector<std::vector<platform::GestureEvent>> bursts_;
    std::optional<platform::Point> pointer_ = platform::Point{720, 450};
    std::map<uint64_t, int32_t> spaceFront_;
    std::vector<std::weak_ptr<SimObserverState>> observers_;
    std::vector<std::weak_ptr<platform::ApplicationEventHandler>> applicationHandlers_;
    std::vector<std::weak_ptr<std::function<void()>>> spaceHandlers_;
    uint64_t tokenAttempts_ = 0;
    bool tokenLimitKnown_ = false;
};

} // namespace ovrik::sim
