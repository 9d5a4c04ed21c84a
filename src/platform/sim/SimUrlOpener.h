#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

namespace ovrik::sim {

// Remembers the addresses it was asked to open; can be told to fail.
class SimUrlOpener : public platform::UrlOpener {
public:
    bool open(const std::string& url) override {
        if (failing)
            return false;
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
    bool failing = false;
};

} // namespace ovrik::sim
