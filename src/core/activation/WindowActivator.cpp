/*
 * Brings a chosen window to the front, switching desktops (spaces) when it lives on another one.
 * activate runs on the caller's thread: it counts the activation, takes a server reading when
 * nothing is queued ahead, works out which application was frontmost, and posts run to a serial
 * queue. run fixes a stale process number, finds the window's space, and either switches to it
 * (full-screen targets, or cross-space through directFocus) or raises and focuses the window in
 * place. The queued_ counter is shared between activate and the queue, and elements found along
 * the way are stored in the ElementSearch cache.
 */
#include "core/activation/WindowActivator.h"

#include "core/support/Log.h"

namespace ovrik {

using platform::AXElement;
namespace AXErrorCode = platform::AXErrorCode;

// Hands the object out only as a shared_ptr, which activate's weak_from_this needs. The space
// manager's direct-focus hook holds only a weak reference, so the hook does not keep the activator
// alive; once the activator is gone the hook answers false.
std::shared_ptr<WindowActivator> WindowActivator::make(platform::Runtime& runtime,
                                                       std::shared_ptr<platform::WindowServer> server,
                                                       std::shared_ptr<platform::Displays> displays,
                                                       std::shared_ptr<platform::Workspace> workspace,
                                                       std::shared_ptr<ElementSearch> elements,
                                                       std::shared_ptr<SpaceManager> spaces) {
    // spaces is copied rather than moved because the hook is installed on it below.
    std::shared_ptr<WindowActivator> activator(new WindowActivator(
        runtime, std::move(server), std::move(displays), std::move(workspace), std::move(elements), spaces));
    std::weak_ptr<WindowActivator> weak = activator;
    spaces->setDirectFocus([weak](uint32_t wid, int32_t pid, std::optional<AXElement> element,
                                  uint64_t target, const std::string& display,
                                  std::optional<int32_t> origin) {
        auto self = weak.lock();
        return self && self->directFocus(wid, pid, element, target, display, origin);
    });
    return activator;
}

WindowActivator::WindowActivator(platform::Runtime& runtime, std::shared_ptr<platform::WindowServer> server,
                                 std::shared_ptr<platform::Displays> displays,
                                 std::shared_ptr<platform::Workspace> workspace,
                                 std::shared_ptr<ElementSearch> elements,
                                 std::shared_ptr<SpaceManager> spaces)
    : runtime_(runtime), queue_(runtime.makeSerialQueue(queueLabel)), server_(std::move(server)),
      displays_(std::move(displays)), workspace_(std::move(workspace)), elements_(std::move(elements)),
      spaces_(std::move(spaces)) {}

// Lays out a fixed event record: type and kind bytes, every mask byte set to 0xFF, flags, then the
// window id low byte first. For example, wid 0x01020304 with a four-byte width gives 04 03 02 01
// from kWindowAt.
platform::EventRecord WindowActivator::makeKeyWindowRecord(uint32_t wid, uint8_t kind) {
    namespace layout = platform::keyWindowRecord;
    platform::EventRecord record{};
    record[layout::kTypeAt] = layout::kType;
    record[layout::kKindAt] = kind;
    for (size_t i = layout::kMaskFrom; i <= layout::kMaskTo; ++i)
        record[i] = 0xFF;
    record[layout::kFlagsAt] = layout::kFlags;
    for (size_t i = 0; i < layout::kWindowWidth; ++i)
        record[layout::kWindowAt + i] = static_cast<uint8_t>(wid >> (8 * i));
    return record;
}

void WindowActivator::activate(const Window& window, bool centerMouse,
                               std::optional<int32_t> originFrontPidOverride,
                               std::function<void()> finished) {
    // With no activation before it in the queue, this one's steps answer from the reading the
    // origin comes from (the caller's own, when it holds one): its steps then begin at once,
    // without asking the server again. Behind another activation, which may change the desktop
    // meanwhile, they read it afresh when their turn comes.
    std::shared_ptr<const void> reading;
    // fetch_add returns the count before this call, so 0 means no activation is pending. Only then
    // is a reading taken; otherwise reading stays null and run reads afresh.
    if (queued_.fetch_add(1) == 0)
        reading = server_->currentReading();
    std::optional<int32_t> origin = originFrontPidOverride;
    if (!origin) {
        // The hold lasts only to the end of this block, so the frontmost application is answered
        // from the same reading, before the work is queued.
        const auto held = server_->holdReading(reading);
        if (auto front = workspace_->frontmostApplication())
            origin = front->pid;
    }
    std::weak_ptr<WindowActivator> weak = weak_from_this();
    // The queued work holds only a weak reference: if the activator is destroyed first, the work
    // does nothing. finished is posted to the main loop after run, never called on the queue.
    queue_->async([weak, window, centerMouse, origin, reading, finished = std::move(finished)] {
        auto self = weak.lock();
        if (!self)
            return;
        self->run(window, centerMouse, origin, reading);
        // Decremented only after run, so an activate arriving while this one still runs sees a
        // nonzero count and does not reuse a reading.
        self->queued_.fetch_sub(1);
        if (finished)
            self->runtime_.main().async(finished);
    });
}

void WindowActivator::run(const Window& chosen, bool centerMouse, std::optional<int32_t> origin,
                          std::shared_ptr<const void> reading) {
    // One reading of the server serves every step up to a desktop switch: each step asking for
    // its own made an activation read every window several times before the manager was asked.
    const uint64_t readingsBefore = server_->readingCount();
    auto held = server_->holdReading(std::move(reading));
    Window window = chosen;
    // The application's number can go stale while its window stays (the window manager restarted
    // or was replaced, and the applications were numbered anew): the window itself says whose it
    // is now, so that it is still the window, and not just its application, that comes forward.
    bool renumbered = false;
    // The new pid is adopted only when the query returns exactly one record whose pid differs from
    // the old one and is positive.
    if (!server_->processForPid(window.pid))
        if (auto records = server_->queryWindows({window.id}); records && records->size() == 1 &&
                                                               records->front().pid != window.pid &&
                                                               records->front().pid > 0) {
            Log::activate.debug("wid=%u moved from application %d to %d", window.id, window.pid,
                                records->front().pid);
            window.pid = records->front().pid;
            renumbered = true;
        }
    auto space = spaceId(window.id);
    bool cross = false;
    // A window with no known space counts as same-space. A space whose display is unknown counts
    // as cross.
    if (space) {
        if (auto display = spaces_->displayUUID(*space))
            cross = server_->currentSpace(*display) != *space;
        else
            cross = true;
    }

    // The hold is dropped before switching because the switch changes what the server would
    // report.
    if (cross && server_->spaceType(*space) == platform::kFullscreenSpaceType) {
        // A full-screen window is reached by showing its desktop, nothing more.
        Log::activate.debug("cross-space fullscreen target wid=%u space=%llu; swipe directly", window.id,
                            *space);
        held.reset();
        spaces_->switchToSpaceContaining(window.id, origin, true);
        if (centerMouse)
            centerCursor(window, true);
        return;
    }

    // Uses the window's cached element first and only otherwise searches, within activateBudgetMs.
    auto element = window.axElement(*elements_);
    if (!element)
        element = elements_->resolveElement(window.pid, window.id, true, activateBudgetMs);
    if (element) {
        // Unminimizes only when the attribute reads successfully as a bool that is true.
        auto minimized = elements_->accessibility().copyAttributeValue(*element, "AXMinimized");
        if (minimized.error == AXErrorCode::success && std::get_if<bool>(&minimized.value) &&
            std::get<bool>(minimized.value))
            elements_->accessibility().setAttributeValue(*element, "AXMinimized", false);
    }

    // When the window is cross-space only because its display is unknown, display stays empty and
    // the window falls through to the same-space branch.
    std::optional<std::string> display = (cross && space) ? spaces_->displayUUID(*space) : std::nullopt;
    if (display) {
        Log::activate.debug("cross-space wid=%u targetSpace=%llu display=%{public}s", window.id, *space,
                            *display);
        // What follows waits for the desktop to change, and reads it afresh.
        held.reset();
        spaces_->switchToSpaceContaining(window.id, origin, true);
        // The result is ignored here; the desktop switch has already been asked for.
        directFocus(window.id, window.pid, element, *space, *display, origin);
    } else {
        auto process = server_->processForPid(window.pid);
        Log::activate.debug("same-space wid=%u element=%{bool}d psnOk=%{bool}d", window.id,
                            element.has_value(), process.has_value());
        // Unless the window was renumbered and bringing its pid forward succeeds, the whole
        // application is activated instead.
        if (!process) {
            // Renumbered, the window may not be listed again yet (the window manager was just
            // restarted or replaced): it is still asked for by itself, and only failing that its
            // application.
            if (!renumbered || !server_->setFrontProcess(static_cast<platform::ProcessSerial>(window.pid),
                                                         window.id, frontProcessOptions))
                activateApplication(window.pid);
            else if (element)
                focusWindowElement(*element);
        } else if (element) {
            // cacheFound is false here, so an element found again inside raise is not stored.
            raise(*process, window.id, window.pid, *element, activateBudgetMs, false);
            focusWindowElement(*element);
        } else {
            // With no element, only the front-process call and the key-window records are used.
            server_->setFrontProcess(*process, window.id, frontProcessOptions);
            makeKeyWindow(*process, window.id);
        }
        Log::activate.debug("same-space wid=%u done, readings meanwhile=%ld", window.id,
                            static_cast<long>(server_->readingCount() - readingsBefore));
    }
    // The cursor move is delayed after a desktop switch so that the frame is read once the switch
    // has settled.
    if (centerMouse)
        centerCursor(window, cross);
}

bool WindowActivator::directFocus(uint32_t wid, int32_t pid, std::optional<AXElement> element,
                                  uint64_t targetSpace, const std::string& displayUUID,
                                  std::optional<int32_t> originFrontPid) {
    // Returning false means, per the log line below, that the caller falls back to swiping.
    auto process = server_->processForPid(pid);
    if (!process) {
        activateApplication(pid);
        return false;
    }
    bool wasCached = element.has_value();
    if (!element)
        element = elements_->resolveElement(pid, wid, true, directFocusBudgetMs);
    if (!element) {
        Log::space.debug("directFocus no element resolved (wid=%u pid=%d); caller will swipe", wid, pid);
        return false;
    }
    // Stores the element so that later activations of this window find it without a search.
    elements_->storeElement(*element, wid);

    uint64_t originSpace = server_->currentSpace(displayUUID);
    // The target desktop is already shown, so one raise is enough and no wait is needed.
    if (originSpace == targetSpace) {
        raise(*process, wid, pid, *element, directFocusBudgetMs, true);
        focusWindowElement(*element);
        return true;
    }

    bool committed = false;
    // Up to raiseAttempts rounds, each waiting commitWaitMs for the desktop to change. The element
    // is searched for again only after the first failure.
    for (int attempt = 0; attempt < raiseAttempts; ++attempt) {
        raise(*process, wid, pid, *element, directFocusBudgetMs, true);
        committed = waitForDisplaySpace(targetSpace, displayUUID, commitWaitMs);
        if (committed) {
            focusWindowElement(*element);
            break;
        }
        Log::space.debug(
            "directFocus raised (wid=%u wasCached=%{bool}d attempt=%ld) but Space did not commit "
            "(target=%llu)",
            wid, wasCached, static_cast<long>(attempt), targetSpace);
        if (attempt == 0)
            if (auto fresh = elements_->resolveElement(pid, wid, true, directFocusBudgetMs)) {
                elements_->storeElement(*fresh, wid);
                element = fresh;
            }
    }
    // Runs whether or not the switch committed.
    restoreOriginFront(originFrontPid, pid, originSpace);
    return committed;
}

void WindowActivator::raise(platform::ProcessSerial process, uint32_t wid, int32_t pid, AXElement& element,
                            double budgetMs, bool cacheFound) {
    // Posts both key-window records to the process.
    server_->setFrontProcess(process, wid, frontProcessOptions);
    makeKeyWindow(process, wid);
    auto& ax = elements_->accessibility();
    // Only invalidElement triggers a new search; any other error is accepted as done.
    if (ax.performAction(element, "AXRaise") != AXErrorCode::invalidElement)
        return;
    // The element went stale: find the window's current one once. Without it the stale one is
    // kept, and the calls that follow fail quietly.
    if (auto fresh = elements_->resolveElement(pid, wid, true, budgetMs)) {
        if (cacheFound)
            elements_->storeElement(*fresh, wid);
        ax.performAction(*fresh, "AXRaise");
        // The caller's element is replaced, so its later focusWindowElement call uses the fresh
        // one.
        element = *fresh;
    }
}

// Sends the same window twice, first with kFirstSend and then with kSecondSend.
void WindowActivator::makeKeyWindow(platform::ProcessSerial process, uint32_t wid) {
    server_->postEventRecord(process, makeKeyWindowRecord(wid, platform::keyWindowRecord::kFirstSend));
    server_->postEventRecord(process, makeKeyWindowRecord(wid, platform::keyWindowRecord::kSecondSend));
}

void WindowActivator::focusWindowElement(const AXElement& element) {
    elements_->accessibility().setAttributeValue(element, "AXMain", true);
    elements_->accessibility().setAttributeValue(element, "AXFocused", true);
}

// Polls every pollInterval and checks once more after the deadline, so a change that lands just at
// the deadline still counts.
bool WindowActivator::waitForDisplaySpace(uint64_t target, const std::string& displayUUID, long timeoutMs) {
    auto& clock = runtime_.clock();
    auto deadline = clock.now() + std::chrono::milliseconds(timeoutMs);
    while (clock.now() < deadline) {
        if (server_->currentSpace(displayUUID) == target)
            return true;
        clock.sleep(pollInterval);
    }
    return server_->currentSpace(displayUUID) == target;
}

void WindowActivator::restoreOriginFront(std::optional<int32_t> originFrontPid, int32_t pid,
                                         uint64_t originSpace) {
    // Nothing to restore when no origin is known or the origin is the target's own application.
    if (!originFrontPid || *originFrontPid == pid)
        return;
    // Going back to the previous desktop then finds the previously frontmost application there.
    if (auto origin = server_->processForPid(*originFrontPid))
        server_->setSpaceFrontProcess(originSpace, *origin);
}

// The job copies the shared pointers it needs, so it can still run if the activator is gone, and
// it reads the window frame only when it runs.
void WindowActivator::centerCursor(const Window& window, bool deferForSpaceSwitch) {
    auto job = [displays = displays_, elements = elements_, window] {
        if (auto frame = window.frame(*elements))
            displays->warpPointer(frame->mid());
    };
    if (deferForSpaceSwitch)
        runtime_.main().asyncAfter(platform::seconds(cursorDelayAfterSwitch), job);
    else
        runtime_.main().async(job);
}

// Activates only an application the workspace still reports as running.
void WindowActivator::activateApplication(int32_t pid) {
    if (workspace_->runningApplication(pid))
        workspace_->activate(pid);
}

// When a window is listed on several spaces, only the first one is used.
std::optional<uint64_t> WindowActivator::spaceId(uint32_t wid) {
    auto spaces = server_->spacesForWindow(wid);
    if (!spaces || spaces->empty())
        return std::nullopt;
    return spaces->front();
}

} // namespace ovrik
