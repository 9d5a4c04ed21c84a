#pragma once

#include "core/windows/ElementSearch.h"
#include "core/windows/WindowFinder.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/Accessibility.h"

#include <memory>
#include <optional>
#include <vector>

namespace ovrik {

// A listing, and whether the window server confirmed it: false only when the server could not
// be asked and the list comes from accessibility alone, which sees only the current desktop.
struct LiveWindows {
    std::vector<Window> windows;
    bool confirmed = false;
};

// Joins the window server's list (every desktop, no elements) with accessibility (elements, but
// only on the current desktop), finding the remaining elements with the time-boxed search.
// Everything but `getLiveWindows` may be called from any thread.
class SystemWindowFinder : public WindowFinder {
public:
    SystemWindowFinder(std::shared_ptr<platform::Accessibility> accessibility,
                       std::shared_ptr<WindowServer> windowServer, std::shared_ptr<ElementSearch> elements);

    // Prompts for trust instead of listing when the process is not trusted.
    std::vector<Window> getLiveWindows(int32_t pid) override;

    LiveWindows liveWindows(int32_t pid, double resolveBudgetMs);
    // The window number of the application's focused window.
    std::optional<uint32_t> focusedWindowId(int32_t pid);

    ElementSearch& elements() { return *elements_; }
    WindowServer& windowServer() { return *windowServer_; }

    static constexpr double interactiveBudgetMs = 350;

private:
    std::vector<Window> axLiveWindows(int32_t pid);
    std::vector<Window> build(const std::vector<platform::AXElement>& elements, int32_t pid);
    std::optional<Window> make(const platform::AXElement& element, int32_t pid);
    bool isEligibleWindow(const platform::AXElement& element);

    std::shared_ptr<platform::Accessibility> accessibility_;
    std::shared_ptr<WindowServer> windowServer_;
    std::shared_ptr<ElementSearch> elements_;
};

} // namespace ovrik
