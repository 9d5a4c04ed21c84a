#pragma once

#include "platform/UrlOpener.h"

namespace ovrik::qt {

// Opens addresses with the desktop's default handler (xdg-open and the like, no shell).
class QtUrlOpener : public platform::UrlOpener {
public:
    bool open(const std::string& url) override;
};

} // namespace ovrik::qt
