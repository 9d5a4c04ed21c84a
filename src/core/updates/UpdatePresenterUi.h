#pragma once

#include <string>
#include <vector>

namespace ovrik {

struct UpdateAlert {
    std::string messageText;
    std::string informativeText;
    // In order; none means the single default button.
    std::vector<std::string> buttons;
    bool operator==(const UpdateAlert&) const = default;
};

// What the update presentation needs from the windowing layer.
class UpdatePresenterUi {
public:
    virtual ~UpdatePresenterUi() = default;
    // Brings the program forward, shows the alert modally and returns the position of the button
    // that closed it. With buttons of its own, the alert closes only through one of them: no
    // Escape or close box picks a button by accident.
    virtual int runModalAlert(const UpdateAlert& alert) = 0;
    // Shows the what's-new window (made on first use, reused after closing) in front.
    virtual void showWhatsNewWindow() = 0;
    // Replaces the clipboard's content with plain text.
    virtual void copyToPasteboard(const std::string& text) = 0;
};

} // namespace ovrik
