/*
 * Runs App Switcher sessions. A chord resolves its application and lists that application's
 * windows, either from the registry's copy or from a scan on scanQueue_ whose result returns
 * through the main queue. The windows are ordered by a most-recently-used list that focus reports
 * keep current, and then either one window is committed at once or an overlay panel is shown after
 * a delay. state_ moves from Idle through Resolving, optionally Pending, then Switching, and back
 * to Idle. A token per chord discards late resolve results, and a landing record lets a quick next
 * chord start from the window just committed, even while focus reports still lag behind.
 */
#include "core/switcher/SwitcherController.h"

#include "core/activation/WindowActivator.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/support/Log.h"
#include "core/windows/SystemWindowFinder.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace ovrik {

namespace {
// Formats window ids as "[1, 2, 3]" for the debug logs; an empty list gives "[]".
std::string idList(const std::vector<Window>& windows) {
    std::string out = "[";
    for (size_t i = 0; i < windows.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(windows[i].id);
    }
    return out + "]";
}

// Signed, so it matches the %ld log format and the int64_t selection arithmetic.
long count(const std::vector<Window>& windows) {
    return static_cast<long>(windows.size());
}
} // namespace

// Built in two steps because weak_from_this needs a shared_ptr owner. The observers hold weak
// pointers, so reports that arrive after the controller is gone do nothing. Without a registry, no
// focus or removal reports are followed.
std::shared_ptr<SwitcherController> SwitcherController::create(platform::Runtime& runtime,
                                                               Services services) {
    std::shared_ptr<SwitcherController> self(new SwitcherController(runtime, std::move(services)));
    if (self->services_.registry) {
        self->focusReports_ = self->services_.registry->observeFocus(
            [weak = std::weak_ptr<SwitcherController>(self)](int32_t, uint32_t wid) {
                if (auto controller = weak.lock())
                    controller->focusReported(wid);
            });
        self->removalReports_ = self->services_.registry->observeRemoval(
            [weak = std::weak_ptr<SwitcherController>(self)](int32_t, uint32_t wid) {
                if (auto controller = weak.lock())
                    controller->windowGone(wid);
            });
    }
    return self;
}

SwitcherController::SwitcherController(platform::Runtime& runtime, Services services)
    : runtime_(runtime), services_(std::move(services)), scanQueue_(runtime.makeSerialQueue(scanQueueLabel)) {
}

SwitcherController::~SwitcherController() {
    // Stops any queued presentation, so its work item does not stay scheduled after the controller
    // goes.
    cancelPendingPresentation();
}

// Defers work to the main queue and skips it if the controller has been destroyed by then.
void SwitcherController::onMain(std::function<void(SwitcherController&)> work) {
    runtime_.main().async([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock())
            work(*self);
    });
}

// Reads the settings afresh on each call, so changed options apply from the next use.
Options SwitcherController::options() const {
    return services_.settings->config().options;
}

const SwitcherController::Session* SwitcherController::currentSession() const {
    // Only Pending and Switching carry a session; Resolving and Idle give null.
    if (auto* p = std::get_if<Pending>(&state_))
        return &p->session;
    if (auto* s = std::get_if<Switching>(&state_))
        return &s->session;
    return nullptr;
}

SwitcherController::Session* SwitcherController::currentSession() {
    return const_cast<Session*>(std::as_const(*this).currentSession());
}

SwitcherController::Phase SwitcherController::phase() const {
    if (std::holds_alternative<Resolving>(state_))
        return Phase::resolving;
    if (std::holds_alternative<Pending>(state_))
        return Phase::pending;
    if (std::holds_alternative<Switching>(state_))
        return Phase::switching;
    return Phase::idle;
}

bool SwitcherController::isSessionActive() const {
    return !std::holds_alternative<Idle>(state_);
}

// --- Resolution ---

void SwitcherController::shortcutTriggered(const ShortcutBinding& binding, int64_t keyCode) {
    // Each chord takes a new token and replaces whatever state was there. An earlier chord's
    // resolve or scan that finishes later then sees a different token and is dropped.
    uint64_t token = ++resolveToken_;
    state_ = Resolving{binding, keyCode, false, token};
    // Resolution never runs inside the tap's callback.
    onMain([token](SwitcherController& self) { self.resolveSession(token); });
}

void SwitcherController::resolveSession(uint64_t token) {
    auto* resolving = std::get_if<Resolving>(&state_);
    if (!resolving || resolving->token != token)
        return; // cancelled meanwhile
    ShortcutBinding binding = resolving->binding;

    // This may launch the application; even so, the chord ends here, as Idle.
    auto app = resolveApp(binding);
    if (!app) {
        Log::windows.debug("%{public}s (%{public}s): no running app resolved", binding.displayName,
                           binding.bundleId);
        state_ = Idle{};
        return;
    }
    Log::windows.debug("%{public}s (%{public}s) resolved pid=%d active=%{bool}d", binding.displayName,
                       binding.bundleId, app->processIdentifier, app->isActive);
    bool includeMinimized = options().includeMinimizedWindows;
    int32_t pid = app->processIdentifier;

    if (services_.registry) {
        // Registry fast path: known windows finish the resolve at once and count as confirmed. The
        // background reconcile refreshes the copy for later chords.
        if (auto known = services_.registry->windows(pid, includeMinimized)) {
            auto focused = services_.registry->focusedWindowId(pid);
            Log::windows.debug("%{public}s: registry hit, windows=%ld", binding.displayName, count(*known));
            services_.registry->scheduleReconcile(pid, reconcileBudgetMs);
            finishResolve(token, binding, *app, std::move(*known), focused, true);
            return;
        }
    }

    // Scan path: the window server is read under a hold that lasts for the whole scan, limited by
    // liveScanBudgetMs. Minimized windows are filtered out here unless they are wanted. Whether an
    // empty result counts as confirmed comes from the scan itself.
    scanQueue_->async([weak = weak_from_this(), finder = services_.windowFinder, &main = runtime_.main(), pid,
                       includeMinimized, token, binding, app = *app]() mutable {
        const auto held = finder->windowServer().server().holdReading();
        auto live = finder->liveWindows(pid, liveScanBudgetMs);
        if (!includeMinimized)
            std::erase_if(live.windows, [&](const Window& w) { return w.isMinimized(finder->elements()); });
        auto focused = finder->focusedWindowId(pid);
        main.async([weak, token, binding = std::move(binding), app = std::move(app), live = std::move(live),
                    focused]() mutable {
            if (auto self = weak.lock())
                self->finishResolve(token, binding, app, std::move(live.windows), focused, live.confirmed);
        });
    });
}

std::optional<Application> SwitcherController::resolveApp(const ShortcutBinding& binding) {
    // The first running instance of the bundle is used.
    auto running = services_.workspace->getRunningApplications(binding.bundleId);
    if (!running.empty())
        return running.front();
    // The chord does not wait for a launched application; a later press finds it running.
    if (options().launchApplication)
        services_.workspace->launchApplication(binding.bundleId, binding.displayName);
    return std::nullopt;
}

void SwitcherController::finishResolve(uint64_t token, const ShortcutBinding& binding, const Application& app,
                                       std::vector<Window> windows, std::optional<uint32_t> focusedId,
                                       bool confirmed) {
    auto* resolving = std::get_if<Resolving>(&state_);
    if (!resolving || resolving->token != token) {
        // Cancelled, or a later chord is resolving: this result belongs to neither.
        Log::windows.debug("%{public}s: finishResolve dropped (state changed); windows=%ld",
                           binding.displayName, count(windows));
        return;
    }
    // Copied, because state_ is reassigned below and that would destroy the Resolving value the
    // pointer refers to.
    Resolving r = *resolving;
    const auto& name = r.binding.displayName;
    Log::windows.debug("%{public}s: windows=%ld confirmed=%{bool}d ids=%{public}s", name, count(windows),
                       confirmed, idList(windows));
    auto opts = options();
    // Kept before any landing override, so that a commit records what the focus reports actually
    // said.
    const std::optional<uint32_t> reportedFocusId = focusedId;
    bool isActive = app.isActive;
    if (landing_ && landing_->pid == app.processIdentifier) {
        // A chord pressed right after a switch of ours starts from the window that switch
        // brings forward, even when the focus reports still show the one before it; once they
        // show another window (it, or the user's own choice), a moment after the activation
        // has finished, or once it has had longer than any activation takes, they are right
        // again. No focused window at all is the moment between desktops, not a choice.
        const auto now = runtime_.clock().now();
        // Example: after committing window 7 while reports still showed 4, a chord finds the
        // landing unsettled while reports show 4 or nothing. It becomes settled once a report
        // shows any other window, once the grace after activation has passed, or once
        // landingLimitSeconds have passed.
        const bool settled = (landing_->settledBy && now >= *landing_->settledBy) ||
                             now >= landing_->expiresAt || (focusedId && focusedId != landing_->focusBefore);
        const bool listed = std::any_of(windows.begin(), windows.end(),
                                        [&](const Window& w) { return w.id == landing_->windowId; });
        // An unsettled landing whose window is not listed is kept, but it does not override the
        // focus.
        if (settled) {
            landing_.reset();
        } else if (listed) {
            focusedId = landing_->windowId;
            isActive = true;
        }
    }

    // A lone window is activated straight away with no panel. This test comes before the empty
    // check, so alwaysShowSwitcher affects only the single-window case.
    if (windows.size() == 1 && !opts.alwaysShowSwitcher) {
        state_ = Idle{};
        commit(windows.front(), reportedFocusId);
        return;
    }
    if (windows.empty()) {
        state_ = Idle{};
        // An empty list activates the app only when the listing is confirmed. An unconfirmed empty
        // result from a scan activates nothing.
        if (confirmed) {
            if (app.activate)
                app.activate();
        } else {
            Log::windows.debug("%{public}s: unconfirmed-empty; not activating (avoids spurious reopen)",
                               name);
        }
        return;
    }

    Session session;
    session.reportedFocusId = reportedFocusId;
    // The window treated as focused is promoted first, so after ordering it leads the list.
    if (isActive && focusedId) {
        promoteInMRU(*focusedId);
        session.windows = orderByMRU(std::move(windows));
        bool focusedListed = std::any_of(session.windows.begin(), session.windows.end(),
                                         [&](const Window& w) { return w.id == *focusedId; });
        // The focused window is now first, so the selection lands on the one used before it.
        session.selection = focusedListed ? std::min<int64_t>(count(session.windows), 2) - 1 : 0;
        session.currentId = focusedId;
    } else {
        session.windows = orderByMRU(std::move(windows));
    }
    session.binding = r.binding;
    session.app = app;
    session.triggerKeyCode = r.keyCode;
    session.generation = ++sessionGeneration_;

    // The modifiers were let go while resolving, so the selection is committed without ever
    // showing the panel.
    if (r.releasedEarly) {
        state_ = Idle{};
        commitSelection(session);
        return;
    }
    auto delay = opts.hudDisplayDelayMs;
    Log::hud.debug("finishResolve default: windows=%ld delay=%ld", count(session.windows), delay);
    // A delay under 1 ms presents at once. Otherwise the session waits in Pending until the timer
    // fires, or until a release or cancel comes first.
    if (delay < 1) {
        present(session);
    } else {
        state_ = Pending{std::move(session)};
        schedulePresentation(delay);
    }
}

// --- Ordering ---

void SwitcherController::promoteInMRU(uint32_t id) {
    // Removes any earlier entry, puts the id first, then trims to mruCapacity. Example: [A, B, C]
    // promoted with C becomes [C, A, B].
    std::erase(mru_, id);
    mru_.insert(mru_.begin(), id);
    if (mru_.size() > mruCapacity)
        mru_.resize(mruCapacity);
}

void SwitcherController::focusReported(uint32_t wid) {
    const auto now = runtime_.clock().now();
    // A window that only briefly held focus is put back. Example: mru is [A, B, C] and B is
    // reported, with its former rank 1, giving [B, A, C]. If C is reported within
    // passThroughSeconds while B is still first, B is reinserted at rank 1, giving [A, B, C], and
    // then C is promoted to give [C, A, B]. A window with no former rank is simply dropped from
    // the front.
    if (lastReport_ && lastReport_->windowId != wid &&
        now - lastReport_->at < platform::seconds(passThroughSeconds) && !mru_.empty() &&
        mru_.front() == lastReport_->windowId) {
        // Passed through on the way here: it goes back to where it stood. A window something
        // else put first meanwhile (a switch of ours) keeps its place.
        mru_.erase(mru_.begin());
        if (lastReport_->formerRank)
            mru_.insert(mru_.begin() +
                            static_cast<std::ptrdiff_t>(std::min(*lastReport_->formerRank, mru_.size())),
                        lastReport_->windowId);
    }
    // Repeated reports of the same window keep the first report's time and rank, so repeats do not
    // restart the pass-through window.
    if (!lastReport_ || lastReport_->windowId != wid) {
        std::optional<size_t> formerRank;
        if (auto it = std::find(mru_.begin(), mru_.end(), wid); it != mru_.end())
            formerRank = static_cast<size_t>(it - mru_.begin());
        lastReport_ = FocusReport{wid, now, formerRank};
    }
    promoteInMRU(wid);
    // Our window has landed: from now on the reports say what the user sees.
    if (landing_ && landing_->windowId == wid)
        landing_.reset();
}

// The stable sort keeps the input order among windows of equal rank. Windows absent from mru_ all
// get the maximum rank, so they follow every known window in their incoming order.
std::vector<Window> SwitcherController::orderByMRU(std::vector<Window> windows) const {
    std::map<uint32_t, int64_t> rank;
    for (size_t i = 0; i < mru_.size(); ++i)
        rank.emplace(mru_[i], static_cast<int64_t>(i));
    auto rankOf = [&](const Window& w) {
        auto it = rank.find(w.id);
        return it == rank.end() ? std::numeric_limits<int64_t>::max() : it->second;
    };
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const Window& a, const Window& b) { return rankOf(a) < rankOf(b); });
    return windows;
}

// --- Presentation ---

platform::Duration SwitcherController::presentationDelay(int64_t milliseconds) {
    if (milliseconds < 1)
        return platform::Duration::zero();
    // Far enough to never come, near enough that adding it to any clock reading cannot overflow.
    constexpr int64_t ceiling = platform::Duration::max().count() / 4 / 1'000'000;
    return platform::millis(std::min(milliseconds, ceiling));
}

void SwitcherController::schedulePresentation(int64_t milliseconds) {
    // Presents only if the controller is still Pending when the timer fires. The session is copied
    // because present replaces state_, which owns the original.
    auto item = platform::makeWorkItem([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto* pending = std::get_if<Pending>(&self->state_))
            self->present(Session(pending->session));
    });
    // Kept so that cancelPendingPresentation can stop the item before it fires.
    pendingPresentation_ = item;
    runtime_.main().asyncAfter(presentationDelay(milliseconds), item);
}

void SwitcherController::cancelPendingPresentation() {
    if (pendingPresentation_)
        pendingPresentation_->cancel();
    pendingPresentation_ = nullptr;
}

// Clears any pending timer and tears down the previous panel. It then builds a fresh panel over
// the shared viewModel_, so the model holds this session's content before the panel appears.
void SwitcherController::present(const Session& session) {
    cancelPendingPresentation();
    updateViewModel(session);
    if (panel_)
        panel_->teardown();
    panel_ = services_.overlays->makePanel(viewModel_);
    auto placement = options().hudPlacement;
    Log::hud.debug("present items=%ld placement=%{public}s", count(session.windows), rawValue(placement));
    panel_->present(placement);
    state_ = Switching{session};
    if (services_.reportUsage)
        services_.reportUsage(shownEvent);
}

void SwitcherController::updateViewModel(const Session& session) {
    auto& model = *viewModel_;
    model.setAppName(session.app.localizedName.value_or(session.binding.displayName));
    model.setAppIcon(session.app.icon);
    model.setAppearance(options().appearance);
    model.setCurrentWindowId(session.currentId);
    std::vector<SwitcherItem> items;
    items.reserve(session.windows.size());
    for (const auto& w : session.windows)
        items.push_back({w.id, w.title.value_or("")});
    model.setItems(std::move(items));
    // The selection is clamped to the last row; for example, selection 5 with 3 windows shows row
    // 2. An empty list shows row 0.
    model.setSelection(session.windows.empty() ? 0 : std::min(count(session.windows) - 1, session.selection));
}

// --- Ending a session ---

void SwitcherController::modifiersReleased() {
    // While resolving, the release is only marked; finishResolve then commits without a panel. In
    // Pending or Switching the session is finished now.
    if (auto* resolving = std::get_if<Resolving>(&state_)) {
        resolving->releasedEarly = true;
        return;
    }
    if (currentSession())
        finishSession();
}

void SwitcherController::finishSession() {
    const Session* live = currentSession();
    if (!live)
        return;
    // Copied before state_ is reset to Idle, which would destroy the session the pointer refers
    // to.
    Session session = *live;
    cancelPendingPresentation();
    // What the activation asks of the desktop is read before the overlay goes: its going has the
    // display server expose every window under it, and a question asked meanwhile waits for that
    // and for the repainting it sets off, before the activation is even asked for.
    auto& server = services_.windowFinder->windowServer().server();
    // The hold lives until this function returns, so it also covers the activation request that
    // commitSelection makes.
    const auto held = server.holdReading(server.currentReading());
    // The overlay goes without animation before the activation is asked for.
    if (panel_)
        panel_->teardown();
    panel_ = nullptr;
    state_ = Idle{};
    commitSelection(session);
}

void SwitcherController::commitSelection(const Session& session) {
    // An empty list just activates the application.
    if (session.windows.empty()) {
        if (session.app.activate)
            session.app.activate();
        return;
    }
    const auto& windows = session.windows;
    auto selected =
        std::min<size_t>(windows.size() - 1, static_cast<size_t>(std::max<int64_t>(0, session.selection)));
    // Let go before the listing after a close came in, the user has seen the window go or is about
    // to: what the listing will show is brought forward, the window below in its row, else the
    // last, and nothing when none is left (an emptied list ends the session).
    auto going = [&](size_t i) {
        return std::find(session.going.begin(), session.going.end(), windows[i].id) != session.going.end();
    };
    // Example: rows [A, B, C, D] with B selected. If B and C are going, the scan moves down to D.
    // If instead C and D are going and C is selected, the scan runs past the end, then steps back
    // over D and C and lands on B. If every row is going, nothing is activated.
    if (going(selected)) {
        size_t below = selected;
        while (below < windows.size() && going(below))
            ++below;
        if (below == windows.size()) {
            while (below > 0 && going(below - 1))
                --below;
            if (below == 0) {
                Log::hud.debug("let go while every window listed was leaving: nothing to bring forward");
                return;
            }
            --below;
        }
        Log::hud.debug("wid=%u is leaving: its row goes to wid=%u", windows[selected].id, windows[below].id);
        selected = below;
    }
    commit(windows[selected], session.reportedFocusId);
}

void SwitcherController::commit(const Window& window, std::optional<uint32_t> reportedFocusId) {
    promoteInMRU(window.id);
    // The landing number ties the activation's completion to this commit. A later commit replaces
    // landing_, so an earlier activation finishing late sets no grace on the newer landing.
    const uint64_t number = ++landings_;
    landing_ = Landing{.windowId = window.id,
                       .pid = window.pid,
                       .focusBefore = reportedFocusId,
                       .number = number,
                       .settledBy = std::nullopt,
                       .expiresAt = runtime_.clock().now() + platform::seconds(landingLimitSeconds)};
    std::optional<std::string> bundleId;
    if (auto running = services_.runningApplications->runningApplication(window.pid))
        bundleId = running->bundleId;
    // Usage is recorded even when the window's application cannot be found; the bundle id is then
    // empty.
    if (services_.stats)
        services_.stats->record(bundleId);
    services_.activator->activate(window, options().centerMouseCursor, std::nullopt,
                                  [weak = weak_from_this(), number] {
                                      auto self = weak.lock();
                                      if (self && self->landing_ && self->landing_->number == number)
                                          self->landing_->settledBy = self->runtime_.clock().now() +
                                                                      platform::seconds(landingGraceSeconds);
                                  });
}

void SwitcherController::cancel() {
    cancelPendingPresentation();
    // Only a shown panel fades out. Pending and Resolving simply return to Idle, and a resolve
    // still in flight then finds no Resolving state and is dropped.
    if (std::holds_alternative<Switching>(state_) && panel_) {
        std::weak_ptr<SwitcherOverlayPanel> faded = panel_;
        panel_->dismiss([weak = weak_from_this(), faded] {
            auto self = weak.lock();
            // A newer presentation during the fade keeps its own panel.
            if (self && self->panel_ == faded.lock())
                self->panel_ = nullptr;
        });
    } else {
        panel_ = nullptr;
    }
    state_ = Idle{};
}

// --- Desktops and the search switcher ---

void SwitcherController::spaceShortcutTriggered(int position) {
    std::optional<int32_t> origin;
    if (auto front = services_.runningApplications->frontmostApplication())
        origin = front->pid;
    // The desktop switch runs on the serial scan queue, behind any scan already queued. Completion
    // is reported on the main queue only if the controller still exists.
    scanQueue_->async(
        [weak = weak_from_this(), spaces = services_.spaces, &main = runtime_.main(), position, origin] {
            spaces->switchToPosition(position, origin, true);
            main.async([weak] {
                auto self = weak.lock();
                if (self && self->onSpaceSwitchFinished)
                    self->onSpaceSwitchFinished();
            });
        });
}

bool SwitcherController::isPaletteOpen() const {
    return services_.palette && services_.palette->isOpen();
}

void SwitcherController::paletteToggleTriggered() {
    if (!services_.palette)
        return;
    // The configuration is read at each toggle, so the palette opens with the current settings.
    auto config = services_.settings->config();
    if (services_.palette->isOpen())
        services_.palette->dismiss();
    else
        services_.palette->open(config.palette, config.options.centerMouseCursor);
}

void SwitcherController::prewarmPalette() {
    if (services_.palette)
        services_.palette->prewarm(services_.settings->config().palette);
}

void SwitcherController::prewarmHUD() {
    // Runs once per controller. It lays out a placeholder model with three rows so that the
    // overlay's layout work is done before the first real session.
    if (didPrewarmHUD_)
        return;
    didPrewarmHUD_ = true;
    auto preview = std::make_shared<SwitcherViewModel>();
    preview->setAppName("Ovrik");
    preview->setAppearance(options().appearance);
    preview->setItems({{0, "Window 1"}, {1, "Window 2"}, {2, "Window 3"}});
    services_.overlays->layoutPreview(preview);
}

} // namespace ovrik
