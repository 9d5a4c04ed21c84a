#pragma once

#include <optional>
#include <string>

namespace ovrik::platform {

// The desktop's clipboard: what "Copy" and "Paste" exchange between programs. On X11 this is the
// CLIPBOARD selection, never PRIMARY (the text last selected with the mouse). Main thread.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with `text` as plain text.
    virtual void setText(const std::string& text) = 0;
    // The clipboard's plain text; nullopt when it holds none.
    virtual std::optional<std::string> text() const = 0;
};

} // namespace ovrik::platform
