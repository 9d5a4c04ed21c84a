// The keys of a live switch session: moving the selection, the window actions and the
// re-scan that follows them, and the announcement of the selected row.
#include "core/switcher/SwitcherController.h"

#include "core/support/Log.h"
#include "core/windows/SystemWindowFinder.h"

#include <algorithm>
#include <string>

namespace ovrik {

namespace {
std::string idList(const std::vector<Window>& windows) {
    std::string out;
    for (const auto& w : windows)
        out += (out.empty() ? "[" : ", ") + std::to_string(w.id);
    return out.empty() ? "[]" : out + "]";
}
} // namespace

bool SwitcherController::sessionKeyDown(const std::optional<std::string>& character, int64_t keyCode,
                                        uint64_t flags) {
    if (keyCode == SessionKeys::escape) {
        cancel();
        return true;
    }
    const Session* session = currentSession();
    if (!session)
        return true; // still resolving: the key is swallowed
    auto opts = options();
    SessionKeys::Context context{session->triggerKeyCode, session->binding.shortcut.modifiers,
                                 opts.reverseCycleWithShift, opts.actions};
    switch (SessionKeys::classify(character, keyCode, flags, context)) {
    case SessionKey::forward:
        cycle(false);
        break;
    case SessionKey::backward:
        cycle(true);
        break;
    case SessionKey::commit:
        finishSession();
        break;
    case SessionKey::close: {
        auto finder = services_.windowFinder;
        actOnSelectedWindow(true, [finder](const Window& w) { w.close(finder->elements()); });
        break;
    }
    case SessionKey::minimize: {
        auto finder = services_.windowFinder;
        actOnSelectedWindow(!opts.includeMinimizedWindows,
                            [finder](const Window& w) { w.minimize(finder->elements()); });
        break;
    }
    case SessionKey::quit:
        quit(session->app);
        break;
    case SessionKey::cancel:
    case SessionKey::none:
        break;
    }
    return true;
}

void SwitcherController::cycle(bool reverse) {
    const Session* live = currentSession();
    if (!live || live->windows.empty())
        return;
    Session session = *live;
    auto n = static_cast<int64_t>(session.windows.size());
    session.selection = ((session.selection + (reverse ? -1 : 1)) % n + n) % n;

    if (std::holds_alternative<Pending>(state_)) {
        // The first cycling key during the delay shows the overlay at once, on the moved row.
        cancelPendingPresentation();
        int64_t generation = session.generation;
        state_ = Switching{std::move(session)};
        onMain([generation](SwitcherController& self) {
            auto* switching = std::get_if<Switching>(&self.state_);
            if (switching && switching->session.generation == generation)
                self.present(Session(switching->session));
        });
        return;
    }
    auto model = viewModel_;
    int64_t selection = session.selection;
    auto change = [model, selection] { model->setSelection(selection); };
    if (panel_)
        panel_->animateSelection(selectionSpring, change);
    else
        change();
    state_ = Switching{session};
    announceSelection(session);
}

void SwitcherController::windowGone(uint32_t wid) {
    const Session* live = currentSession();
    if (!live)
        return;
    auto it = std::find_if(live->windows.begin(), live->windows.end(),
                           [&](const Window& w) { return w.id == wid; });
    if (it == live->windows.end())
        return;
    // A window closed while the overlay shows it (the listing after the close key may have come
    // before the client went) leaves its row as the listing would have it leave: the window below
    // moves up, and the one selected stays selected.
    Log::hud.debug("wid=%u is gone: its row goes", wid);
    Session session = *live;
    const auto row = static_cast<int64_t>(it - live->windows.begin());
    session.windows.erase(session.windows.begin() + row);
    std::erase(session.going, wid);
    if (session.windows.empty()) {
        cancel();
        return;
    }
    if (row < session.selection)
        --session.selection;
    session.selection = std::min(static_cast<int64_t>(session.windows.size()) - 1, session.selection);
    if (std::holds_alternative<Switching>(state_)) {
        updateViewModel(session);
        state_ = Switching{std::move(session)};
    } else {
        state_ = Pending{std::move(session)};
    }
}

void SwitcherController::announceSelection(const Session& session) {
    if (!panel_ || !services_.overlays->assistiveTechnologyActive())
        return;
    if (session.selection < 0 || session.selection >= static_cast<int64_t>(session.windows.size()))
        return;
    const auto& window = session.windows[static_cast<size_t>(session.selection)];
    std::string text = window.title.value_or("Untitled") + ", " + std::to_string(session.selection + 1) +
                       " of " + std::to_string(session.windows.size());
    panel_->announce(text, announcementPriority);
}

void SwitcherController::actOnSelectedWindow(bool goes, std::function<void(const Window&)> action) {
    Session* session = currentSession();
    if (!session || session->selection < 0 ||
        session->selection >= static_cast<int64_t>(session->windows.size()))
        return;
    // The window manager carries a close or a minimise out a moment later (a client may ask the
    // user first), and the listing after it must see the outcome: both wait on the scan queue,
    // so the overlay goes on answering keys meanwhile.
    Window target = session->windows[static_cast<size_t>(session->selection)];
    Log::hud.debug("action on wid=%u, leaving the list: %{bool}d", target.id, goes);
    if (goes)
        session->going.push_back(target.id);
    refreshWindows(
        *session, [action, target] { action(target); }, goes ? std::optional(target.id) : std::nullopt);
}

void SwitcherController::quit(const Application& app) {
    if (app.bundleIdentifier)
        services_.workspace->terminateApplications(*app.bundleIdentifier);
    cancel();
}

void SwitcherController::refreshWindows(const Session& session, std::function<void()> before,
                                        std::optional<uint32_t> gone) {
    int32_t pid = session.app.processIdentifier;
    int64_t generation = session.generation;
    bool includeMinimized = options().includeMinimizedWindows;
    std::optional<uint32_t> selectedId;
    if (session.selection >= 0 && session.selection < static_cast<int64_t>(session.windows.size()))
        selectedId = session.windows[static_cast<size_t>(session.selection)].id;

    scanQueue_->async([weak = weak_from_this(), finder = services_.windowFinder, &main = runtime_.main(), pid,
                       generation, includeMinimized, selectedId, gone, before = std::move(before)] {
        if (before)
            before();
        auto windows = finder->liveWindows(pid, liveScanBudgetMs).windows;
        if (!includeMinimized)
            std::erase_if(windows, [&](const Window& w) { return w.isMinimized(finder->elements()); });
        main.async([weak, windows = std::move(windows), generation, selectedId, gone]() mutable {
            if (auto self = weak.lock())
                self->applyRefreshedWindows(std::move(windows), generation, selectedId, gone);
        });
    });
}

void SwitcherController::applyRefreshedWindows(std::vector<Window> windows, int64_t generation,
                                               std::optional<uint32_t> previousSelectedId,
                                               std::optional<uint32_t> gone) {
    const Session* live = currentSession();
    if (!live || live->generation != generation)
        return; // a newer session, or none
    auto ordered = orderByMRU(std::move(windows));
    Log::hud.debug("refreshed: ids=%{public}s", idList(ordered));
    if (ordered.empty()) {
        cancel();
        return;
    }
    Session session = *live;
    // The listing shows whether it went: a window still listed stays (its client asked first).
    if (gone)
        std::erase(session.going, *gone);
    auto n = static_cast<int64_t>(ordered.size());
    auto kept = std::find_if(ordered.begin(), ordered.end(), [&](const Window& w) {
        return previousSelectedId && w.id == *previousSelectedId;
    });
    // After a close the window below moves into the selected row, or the last row is selected.
    session.selection = kept != ordered.end() ? kept - ordered.begin() : std::min(n - 1, session.selection);
    session.windows = std::move(ordered);

    if (std::holds_alternative<Pending>(state_)) {
        present(session);
    } else if (std::holds_alternative<Switching>(state_)) {
        updateViewModel(session);
        state_ = Switching{std::move(session)};
    }
}

} // namespace ovrik
