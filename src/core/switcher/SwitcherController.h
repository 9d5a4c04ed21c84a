#pragma once

#include "core/apps/Application.h"
#include "core/apps/WorkspaceService.h"
#include "core/config/SettingsStore.h"
#include "core/shortcuts/ShortcutTapDelegate.h"
#include "core/switcher/KnownWindows.h"
#include "core/switcher/SearchSwitcher.h"
#include "core/switcher/SessionKeys.h"
#include "core/switcher/SwitcherOverlayHost.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/windows/Window.h"
#include "platform/Runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ovrik {

class SpaceManager;
class SystemWindowFinder;
class SwitchStats;
class WindowActivator;

namespace platform {
class Workspace;
}

// The App Switcher engine: the keyboard tap's delegate and the owner of at most one switch
// session. A chord resolves its application and windows (the registry's copy, else a
// time-boxed scan off the main thread), orders them most recently used first, and either
// activates one at once or shows the overlay after the configured delay; while the chord's
// modifiers stay held further keys move the selection or act on the selected window, and
// releasing them activates it. Desktop chords and the search switcher's chord come here too.
// Main thread, except the scans and desktop switches on the window-scan queue.
class SwitcherController : public ShortcutTapDelegate,
                           public std::enable_shared_from_this<SwitcherController> {
public:
    struct Services {
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<platform::Workspace> runningApplications; // front process, bundle of a pid
        std::shared_ptr<SystemWindowFinder> windowFinder;
        std::shared_ptr<const SettingsStore> settings; // the configuration in force, read at each use
        std::shared_ptr<KnownWindows> registry;        // none: every chord scans
        std::shared_ptr<WindowActivator> activator;
        std::shared_ptr<SpaceManager> spaces;
        std::shared_ptr<SwitcherOverlayHost> overlays;
        std::shared_ptr<SearchSwitcher> palette;
        std::shared_ptr<SwitchStats> stats; // counted on each switch; none: not counted
        std::function<void(const std::string&)> reportUsage;
    };

    static constexpr const char* scanQueueLabel = "com.fennmoor.ovrik.window-scan";
    static constexpr const char* shownEvent = "Switcher.shown";
    static constexpr double liveScanBudgetMs = 350;
    static constexpr double reconcileBudgetMs = 350;
    static constexpr size_t mruCapacity = 128;
    // How long after its activation has finished a window this controller brought forward still
    // counts as focused when the focus reports have not caught up with it.
    static constexpr double landingGraceSeconds = 0.25;
    // Longer than any activation takes: a window not reported focused by then did not land (or
    // the activation never told that it finished), and the focus reports are believed again.
    static constexpr double landingLimitSeconds = 3;
    // A window focused for less than this before the focus moves to another was passed
    // through, not used: a window manager that goes to another desktop for an activation
    // focuses that desktop's last window for a moment on its way to the one asked for.
    static constexpr double passThroughSeconds = 0.25;
    static constexpr int announcementPriority = 90;
    static constexpr SelectionSpring selectionSpring{};

    static std::shared_ptr<SwitcherController> create(platform::Runtime& runtime, Services services);
    ~SwitcherController() override;
    SwitcherController(const SwitcherController&) = delete;
    SwitcherController& operator=(const SwitcherController&) = delete;

    // ShortcutTapDelegate
    bool isSessionActive() const override;
    void shortcutTriggered(const ShortcutBinding& binding, int64_t keyCode) override;
    void spaceShortcutTriggered(int position) override;
    bool isPaletteOpen() const override;
    void paletteToggleTriggered() override;
    bool sessionKeyDown(const std::optional<std::string>& character, int64_t keyCode,
                        uint64_t flags) override;
    void modifiersReleased() override;

    // Ahead-of-time work done once the tap is first armed.
    void prewarmHUD();
    void prewarmPalette();

    // Called on the main thread after every desktop-chord switch.
    std::function<void()> onSpaceSwitchFinished;

    enum class Phase { idle, resolving, pending, switching };
    Phase phase() const;
    const std::vector<uint32_t>& mru() const { return mru_; }
    int64_t sessionGeneration() const { return sessionGeneration_; }
    const std::shared_ptr<SwitcherViewModel>& viewModel() const { return viewModel_; }
    bool hasPanel() const { return panel_ != nullptr; }

    // Where a presentation delay lands, saturating instead of overflowing.
    static platform::Duration presentationDelay(int64_t milliseconds);

private:
    struct Session {
        ShortcutBinding binding;
        Application app;
        std::vector<Window> windows;
        std::optional<uint32_t> currentId;
        int64_t triggerKeyCode = 0;
        int64_t generation = 0;
        int64_t selection = 0;
        // The application's focused window as reported when the session began.
        std::optional<uint32_t> reportedFocusId;
        // Windows asked to go (closed, or minimised while minimised windows are left out) whose
        // re-scan has not come in yet.
        std::vector<uint32_t> going;
    };
    // The window last brought forward, while the focus reports may still show the one before.
    struct Landing {
        uint32_t windowId = 0;
        int32_t pid = 0;
        std::optional<uint32_t> focusBefore;
        uint64_t number = 0;
        // Set once the activation has finished.
        std::optional<platform::MonoTime> settledBy;
        platform::MonoTime expiresAt;
    };
    struct Idle {};
    struct Resolving {
        ShortcutBinding binding;
        int64_t keyCode = 0;
        bool releasedEarly = false;
        // Identifies this chord press, so a result resolved for an earlier one is never applied.
        uint64_t token = 0;
    };
    struct Pending {
        Session session;
    };
    struct Switching {
        Session session;
    };
    using State = std::variant<Idle, Resolving, Pending, Switching>;

    SwitcherController(platform::Runtime& runtime, Services services);

    Options options() const;
    const Session* currentSession() const;
    Session* currentSession();

    void resolveSession(uint64_t token);
    std::optional<Application> resolveApp(const ShortcutBinding& binding);
    void finishResolve(uint64_t token, const ShortcutBinding& binding, const Application& app,
                       std::vector<Window> windows, std::optional<uint32_t> focusedId, bool confirmed);
    void promoteInMRU(uint32_t id);
    // The window system reports a window focused: the user's own switches count as much as ours.
    void focusReported(uint32_t wid);
    std::vector<Window> orderByMRU(std::vector<Window> windows) const;
    void schedulePresentation(int64_t milliseconds);
    void cancelPendingPresentation();
    void present(const Session& session);
    void updateViewModel(const Session& session);
    void commitSelection(const Session& session);
    void commit(const Window& window, std::optional<uint32_t> reportedFocusId);
    void cancel();
    // Ends a live session by activating its selected window, the overlay hidden at once.
    void finishSession();

    // Session keys.
    void cycle(bool reverse);
    // `goes`: the window leaves the list when the action succeeds.
    void actOnSelectedWindow(bool goes, std::function<void(const Window&)> action);
    void quit(const Application& app);
    // `before`, when given, runs on the scan queue ahead of the listing; `gone` is the window it
    // sends away, whose outcome the listing shows.
    void refreshWindows(const Session& session, std::function<void()> before = {},
                        std::optional<uint32_t> gone = std::nullopt);
    void applyRefreshedWindows(std::vector<Window> windows, int64_t generation,
                               std::optional<uint32_t> previousSelectedId, std::optional<uint32_t> gone);
    // The window system reports a window gone: a live session lists it no more.
    void windowGone(uint32_t wid);
    void announceSelection(const Session& session);

    // Runs `work` on a later main-queue turn, unless the controller is gone by then.
    void onMain(std::function<void(SwitcherController&)> work);

    platform::Runtime& runtime_;
    Services services_;
    platform::QueuePtr scanQueue_;
    std::shared_ptr<SwitcherViewModel> viewModel_ = std::make_shared<SwitcherViewModel>();
    std::shared_ptr<SwitcherOverlayPanel> panel_;
    State state_ = Idle{};
    platform::WorkItemPtr pendingPresentation_;
    std::vector<uint32_t> mru_;
    int64_t sessionGeneration_ = 0;
    uint64_t resolveToken_ = 0;
    std::optional<Landing> landing_;
    uint64_t landings_ = 0;
    // The last window reported focused, when, and where it stood in the order before.
    struct FocusReport {
        uint32_t windowId = 0;
        platform::MonoTime at;
        std::optional<size_t> formerRank;
    };
    std::optional<FocusReport> lastReport_;
    Connection focusReports_;
    Connection removalReports_;
    bool didPrewarmHUD_ = false;
};

} // namespace ovrik
