#pragma once

#include "platform/UrlOpener.h"

namespace ovrik::qt {

// Opens addresses with the desktop's default handler: xdg-open, with the address as its one
// argument (no shell), detached, and with its output and that of what it starts (a browser, a
// mail program) kept out of ours, where the log goes.
class QtUrlOpener : public platform::UrlOpener {
public:
    bool open(const std::string& url) override;
};

} // namespace ovrik::qt
