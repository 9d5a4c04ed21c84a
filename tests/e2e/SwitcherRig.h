#pragma once

#include "core/activation/WindowActivator.h"
#include "core/config/SettingsStore.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/spaces/SpaceManager.h"
#include "core/switcher/SwitcherController.h"
#include "core/windows/SystemWindowFinder.h"
#include "core/windows/WindowRegistry.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11WindowTable.h"
#include "platform/x11/X11Workspace.h"
#include "support/InMemoryConfigStore.h"

#include <QWidget>
#include <memory>

namespace ovrik::test {

// A plain overlay window per presentation: on top of every desktop, never focused.
struct WidgetOverlays : SwitcherOverlayHost {
    struct Panel : SwitcherOverlayPanel {
        QWidget widget;
        Panel();
        void present(HUDPlacement) override { widget.show(); }
        void dismiss(std::function<void()> then) override;
        void teardown() override { widget.hide(); }
        void animateSelection(const SelectionSpring&, const std::function<void()>& change) override {
            change();
        }
        void announce(const std::string&, int) override {}
    };
    std::weak_ptr<Panel> last;
    std::shared_ptr<SwitcherOverlayPanel> makePanel(std::shared_ptr<SwitcherViewModel>) override;
    void layoutPreview(std::shared_ptr<SwitcherViewModel>) override {}
    bool assistiveTechnologyActive() const override { return false; }
};

// The App Switcher over the X11 backends and the real keyboard tap, wired as the program wires
// it, with the overlay replaced by a plain window whose mapping the tests can see.
class SwitcherRig {
public:
    // With `registry`, chords are answered from the window registry as in the program; without,
    // every chord scans.
    explicit SwitcherRig(bool registry = false);
    ~SwitcherRig();

    // Starts the tap with these chords; false when it cannot.
    bool start(const ShortcutMap& chords, const SpaceShortcutMap& desktops = {});
    // Stops the tap and waits for an activation still following its window to finish.
    bool stop();

    bool overlayMapped();
    std::vector<uint32_t> rows();
    int64_t selection();
    bool idle() { return !controller->isSessionActive(); }
    // No activation is running or scheduled.
    bool settled() { return idle() && activator.use_count() == idleUses_; }
    int32_t appOf(xcb_window_t w) { return table->facts(*table->clients(), {w}).at(0).app; }

    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn;
    std::shared_ptr<x11::X11WindowTable> table;
    std::shared_ptr<x11::X11WindowServer> server;
    std::shared_ptr<x11::X11Accessibility> ax;
    std::shared_ptr<x11::X11Workspace> workspace;
    std::shared_ptr<x11::X11Displays> displays;
    std::shared_ptr<ElementSearch> elements;
    std::shared_ptr<WindowServer> windows;
    std::shared_ptr<SystemWindowFinder> finder;
    std::shared_ptr<SpaceManager> spaces;
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<WindowRegistry> registry;
    std::shared_ptr<InMemoryConfigStore> store = std::make_shared<InMemoryConfigStore>("/dev/null");
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(store, nullptr);
    std::shared_ptr<WidgetOverlays> overlays = std::make_shared<WidgetOverlays>();
    std::shared_ptr<SwitcherController> controller;
    std::unique_ptr<SystemShortcutTap> tap;

private:
    long idleUses_ = 0;
};

} // namespace ovrik::test
