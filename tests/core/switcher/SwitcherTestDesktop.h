/*
 * Test doubles and a fixture that build a SwitcherController on the simulated desktop of
 * SpacesTestDesktop. The overlay host, the window registry and the search palette are replaced by
 * recorders. Overlay panels append numbered lines to one shared events list and park dismissal
 * completions in fades; the registry serves windows and focus from maps the test fills and fires
 * focus and removal signals on demand; the palette logs its calls. The fixture wires these
 * together in its constructor and offers helpers to add windows, press the chord, send session
 * keys, release modifiers, run the clock, and read back which windows came forward.
 */
#pragma once

#include "core/spaces/SpacesTestDesktop.h"

#include "core/apps/SystemWorkspace.h"
#include "core/config/SettingsStore.h"
#include "core/stats/SwitchStats.h"
#include "core/switcher/SwitcherController.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimUserDefaults.h"
#include "support/InMemoryConfigStore.h"
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ovrik::test {

// Overlay windows that write what is done to them into one shared list ("present 1 mouse-screen",
// "teardown 1", "dismiss 1", "announce Untitled, 3 of 7 @90 1"); a dismissal's completion is held
// until the test runs it, as a fade would.
struct RecordingOverlays : SwitcherOverlayHost {
    // Each panel carries its creation number into every event it writes, so a test can tell a
    // replaced panel from the current one.
    struct Panel : SwitcherOverlayPanel {
        RecordingOverlays* host;
        int number;
        std::shared_ptr<SwitcherViewModel> model;
        Panel(RecordingOverlays* h, int n, std::shared_ptr<SwitcherViewModel> m)
            : host(h), number(n), model(m) {}
        void note(const std::string& what) { host->events.push_back(what + " " + std::to_string(number)); }
        void present(HUDPlacement placement) override {
            note("present");
            // The selection is sampled at the moment of presenting; the placement is ignored.
            host->presentedSelections.push_back(model->selection());
            (void)placement;
        }
        void dismiss(std::function<void()> then) override {
            note("dismiss");
            // The completion is not run here; a test calls the entry in fades when it wants the
            // fade to end.
            host->fades.push_back(std::move(then));
        }
        void teardown() override { note("teardown"); }
        // Records the spring and applies the change at once, so the model moves with no animation.
        void animateSelection(const SelectionSpring& spring, const std::function<void()>& change) override {
            host->springs.push_back(spring);
            change();
        }
        void announce(const std::string& text, int priority) override {
            note("announce " + text + " @" + std::to_string(priority));
        }
    };

    std::vector<std::string> events;
    std::vector<int64_t> presentedSelections;
    std::vector<std::function<void()>> fades;
    std::vector<SelectionSpring> springs;
    // panels counts the panels made and numbers them from 1. previews counts layoutPreview calls,
    // and previewItems keeps the item count of the latest one.
    int panels = 0;
    int previews = 0;
    // The value assistiveTechnologyActive reports; it stays off unless a test turns it on.
    bool assistive = false;

    std::shared_ptr<SwitcherOverlayPanel> makePanel(std::shared_ptr<SwitcherViewModel> model) override {
        return std::make_shared<Panel>(this, ++panels, std::move(model));
    }
    void layoutPreview(std::shared_ptr<SwitcherViewModel> model) override {
        ++previews;
        previewItems = model->items().size();
    }
    bool assistiveTechnologyActive() const override { return assistive; }
    size_t previewItems = 0;
};

// The registry's copy, as the test states it.
struct StatedKnownWindows : KnownWindows {
    // known maps a pid to its windows in listed order. A pid missing from it yields no list at all
    // rather than an empty one, and the same holds for focused.
    std::map<int32_t, std::vector<Window>> known;
    std::map<int32_t, uint32_t> focused;
    std::vector<int32_t> reconciles;
    // The bool argument is ignored, so the same list comes back either way.
    std::optional<std::vector<Window>> windows(int32_t pid, bool) const override {
        auto it = known.find(pid);
        return it == known.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<uint32_t> focusedWindowId(int32_t pid) const override {
        auto it = focused.find(pid);
        return it == focused.end() ? std::nullopt : std::optional(it->second);
    }
    // Only the pid is recorded; the delay is dropped.
    void scheduleReconcile(int32_t pid, double) override { reconciles.push_back(pid); }
    Connection observeFocus(std::function<void(int32_t, uint32_t)> handler) override {
        // The wrapper takes the signal's arguments by const reference and passes them to the
        // handler by value.
        return focusMoved.connect([handler](const int32_t& pid, const uint32_t& wid) { handler(pid, wid); });
    }
    Connection observeRemoval(std::function<void(int32_t, uint32_t)> handler) override {
        return removed.connect([handler](const int32_t& pid, const uint32_t& wid) { handler(pid, wid); });
    }
    // The window system reports a window of `pid` focused.
    void reportFocus(int32_t pid, uint32_t wid) {
        // The map is updated before the signal fires, so a handler that asks focusedWindowId sees
        // the new window.
        focused[pid] = wid;
        focusMoved.emit(pid, wid);
    }
    // The window system reports a window of `pid` gone.
    void reportRemoval(int32_t pid, uint32_t wid) {
        // The window leaves the known list before removed fires, so a handler re-reading windows
        // no longer finds it. An unknown pid still fires the signal.
        if (auto it = known.find(pid); it != known.end())
            std::erase_if(it->second, [&](const Window& w) { return w.id == wid; });
        removed.emit(pid, wid);
    }
    Signal<int32_t, uint32_t> focusMoved;
    Signal<int32_t, uint32_t> removed;
};

// A search palette that only tracks whether it is open and logs each call, noting when opening was
// asked to centre the mouse.
struct RecordingPalette : SearchSwitcher {
    bool open_ = false;
    std::vector<std::string> calls;
    bool isOpen() const override { return open_; }
    void open(const CommandPaletteConfig&, bool centerMouse) override {
        open_ = true;
        calls.push_back(centerMouse ? "open centred" : "open");
    }
    void dismiss() override {
        open_ = false;
        calls.push_back("dismiss");
    }
    void prewarm(const CommandPaletteConfig&) override { calls.push_back("prewarm"); }
};

// The switcher over the simulated desktop: the real finder, activator and desktop switcher;
// the editor (pid 100, "com.example.editor") is bound to a chord whose key is T (code 17).
struct SwitcherTestDesktop : SpacesTestDesktop {
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    std::shared_ptr<InMemoryConfigStore> store = std::make_shared<InMemoryConfigStore>();
    // No backups are made here, so no file system serves them.
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(store, nullptr);
    std::shared_ptr<RecordingOverlays> overlays = std::make_shared<RecordingOverlays>();
    std::shared_ptr<StatedKnownWindows> registry = std::make_shared<StatedKnownWindows>();
    std::shared_ptr<RecordingPalette> palette = std::make_shared<RecordingPalette>();
    // Switch statistics are kept in simulated user defaults, over the same installed applications.
    std::shared_ptr<SwitchStats> stats =
        std::make_shared<SwitchStats>(std::make_shared<sim::SimUserDefaults>(), installed);
    // Every event the controller reports for usage, in order.
    std::vector<std::string> usage;
    std::shared_ptr<SwitcherController> controller;

    static constexpr int64_t keyT = 17;
    ShortcutBinding editor{"Editor", "com.example.editor", ParsedShortcut{}};

    // The editor's chord and installed entry are set up, and cursor centring is turned off, all
    // before the controller exists.
    SwitcherTestDesktop() {
        editor.shortcut.modifiers = 0x80000; // option
        installed->add({"com.example.editor",
                        "Editor",
                        "/apps/editor.desktop",
                        {},
                        {"/usr/bin/editor"},
                        "",
                        false,
                        false});
        setOptions([](Options& o) { o.centerMouseCursor = false; });
        controller = SwitcherController::create(
            *rt, {.workspace = std::make_shared<SystemWorkspace>(workspace, installed),
                  .runningApplications = workspace,
                  .windowFinder = finder,
                  .settings = settings,
                  .registry = registry,
                  .activator = activator,
                  .spaces = spaces,
                  .overlays = overlays,
                  .palette = palette,
                  .stats = stats,
                  .reportUsage = [this](const std::string& e) { usage.push_back(e); }});
    }

    // Changes the options in force, as an edit of the configuration file would.
    void setOptions(const std::function<void(Options&)>& change) {
        // The whole config is edited through the in-memory store; only its options part is handed
        // to the change.
        store->edit([&](Config& c) { change(c.options); });
    }
    // Windows 1..n of the editor on the current desktop, titled "W1".."Wn", listed in that order
    // (window 1 in front); `shape`, when given, shapes each before it is added.
    void addWindows(uint32_t n, const std::function<void(sim::SimWindow&)>& shape = {}) {
        // Windows are added from n down to 1, so window 1 is added last, and an n of 0 adds
        // nothing. Each belongs to pid with space 11.
        for (uint32_t i = n; i >= 1; --i) {
            if (!shape) {
                desktop->addWindow(i, pid, 11, "W" + std::to_string(i));
                continue;
            }
            sim::SimWindow w;
            w.number = i;
            w.pid = pid;
            w.space = 11;
            // All three title sources get the same name before shape may change any of them.
            w.serverTitle = w.propertyTitle = w.axTitle = "W" + std::to_string(i);
            shape(w);
            desktop->addWindow(w);
        }
    }
    // Triggers the editor's chord as if key were pressed with it; T by default.
    void press(int64_t key = keyT) { controller->shortcutTriggered(editor, key); }
    void key(int64_t code, std::optional<std::string> character = std::nullopt, uint64_t flags = 0x80000) {
        // The controller must claim every key sent during a session. The flags default to the
        // option modifier.
        EXPECT_TRUE(controller->sessionKeyDown(character, code, flags));
    }
    void release() { controller->modifiersReleased(); }
    // Runs the simulated clock until nothing is pending, giving up after 5 seconds.
    void settle() { rt->advanceUntilIdle(platform::seconds(5)); }
    // Windows brought forward, in order.
    std::vector<uint32_t> activated() const {
        std::vector<uint32_t> out;
        // Reads the number after wid= from each journal entry that starts with front pid=.
        for (auto& e : desktop->journal())
            if (e.starts_with("front pid="))
                out.push_back(std::stoul(e.substr(e.find("wid=") + 4)));
        return out;
    }
    // Ids of the view model's rows, in the model's order.
    std::vector<uint32_t> rows() const {
        std::vector<uint32_t> out;
        for (auto& item : controller->viewModel()->items())
            out.push_back(item.id);
        return out;
    }
    // Matches only a whole journal entry, not part of one.
    bool journalHas(const std::string& entry) const {
        auto j = desktop->journal();
        return std::find(j.begin(), j.end(), entry) != j.end();
    }
};

} // namespace ovrik::test
