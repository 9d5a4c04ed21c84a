#pragma once

#include "WindowsTestDesktop.h"
#include "core/support/Log.h"
#include "core/windows/WindowRegistry.h"
#include "platform/sim/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ovrik::test {

// The window registry over the simulated desktop, with its log captured.
class RegistryTest : public ::testing::Test {
protected:
    static constexpr int32_t pid = WindowsTestDesktop::pid;
    static constexpr const char* editor = "com.example.editor";

    WindowsTestDesktop t;
    std::shared_ptr<WindowRegistry> registry = WindowRegistry::make(*t.rt, t.workspace, t.ax, t.finder);
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();

    void SetUp() override { Log::setSink(log); }
    void TearDown() override { Log::setSink(nullptr); }

    // Starts, tracks the editor and lets its first discoveries (and the follow-up) finish.
    void trackEditor() {
        registry->start();
        registry->setTrackedBundleIds({editor});
        t.rt->advanceSeconds(5);
    }
    void settle() { t.rt->advanceSeconds(5); }

    std::optional<std::vector<uint32_t>> ids(int32_t of = pid, bool includeMinimized = false) const {
        auto windows = registry->windows(of, includeMinimized);
        if (!windows)
            return std::nullopt;
        std::vector<uint32_t> out;
        for (auto& w : *windows)
            out.push_back(w.id);
        return out;
    }
    std::optional<std::string> title(uint32_t wid) const {
        for (auto& w : registry->windows(pid, true).value_or(std::vector<Window>{}))
            if (w.id == wid)
                return w.title;
        return std::nullopt;
    }
    // Every discovery asks for the focused window once, and nothing else of ours does.
    int discoveries() const { return t.desktop->callCount("copy:AXFocusedWindow"); }

    // A notification registered on the application element, about a window.
    void notifyApp(const std::string& name, uint32_t wid) {
        t.desktop->notify(t.ax->applicationElement(pid), name, sim::SimDesktop::windowElement(pid, wid));
    }
    // A notification registered on a window's own element.
    void notifyWindow(const std::string& name, uint32_t wid) {
        auto element = sim::SimDesktop::windowElement(pid, wid);
        t.desktop->notify(element, name, element);
    }
    // Takes a window out of the server's listing without any notification.
    void unlist(uint32_t wid) {
        t.desktop->updateWindow(wid, [](sim::SimWindow& w) { w.level = 1; });
    }
    // A window on another desktop whose element no search finds: each discovery spends its
    // whole budget, one millisecond per token attempt.
    void addUnreachableWindow(uint32_t wid) {
        sim::SimWindow w;
        w.number = wid;
        w.pid = pid;
        w.space = 12;
        w.serverTitle = w.propertyTitle = w.axTitle = "Elsewhere";
        w.tokenReachable = false;
        t.desktop->addWindow(w);
    }
};

} // namespace ovrik::test
