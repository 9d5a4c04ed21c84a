#pragma once

#include "platform/Clipboard.h"

#include <optional>
#include <string>

namespace ovrik::sim {

// A clipboard held in memory; `writes` counts the times it was set.
class SimClipboard : public platform::Clipboard {
public:
    void setText(const std::string& text) override {
        content = text;
        ++writes;
    }
    std::optional<std::string> text() const override { return content; }

    std::optional<std::string> content;
    int writes = 0;
};

} // namespace ovrik::sim
