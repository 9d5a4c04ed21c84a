#pragma once

#include "platform/Clipboard.h"

namespace ovrik::qt {

// The toolkit's clipboard in its CLIPBOARD mode. Needs a QGuiApplication.
class QtClipboard : public platform::Clipboard {
public:
    void setText(const std::string& text) override;
    std::optional<std::string> text() const override;
};

} // namespace ovrik::qt
