/*
 * Builds the App Switcher over the X11 backends for end-to-end tests. The constructor opens a
 * display connection on the runtime and stacks the window table, server, accessibility, workspace
 * and display adapters under the core services. It hands them to a SwitcherController whose
 * overlay host shows a plain Qt widget. start attaches a keyboard tap that feeds chords to the
 * controller, and stop removes it and polls until no activation still holds the activator. The
 * queries read the newest panel's map state from the X server, and the rows and selection from the
 * controller's view model.
 */
#include "e2e/SwitcherRig.h"
#include "e2e/OwnWindowIds.h"

#include "core/apps/SystemWorkspace.h"
#include "core/switcher/KnownWindows.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/XcbReply.h"

#include "support/EventLoop.h"

#include <set>
#include <stdexcept>
#include <unistd.h>

namespace ovrik::test {

WidgetOverlays::Panel::Panel() {
    // These flags keep the panel frameless, outside the window manager and never focused, so
    // showing it leaves focus on the window the switcher is working with.
    widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::WindowDoesNotAcceptFocus);
    widget.setAttribute(Qt::WA_ShowWithoutActivating);
    widget.resize(320, 120);
}

// Hides at once and runs the continuation in the same call, with no animation, so the controller's
// dismissal finishes synchronously.
void WidgetOverlays::Panel::dismiss(std::function<void()> then) {
    widget.hide();
    if (then)
        then();
}

// The view model is ignored; only a weak reference to the newest panel is kept, so overlayMapped
// can find it without keeping it alive once the controller drops it.
std::shared_ptr<SwitcherOverlayPanel> WidgetOverlays::makePanel(std::shared_ptr<SwitcherViewModel>) {
    auto panel = std::make_shared<Panel>();
    last = panel;
    return panel;
}

// rt is declared before conn in the class, so it is already constructed when the connection is
// opened on it here.
SwitcherRig::SwitcherRig(bool withRegistry) : conn(x11::X11Connection::open(rt)) {
    if (!conn)
        throw std::runtime_error("cannot open the display");
    table = x11::X11WindowTable::create(
        conn, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*conn)));
    server = std::make_shared<x11::X11WindowServer>(table);
    ax = std::make_shared<x11::X11Accessibility>(table);
    workspace = std::make_shared<x11::X11Workspace>(table);
    displays = std::make_shared<x11::X11Displays>(conn);
    elements = std::make_shared<ElementSearch>(ax, rt.clock());
    windows = std::make_shared<WindowServer>(server, elements);
    finder = std::make_shared<SystemWindowFinder>(ax, windows, elements);
    spaces = std::make_shared<SpaceManager>(server, displays, workspace, elements, rt.clock(), getpid());
    activator = WindowActivator::make(rt, server, displays, workspace, elements, spaces);
    if (withRegistry)
        registry = WindowRegistry::make(rt, workspace, ax, finder);
    // Here store and settings already exist, because their member initializers run before this
    // body; a zero HUD delay maps the overlay as soon as a session begins.
    store->edit([](Config& c) {
        c.options.centerMouseCursor = false;
        c.options.hudDisplayDelayMs = 0;
    });
    controller = SwitcherController::create(
        rt, {.workspace = std::make_shared<SystemWorkspace>(workspace, nullptr),
             .runningApplications = workspace,
             .windowFinder = finder,
             .settings = settings,
             .registry = registry ? std::make_shared<RegistryKnownWindows>(registry) : nullptr,
             .activator = activator,
             .spaces = spaces,
             .overlays = overlays,
             .palette = nullptr,
             .stats = nullptr,
             .reportUsage = {}});
    // The baseline is taken after the controller holds its copy; settled treats any later extra
    // owner as an activation running or scheduled. If the count is N here, an activation holding a
    // copy makes it N+1.
    idleUses_ = activator.use_count();
}

SwitcherRig::~SwitcherRig() {
    stop();
}

bool SwitcherRig::start(const ShortcutMap& chords, const SpaceShortcutMap& desktops) {
    auto source = x11::X11KeyEventSource::create(conn, nullptr);
    if (!source)
        return false;
    tap = std::make_unique<SystemShortcutTap>(controller, source);
    // On failure the tap stays set; stop stops and resets it.
    if (!tap->start())
        return false;
    tap->update(chords);
    tap->update(desktops);
    if (registry) {
        // A set, so several chords bound to one bundle track it once.
        std::set<std::string> bundles;
        for (const auto& [chord, binding] : chords)
            bundles.insert(binding.bundleId);
        registry->start();
        registry->setTrackedBundleIds(bundles);
    }
    return true;
}

bool SwitcherRig::stop() {
    // The null check lets a second call from the destructor, or a call after start failed early,
    // go straight to waiting.
    if (tap)
        tap->stop();
    tap.reset();
    // An activation still following its window to another desktop runs on the runtime's clock.
    return waitFor([&] { return settled(); });
}

bool SwitcherRig::overlayMapped() {
    // False when no panel was made or the controller has released the last one.
    auto panel = overlays->last.lock();
    if (!panel)
        return false;
    auto* c = conn->xcb();
    auto reply = x11::xcbReply(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(panel->widget.winId())), nullptr));
    // Asks the X server rather than Qt, so this holds only once the server reports the window
    // viewable.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<uint32_t> SwitcherRig::rows() {
    std::vector<uint32_t> ids;
    // Without a view model (no session) the list is empty.
    if (auto vm = controller->viewModel())
        for (const auto& item : vm->items())
            ids.push_back(item.id);
    return ids;
}

int64_t SwitcherRig::selection() {
    auto vm = controller->viewModel();
    return vm ? vm->selection() : -1;
}

} // namespace ovrik::test
