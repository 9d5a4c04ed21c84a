#pragma once

#include <string>

namespace ovrik::platform {

// Hands an address to the user's default handler (a web page to the browser). The handler is
// started with an argument list, never through a shell.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no handler could be started.
    virtual bool open(const std::string& url) = 0;
};

} // namespace ovrik::platform
