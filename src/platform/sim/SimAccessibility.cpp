/*
 * A simulated accessibility API over a shared SimDesktop. An element's ref packs a kind, a window
 * generation and a window number, and each call resolves it against the desktop's processes and
 * windows. Most calls follow one order: charge a cost label, take the desktop's recursive mutex,
 * consult failure injection for that label, then answer through copyLocked or change the desktop.
 * The calls that set, act or change a timeout also record a log line. Observers keep their
 * subscriptions in a state object that the desktop holds as well, under the same mutex.
 */
#include "platform/sim/SimAccessibility.h"

#include <algorithm>
#include <cstdio>

namespace ovrik::sim {

using platform::AXCopyResult;
using platform::AXElement;
using platform::AXValue;
namespace AXErrorCode = platform::AXErrorCode;

namespace {
// The kind lives in bits 32 to 39 of the ref, the generation in bits 40 to 47 and the window
// number in the low 32 bits. For example, ref 0x0000020300000007 is a Duplicate of window 7 at
// generation 2.
enum Kind : uint64_t { Application = 0, Window = 1, CloseButton = 2, Duplicate = 3 };
Kind kindOf(const AXElement& e) {
    return static_cast<Kind>((e.ref >> 32) & 0xFF);
}
uint8_t generationOf(const AXElement& e) {
    return static_cast<uint8_t>((e.ref >> 40) & 0xFF);
}
uint32_t numberOf(const AXElement& e) {
    return static_cast<uint32_t>(e.ref & 0xFFFFFFFFu);
}

// Renders a value for the call log; alternatives other than bool and string show as ?.
std::string describe(const AXValue& v) {
    if (auto b = std::get_if<bool>(&v))
        return *b ? "true" : "false";
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    return "?";
}

// Names the element in call-log lines; Window and any unlisted kind print as wid=<number>.
std::string target(const AXElement& e) {
    switch (kindOf(e)) {
    case Application:
        return "pid=" + std::to_string(e.pid);
    case CloseButton:
        return "close-button wid=" + std::to_string(numberOf(e));
    case Duplicate:
        return "duplicate wid=" + std::to_string(numberOf(e));
    default:
        return "wid=" + std::to_string(numberOf(e));
    }
}

AXCopyResult ok(AXValue v) {
    return {AXErrorCode::success, std::move(v)};
}
AXCopyResult noValue() {
    return {AXErrorCode::noValue, {}};
}
} // namespace

void SimAccessibility::promptForAccessibility() {
    desktop_->record("promptForAccessibility");
}

void SimAccessibility::openTrustSettings() {
    desktop_->record("openTrustSettings");
}

// Gives null when no window has the number, when it belongs to another pid, or when its generation
// differs from the element's, as after the number went to a newer window. It also gives null for a
// duplicate element whose window no longer offers one. The caller must hold the desktop mutex.
SimWindow* SimAccessibility::windowOfLocked(const AXElement& element) {
    SimWindow* w = desktop_->findLocked(numberOf(element));
    if (!w || w->pid != element.pid || w->generation != generationOf(element))
        return nullptr;
    if (kindOf(element) == Duplicate && !w->duplicateElement)
        return nullptr;
    return w;
}

// Answers one attribute with the mutex held, with no charge and no failure check, so
// copyMultipleAttributeValues can call it once per attribute. A missing process gives
// cannotComplete, and a stale window element gives invalidElement.
AXCopyResult SimAccessibility::copyLocked(const AXElement& element, const std::string& attribute) {
    if (!desktop_->processLocked(element.pid))
        return {AXErrorCode::cannotComplete, {}};
    if (kindOf(element) == Application) {
        if (attribute == "AXWindows") {
            // AXWindows lists only this pid's windows on the current space, ordered by tokenId.
            // Each is followed by its duplicate element when it has one.
            std::vector<SimWindow*> mine;
            for (auto& w : desktop_->windows_)
                if (w.pid == element.pid && desktop_->onCurrentSpaceLocked(w))
                    mine.push_back(&w);
            std::sort(mine.begin(), mine.end(), [](auto* a, auto* b) { return a->tokenId < b->tokenId; });
            std::vector<AXElement> out;
            for (auto* w : mine) {
                out.push_back(SimDesktop::windowElement(w->pid, w->number, w->generation));
                if (w->duplicateElement)
                    out.push_back(SimDesktop::duplicateElement(w->pid, w->number));
            }
            return ok(std::move(out));
        }
        if (attribute == "AXFocusedWindow") {
            auto it = desktop_->focused_.find(element.pid);
            if (it == desktop_->focused_.end())
                return noValue();
            SimWindow* w = desktop_->findLocked(it->second);
            // A focus entry whose window is gone reads as no value.
            if (!w)
                return noValue();
            return ok(SimDesktop::windowElement(w->pid, w->number, w->generation));
        }
        if (attribute == "AXRole")
            return ok(std::string("AXApplication"));
        if (attribute == "AXTitle") {
            auto p = desktop_->processLocked(element.pid);
            return p->name ? ok(*p->name) : noValue();
        }
        return {AXErrorCode::attributeUnsupported, {}};
    }
    SimWindow* w = windowOfLocked(element);
    if (!w)
        return {AXErrorCode::invalidElement, {}};
    // Close-button elements answer only AXRole; overrides never reach them because this test comes
    // first.
    if (kindOf(element) == CloseButton) {
        if (attribute == "AXRole")
            return ok(std::string("AXButton"));
        return {AXErrorCode::attributeUnsupported, {}};
    }
    // A per-window override wins over every built-in window attribute below.
    if (auto o = w->overrides.find(attribute); o != w->overrides.end())
        return ok(o->second);
    if (attribute == "AXTitle")
        return w->axTitle ? ok(*w->axTitle) : noValue();
    if (attribute == "AXRole")
        return w->role ? ok(*w->role) : noValue();
    if (attribute == "AXSubrole")
        return w->subrole ? ok(*w->subrole) : noValue();
    if (attribute == "AXSize")
        return w->sizeReadable ? ok(platform::Size{w->bounds.width, w->bounds.height}) : noValue();
    if (attribute == "AXPosition")
        return w->positionReadable ? ok(platform::Point{w->bounds.x, w->bounds.y}) : noValue();
    if (attribute == "AXMinimized")
        return ok(w->minimized);
    if (attribute == "AXCloseButton")
        return w->hasCloseButton ? ok(SimDesktop::closeButtonElement(w->pid, w->number)) : noValue();
    // Both attributes report whether this window is its pid's focused one.
    if (attribute == "AXFocused" || attribute == "AXMain") {
        auto it = desktop_->focused_.find(w->pid);
        return ok(it != desktop_->focused_.end() && it->second == w->number);
    }
    return {AXErrorCode::attributeUnsupported, {}};
}

AXCopyResult SimAccessibility::copyAttributeValue(const AXElement& element, const std::string& attribute) {
    // Charged before the failure check, so a call that then fails is still charged.
    desktop_->charge("copy:" + attribute);
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("copy:" + attribute))
        return {AXErrorCode::cannotComplete, {}};
    return copyLocked(element, attribute);
}

platform::AXMultipleCopyResult
SimAccessibility::copyMultipleAttributeValues(const AXElement& element,
                                              const std::vector<std::string>& attributes) {
    // One charge and one failure check cover the whole batch. Failures of single attributes become
    // empty values in their slots, so the result stays aligned with the attribute list.
    desktop_->charge("copyMultiple");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("copyMultiple"))
        return {AXErrorCode::cannotComplete, std::nullopt};
    if (!desktop_->processLocked(element.pid))
        return {AXErrorCode::cannotComplete, std::nullopt};
    if (kindOf(element) != Application && !windowOfLocked(element))
        return {AXErrorCode::invalidElement, std::nullopt};
    std::vector<AXValue> values;
    for (auto& a : attributes) {
        auto r = copyLocked(element, a);
        values.push_back(r.error == AXErrorCode::success ? r.value : AXValue{});
    }
    return {AXErrorCode::success, std::move(values)};
}

int SimAccessibility::setAttributeValue(const AXElement& element, const std::string& attribute,
                                        const AXValue& value) {
    desktop_->charge("set:" + attribute);
    std::lock_guard lock(desktop_->mutex_);
    // Recorded before the failure check, so refused and failed sets still appear in the log, e.g.
    // set AXMinimized=true wid=7.
    desktop_->recordLocked("set " + attribute + "=" + describe(value) + " " + target(element));
    if (desktop_->shouldFailLocked("set:" + attribute))
        return AXErrorCode::cannotComplete;
    SimProcess* p = desktop_->processLocked(element.pid);
    if (!p)
        return AXErrorCode::cannotComplete;
    if (kindOf(element) == Application) {
        // An application accepts only AXManualAccessibility, and only with a bool value.
        if (attribute == "AXManualAccessibility" && std::holds_alternative<bool>(value)) {
            p->manualAccessibility = std::get<bool>(value);
            return AXErrorCode::success;
        }
        return AXErrorCode::attributeUnsupported;
    }
    SimWindow* w = windowOfLocked(element);
    if (!w || kindOf(element) == CloseButton)
        return AXErrorCode::invalidElement;
    auto b = std::get_if<bool>(&value);
    // Every window attribute takes a bool; any other value gives failure.
    if (!b)
        return AXErrorCode::failure;
    if (attribute == "AXMinimized") {
        w->minimized = *b;
        return AXErrorCode::success;
    }
    if (attribute == "AXMain" || attribute == "AXFocused") {
        // Setting focus to false is accepted but changes nothing.
        if (*b)
            desktop_->focusLocked(*w);
        return AXErrorCode::success;
    }
    return AXErrorCode::attributeUnsupported;
}

int SimAccessibility::performAction(const AXElement& element, const std::string& action) {
    desktop_->charge("action:" + action);
    std::lock_guard lock(desktop_->mutex_);
    desktop_->recordLocked("action " + action + " " + target(element));
    if (desktop_->shouldFailLocked("action:" + action))
        return AXErrorCode::cannotComplete;
    if (!desktop_->processLocked(element.pid))
        return AXErrorCode::cannotComplete;
    // Application elements have no window here, so every action on them returns invalidElement.
    SimWindow* w = kindOf(element) == Application ? nullptr : windowOfLocked(element);
    if (!w)
        return AXErrorCode::invalidElement;
    if (kindOf(element) == CloseButton && action == "AXPress") {
        desktop_->windowGoneLocked(*w);
        return AXErrorCode::success;
    }
    if (kindOf(element) != CloseButton && action == "AXRaise") {
        // The window is copied first because erase_if invalidates w, which points into windows_.
        SimWindow raised = *w;
        std::erase_if(desktop_->windows_, [&](const SimWindow& x) { return x.number == raised.number; });
        desktop_->windows_.insert(desktop_->windows_.begin(), std::move(raised));
        return AXErrorCode::success;
    }
    return AXErrorCode::actionUnsupported;
}

std::optional<uint32_t> SimAccessibility::windowNumber(const AXElement& element) {
    desktop_->charge("windowNumber");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("windowNumber"))
        return std::nullopt;
    // Only window and duplicate elements have a number; a duplicate reports its window's number.
    if ((kindOf(element) != Window && kindOf(element) != Duplicate) || !desktop_->processLocked(element.pid))
        return std::nullopt;
    SimWindow* w = windowOfLocked(element);
    return w ? std::optional<uint32_t>(w->number) : std::nullopt;
}

std::optional<AXElement> SimAccessibility::elementFromRemoteToken(const platform::RemoteToken& token) {
    desktop_->charge("elementFromRemoteToken");
    std::lock_guard lock(desktop_->mutex_);
    // Counted before the failure check, so failed lookups count too.
    ++desktop_->tokenAttempts_;
    if (desktop_->shouldFailLocked("elementFromRemoteToken"))
        return std::nullopt;
    // Reads four token bytes as a little-endian 32-bit value.
    auto u32 = [&](size_t at) {
        return uint32_t(token[at]) | uint32_t(token[at + 1]) << 8 | uint32_t(token[at + 2]) << 16 |
               uint32_t(token[at + 3]) << 24;
    };
    namespace layout = platform::remoteToken;
    if (u32(layout::kMarkerAt) != layout::kMarker)
        return std::nullopt;
    auto pid = static_cast<int32_t>(u32(layout::kPidAt));
    // The element id spans two such words, with the low word first.
    uint64_t id = uint64_t(u32(layout::kElementAt)) | uint64_t(u32(layout::kElementAt + 4)) << 32;
    if (!desktop_->processLocked(pid))
        return std::nullopt;
    // Only windows marked tokenReachable can match, and unlike AXWindows no space check applies. A
    // duplicate element answers to the id one past its window's tokenId.
    for (auto& w : desktop_->windows_)
        if (w.pid == pid && w.tokenReachable) {
            if (w.tokenId == id)
                return SimDesktop::windowElement(w.pid, w.number, w.generation);
            if (w.duplicateElement && w.tokenId + 1 == id)
                return SimDesktop::duplicateElement(w.pid, w.number);
        }
    return std::nullopt;
}

std::optional<uint64_t> SimAccessibility::remoteTokenLimit(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    // Neither charged nor failure-injected. Absent when the desktop marks the limit unknown, and 0
    // for a pid with no entry in nextTokenId_.
    if (!desktop_->tokenLimitKnown_)
        return std::nullopt;
    auto next = desktop_->nextTokenId_.find(pid);
    return next == desktop_->nextTokenId_.end() ? 0 : next->second;
}

int SimAccessibility::setMessagingTimeout(const AXElement& element, float seconds) {
    std::lock_guard lock(desktop_->mutex_);
    char text[32];
    // Logged with one decimal, so 3 seconds appears as 3.0. The line is recorded even when the
    // process is missing.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
    desktop_->recordLocked("timeout " + target(element) + " " + text);
    SimProcess* p = desktop_->processLocked(element.pid);
    if (!p)
        return AXErrorCode::cannotComplete;
    p->messagingTimeout = seconds;
    return AXErrorCode::success;
}

namespace {
// Holds a reference to the desktop's mutex; desktop_ keeps the desktop, and with it that mutex,
// alive for as long as the observer lives.
class SimObserver : public platform::AXObserver {
public:
    SimObserver(std::shared_ptr<SimDesktop> desktop, std::shared_ptr<SimObserverState> state,
                std::recursive_mutex& mutex)
        : desktop_(std::move(desktop)), state_(std::move(state)), mutex_(mutex) {}

    int addNotification(const AXElement& element, const std::string& notification) override {
        // Failure injection is checked before the lock is taken. Registering the same element and
        // notification twice returns notificationAlreadyRegistered.
        if (desktop_->shouldFail("addNotification"))
            return AXErrorCode::cannotComplete;
        std::lock_guard lock(mutex_);
        return state_->subscriptions.insert({element, notification}).second
                   ? AXErrorCode::success
                   : AXErrorCode::notificationAlreadyRegistered;
    }
    int removeNotification(const AXElement& element, const std::string& notification) override {
        std::lock_guard lock(mutex_);
        // Removing a pair that was never added, or was already removed, returns failure.
        return state_->subscriptions.erase({element, notification}) ? AXErrorCode::success
                                                                    : AXErrorCode::failure;
    }

private:
    std::shared_ptr<SimDesktop> desktop_;
    std::shared_ptr<SimObserverState> state_;
    std::recursive_mutex& mutex_;
};
} // namespace

platform::AXObserverResult SimAccessibility::createObserver(int32_t pid,
                                                            platform::AXNotificationHandler handler) {
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("createObserver") || !desktop_->processLocked(pid))
        return {AXErrorCode::cannotComplete, nullptr};
    auto state = std::make_shared<SimObserverState>();
    state->pid = pid;
    state->handler = std::move(handler);
    // The desktop keeps a reference to the state as well, so it sees the subscriptions the
    // observer edits; both sides touch them under the desktop's mutex.
    desktop_->observers_.push_back(state);
    return {AXErrorCode::success, std::make_shared<SimObserver>(desktop_, state, desktop_->mutex_)};
}

} // namespace ovrik::sim
