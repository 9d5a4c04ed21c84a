/*
 * Answers the accessibility calls on X11 by reading the window table's client snapshot and fresh
 * per-window facts, and carries out writes and actions as EWMH requests to the window manager. An
 * element's ref is 0 for the application; otherwise its low 32 bits are a window id and bit 32
 * marks that window's close button. Most entry points first refuse a broken connection, then check
 * that the window still exists and belongs to the pid. Trust is cached and cleared by the event
 * handler. Remote tokens index a short-lived per-pid window list.
 */
#include "platform/x11/X11Accessibility.h"

#include "platform/x11/X11Ewmh.h"
#include "platform/x11/X11Monitors.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace ovrik::x11 {

using platform::AXCopyResult;
using platform::AXElement;
namespace err = platform::AXErrorCode;

namespace {
// ok carries a value with success; fail carries only the error code with an empty value.
AXCopyResult ok(platform::AXValue v) {
    return {err::success, std::move(v)};
}
AXCopyResult fail(int code) {
    return {code, {}};
}

// An accessibility action returns once the application has acted on it, so a listing made right
// after already sees the outcome. A request to the window manager returns at once: wait a moment
// for its outcome instead, no longer than a client that asks first (to save, say) may take.
constexpr auto kSettleTimeout = std::chrono::milliseconds(300);

// Polls done every 5 ms until it holds or kSettleTimeout passes, so the caller blocks for at most
// about 300 ms plus one poll; done runs at least once.
void settle(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace

// The handler captures this, so the destructor removes it; the root's PropertyNotify events let
// onEvent see _NET_SUPPORTING_WM_CHECK change.
X11Accessibility::X11Accessibility(std::shared_ptr<X11WindowTable> table)
    : table_(std::move(table)), conn_(table_->connection()), hub_(X11ObserverHub::create(table_)) {
    handlerId_ = conn_->addEventHandler([this](const xcb_generic_event_t& ev) { onEvent(ev); });
    conn_->selectInput(conn_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
}

X11Accessibility::~X11Accessibility() {
    conn_->removeEventHandler(handlerId_);
}

void X11Accessibility::onEvent(const xcb_generic_event_t& ev) {
    // The high bit marks events sent by another client; masking it treats those like server
    // events.
    const uint8_t type = ev.response_type & 0x7f;
    // Taken for both event kinds so a reset cannot interleave with isProcessTrusted filling
    // trusted_ and checkWindow_.
    std::lock_guard lock(trustMutex_);
    if (type == XCB_PROPERTY_NOTIFY) {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
        if (p.window == conn_->root() && p.atom == conn_->ewmh()->_NET_SUPPORTING_WM_CHECK)
            trusted_.reset();
    } else if (type == XCB_DESTROY_NOTIFY) {
        auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(ev);
        // DestroyNotify for the check window arrives only because isProcessTrusted selected
        // StructureNotify on it.
        if (d.window == checkWindow_ && checkWindow_ != XCB_WINDOW_NONE)
            trusted_.reset();
    }
}

// A broken connection answers false without caching. Otherwise the cached answer holds until
// onEvent clears it, and a cache miss costs round trips to read the check window and the manager's
// name.
bool X11Accessibility::isProcessTrusted() {
    if (conn_->isBroken())
        return false;
    std::lock_guard lock(trustMutex_);
    if (trusted_)
        return *trusted_;
    checkWindow_ = ewmh::supportingWmCheck(*conn_).value_or(XCB_WINDOW_NONE);
    // Listen before looking, so a manager that goes meanwhile is still heard of.
    if (checkWindow_ != XCB_WINDOW_NONE) {
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_->xcb(), checkWindow_, XCB_CW_EVENT_MASK, &mask);
    }
    // Trust needs the manager to report a name, not just a check window.
    trusted_ = ewmh::windowManagerName(*conn_).has_value();
    return *trusted_;
}

bool X11Accessibility::ownsWindow(int32_t pid, uint32_t window) {
    // Reads fresh facts for just this window against the current snapshot; a gone window and
    // another application's window both give false.
    const auto facts = table_->facts(*table_->clients(), {window});
    return facts.front().exists && facts.front().app == pid;
}

void X11Accessibility::requestActivate(xcb_window_t window) {
    if (const auto held = table_->heldClients())
        ewmh::requestActivateOnItsDesktop(*conn_, window, held->active.value_or(XCB_WINDOW_NONE));
    else
        ewmh::requestActivateOnItsDesktop(*conn_, window);
}

std::vector<uint32_t> X11Accessibility::windowsOfPid(int32_t pid) {
    // A list younger than 200 ms is reused, so tokens resolved in quick succession share one
    // listing. The lock is dropped while listing, so two callers may both rebuild and the last
    // write wins.
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = byPid_.find(pid);
        if (it != byPid_.end() && now - it->second.at < std::chrono::milliseconds(200))
            return it->second.windows;
    }
    std::vector<uint32_t> mine;
    // Mapping order: oldest first, stable across calls.
    for (const auto& f : table_->clients()->mappingOrder)
        if (f->app == pid)
            mine.push_back(f->window);
    std::lock_guard lock(cacheMutex_);
    byPid_[pid] = {now, mine};
    return mine;
}

AXCopyResult X11Accessibility::copyAttributeValue(const AXElement& el, const std::string& attr) {
    if (conn_->isBroken())
        return fail(err::cannotComplete);
    if (el.ref == 0) { // the application
        if (attr == "AXRole")
            return ok(std::string("AXApplication"));
        const auto clients = table_->clients();
        if (attr == "AXWindows") {
            // A window with no _NET_WM_DESKTOP counts as on the current desktop, and a sticky one
            // (kAllDesktops) on every desktop; frontToBack order puts the frontmost first.
            const uint32_t current = clients->currentDesktop;
            std::vector<AXElement> out;
            for (const auto& f : clients->frontToBack) {
                if (f->app != el.pid)
                    continue;
                uint32_t d = f->desktop.value_or(current);
                if (d == current || d == ewmh::kAllDesktops)
                    out.push_back({el.pid, f->window});
            }
            return ok(out);
        }
        if (attr == "AXFocusedWindow" || attr == "AXMainWindow" || attr == "AXFrontmost") {
            // The active window is this application's only if it still exists and has this pid;
            // AXFrontmost reports that as a bool, and the window attributes return the element or
            // noValue.
            const auto active = clients->active;
            bool mine = false;
            if (active) {
                const auto facts = table_->facts(*clients, {*active});
                mine = facts.front().exists && facts.front().app == el.pid;
            }
            if (attr == "AXFrontmost")
                return ok(mine);
            if (mine)
                return ok(AXElement{el.pid, *active});
            return fail(err::noValue);
        }
        return fail(err::attributeUnsupported);
    }
    // Ownership is checked on the window part, so a close button is valid only while its window
    // exists and has this pid.
    uint32_t window = static_cast<uint32_t>(el.ref & 0xFFFFFFFFu);
    bool closeButton = (el.ref & kCloseButtonBit) != 0;
    const auto clients = table_->clients();
    const WindowFacts f = table_->facts(*clients, {window}).front();
    if (!f.exists || f.app != el.pid)
        return fail(err::invalidElement);
    if (closeButton) {
        if (attr == "AXRole")
            return ok(std::string("AXButton"));
        if (attr == "AXSubrole")
            return ok(std::string("AXCloseButton"));
        return fail(err::attributeUnsupported);
    }
    if (attr == "AXRole")
        return ok(std::string("AXWindow"));
    // Dialog wins over normal; a typed window that is neither is reported as floating.
    if (attr == "AXSubrole")
        return ok(std::string(f.dialog ? "AXDialog"
                                       : (f.normalOrDialog ? "AXStandardWindow" : "AXFloatingWindow")));
    if (attr == "AXTitle")
        return ok(f.title.value_or(std::string()));
    if (attr == "AXMinimized")
        return ok(f.hidden);
    if (attr == "AXFullScreen")
        return ok(f.fullscreen);
    if (attr == "AXPosition") {
        // The position goes through globalFrame, while AXSize reads f.frame as it is.
        const auto frame = clients->globalFrame(f);
        if (!frame)
            return fail(err::noValue);
        return ok(platform::Point{frame->x, frame->y});
    }
    if (attr == "AXSize") {
        if (!f.frame)
            return fail(err::noValue);
        return ok(platform::Size{f.frame->width, f.frame->height});
    }
    // Offered for every owned window, whatever the manager draws.
    if (attr == "AXCloseButton")
        return ok(AXElement{el.pid, window | kCloseButtonBit});
    if (attr == "AXMain" || attr == "AXFocused")
        return ok(clients->active == window);
    return fail(err::attributeUnsupported);
}

platform::AXMultipleCopyResult
X11Accessibility::copyMultipleAttributeValues(const AXElement& el, const std::vector<std::string>& attrs) {
    platform::AXMultipleCopyResult out;
    std::vector<platform::AXValue> values;
    for (const auto& a : attrs) {
        auto r = copyAttributeValue(el, a);
        if (r.error == err::invalidElement || r.error == err::cannotComplete)
            return {r.error, std::nullopt};
        values.push_back(r.error == err::success ? r.value : platform::AXValue{});
    }
    return {err::success, values};
}

int X11Accessibility::setAttributeValue(const AXElement& el, const std::string& attr,
                                        const platform::AXValue& value) {
    if (conn_->isBroken())
        return err::cannotComplete;
    // flag is null unless value holds a bool; a non-bool for a bool attribute falls through to
    // attributeUnsupported.
    const bool* flag = std::get_if<bool>(&value);
    if (el.ref == 0) {
        // Raising the application activates its frontmost window, or gives cannotComplete when it
        // has none; setting false is unsupported.
        if (attr == "AXFrontmost" && flag && *flag) {
            // Its front window.
            for (const auto& f : table_->clients()->frontToBack)
                if (f->app == el.pid) {
                    ewmh::requestActivateOnItsDesktop(*conn_, f->window);
                    return err::success;
                }
            return err::cannotComplete;
        }
        return err::attributeUnsupported;
    }
    if (el.ref & kCloseButtonBit)
        return err::attributeUnsupported;
    // The cast keeps the low 32 bits, dropping the close-button bit checked above.
    uint32_t window = static_cast<uint32_t>(el.ref);
    if (!ownsWindow(el.pid, window))
        return err::invalidElement;
    if ((attr == "AXMain" || attr == "AXFocused") && flag) {
        // Activation is what makes a window main and focused here: once per window and hold.
        if (*flag && table_->firstActivationInHold(window))
            requestActivate(window);
        return err::success;
    }
    // Minimizing waits up to kSettleTimeout for the window to vanish or carry
    // _NET_WM_STATE_HIDDEN; restoring does not wait.
    if (attr == "AXMinimized" && flag) {
        if (*flag) {
            ewmh::requestMinimize(*conn_, window);
            settle([&] {
                return !ewmh::windowExists(*conn_, window) ||
                       ewmh::hasState(*conn_, window, conn_->ewmh()->_NET_WM_STATE_HIDDEN);
            });
        } else if (table_->firstActivationInHold(window)) {
            requestActivate(window); // the manager maps it back on activation
        }
        return err::success;
    }
    if (attr == "AXPosition" || attr == "AXSize") {
        // Only the attribute being set is replaced; the rest keeps the manager's current frame.
        // Points are shifted by globalOrigin and truncated: origin (-1920,0) with point (100.7,50)
        // gives root (-1819,50).
        auto frame = ewmh::frameGeometry(*conn_, window); // root coordinates
        if (!frame)
            return err::invalidElement;
        auto origin = globalOrigin(*conn_);
        if (auto p = std::get_if<platform::Point>(&value); p && attr == "AXPosition") {
            frame->x = static_cast<int>(p->x + origin.x);
            frame->y = static_cast<int>(p->y + origin.y);
        } else if (auto s = std::get_if<platform::Size>(&value); s && attr == "AXSize") {
            frame->width = static_cast<int>(s->width);
            frame->height = static_cast<int>(s->height);
        } else {
            // A value of the wrong type for the attribute is a failure, not unsupported.
            return err::failure;
        }
        // Returns without waiting for the manager to apply it.
        ewmh::requestMoveResize(*conn_, window, *frame);
        return err::success;
    }
    return err::attributeUnsupported;
}

int X11Accessibility::performAction(const AXElement& el, const std::string& action) {
    if (conn_->isBroken())
        return err::cannotComplete;
    if (el.ref == 0)
        return err::actionUnsupported;
    // The low 32 bits are checked for ownership before the close-button bit is tested, so a close
    // button is checked against its window.
    uint32_t window = static_cast<uint32_t>(el.ref);
    if (!ownsWindow(el.pid, window))
        return err::invalidElement;
    if (el.ref & kCloseButtonBit) {
        if (action != "AXPress")
            return err::actionUnsupported;
        // Waits until the window leaves the manager's client list or the timeout passes; a client
        // that asks first may still be listed when success is returned.
        ewmh::requestClose(*conn_, window);
        settle([&] {
            auto clients = ewmh::clientList(*conn_);
            return std::find(clients.begin(), clients.end(), window) == clients.end();
        });
        return err::success;
    }
    if (action == "AXRaise") {
        // Returns at once, without settling.
        ewmh::raise(*conn_, window);
        return err::success;
    }
    return err::actionUnsupported;
}

std::optional<uint32_t> X11Accessibility::windowNumber(const AXElement& el) {
    // Only owned window elements have a number; the application and close buttons have none.
    if (el.ref == 0 || (el.ref & kCloseButtonBit) || conn_->isBroken())
        return std::nullopt;
    uint32_t window = static_cast<uint32_t>(el.ref);
    if (!ownsWindow(el.pid, window))
        return std::nullopt;
    return window;
}

std::optional<AXElement> X11Accessibility::elementFromRemoteToken(const platform::RemoteToken& t) {
    if (conn_->isBroken())
        return std::nullopt;
    namespace layout = platform::remoteToken;
    // Both fields are little-endian: the pid is four bytes from kPidAt, the element id eight from
    // kElementAt; pid bytes 0x39 0x30 0 0 give 12345.
    uint32_t pidBits = 0;
    for (size_t i = 0; i < 4; ++i)
        pidBits |= uint32_t(t[layout::kPidAt + i]) << (8 * i);
    const auto pid = static_cast<int32_t>(pidBits);
    uint64_t id = 0;
    for (size_t i = 0; i < 8; ++i)
        id |= uint64_t(t[layout::kElementAt + i]) << (8 * i);
    // The id indexes the pid's windows in mapping order on every desktop, so closing an older
    // window shifts the ids of later ones.
    auto mine = windowsOfPid(pid);
    if (id >= mine.size())
        return std::nullopt;
    return AXElement{pid, mine[id]};
}

std::optional<uint64_t> X11Accessibility::remoteTokenLimit(int32_t pid) {
    // A broken connection reports a limit of zero rather than no value.
    if (conn_->isBroken())
        return 0;
    return windowsOfPid(pid).size();
}

} // namespace ovrik::x11
