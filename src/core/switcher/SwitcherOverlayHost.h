#pragma once

#include "core/config/ConfigEnums.h"
#include "core/switcher/SwitcherViewModel.h"

#include <functional>
#include <memory>
#include <string>

namespace ovrik {

// How the selection highlight moves to a new row.
struct SelectionSpring {
    double response = 0.18;
    double dampingFraction = 1.0;
    double blendDuration = 0;
    bool operator==(const SelectionSpring&) const = default;
};

// One presentation of the App Switcher overlay, as the controller drives it.
class SwitcherOverlayPanel {
public:
    virtual ~SwitcherOverlayPanel() = default;
    // Shows the overlay on the screen the placement names and fades it in.
    virtual void present(HUDPlacement placement) = 0;
    // Fades out, then hides; `then` runs only when nothing newer happened during the fade.
    virtual void dismiss(std::function<void()> then) = 0;
    // Hides at once.
    virtual void teardown() = 0;
    // Runs `change` (a write of the model's selection) so that the highlight follows with this spring.
    virtual void animateSelection(const SelectionSpring& spring, const std::function<void()>& change) = 0;
    // Speaks `text` to the user of an assistive technology, from the selected row.
    virtual void announce(const std::string& text, int priority) = 0;
};

// Makes the overlay's windows over the controller's one model. Main thread.
class SwitcherOverlayHost {
public:
    virtual ~SwitcherOverlayHost() = default;
    // The panel for one presentation over `model`: the window of an earlier presentation once
    // that one is over, or a new one. Either way it starts as new, with a new view over `model`
    // and the current size and theme before its first frame.
    virtual std::shared_ptr<SwitcherOverlayPanel> makePanel(std::shared_ptr<SwitcherViewModel> model) = 0;
    // Lays the overlay's view out once off screen over `model`, and drops it.
    virtual void layoutPreview(std::shared_ptr<SwitcherViewModel> model) = 0;
    // A screen reader or other assistive technology is listening.
    virtual bool assistiveTechnologyActive() const = 0;
};

} // namespace ovrik
