#pragma once

#include "core/support/Signal.h"
#include "core/windows/Window.h"
#include "core/windows/WindowRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovrik {

// The live copy of the tracked applications' windows the switcher reads before scanning.
// Main thread.
class KnownWindows {
public:
    virtual ~KnownWindows() = default;
    // Absent when the application's windows are not (yet) known.
    virtual std::optional<std::vector<Window>> windows(int32_t pid, bool includeMinimized) const = 0;
    virtual std::optional<uint32_t> focusedWindowId(int32_t pid) const = 0;
    // Refreshes the copy in the background.
    virtual void scheduleReconcile(int32_t pid, double budgetMs) = 0;
    // Each focus change of a window of a tracked application, as the window system reports it.
    [[nodiscard]] virtual Connection observeFocus(std::function<void(int32_t pid, uint32_t wid)> handler) = 0;
    // Each window of a tracked application the window system reports gone.
    [[nodiscard]] virtual Connection
    observeRemoval(std::function<void(int32_t pid, uint32_t wid)> handler) = 0;
};

// The window registry's live copy.
class RegistryKnownWindows : public KnownWindows {
public:
    explicit RegistryKnownWindows(std::shared_ptr<WindowRegistry> registry)
        : registry_(std::move(registry)) {}
    std::optional<std::vector<Window>> windows(int32_t pid, bool includeMinimized) const override {
        return registry_->windows(pid, includeMinimized);
    }
    std::optional<uint32_t> focusedWindowId(int32_t pid) const override {
        return registry_->focusedWindowId(pid);
    }
    void scheduleReconcile(int32_t pid, double budgetMs) override {
        registry_->scheduleReconcile(pid, budgetMs);
    }
    Connection observeFocus(std::function<void(int32_t pid, uint32_t wid)> handler) override {
        return registry_->observeFocus(std::move(handler));
    }
    Connection observeRemoval(std::function<void(int32_t pid, uint32_t wid)> handler) override {
        return registry_->observeRemoval(std::move(handler));
    }

private:
    std::shared_ptr<WindowRegistry> registry_;
};

} // namespace ovrik
