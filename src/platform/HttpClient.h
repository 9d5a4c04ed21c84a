#pragma once

#include "platform/Runtime.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovrik::platform {

struct HttpRequest {
    std::string url;
    // Sent in this order, in addition to what the client adds itself.
    std::vector<std::pair<std::string, std::string>> headers;
    // How long the exchange may stay without progress before it fails.
    Duration timeout = seconds(60);
};

struct HttpResponse {
    // A transport failure (no connection, timeout, TLS, refused redirect), as a sentence for
    // the user. Absent whenever a server answered over HTTP, whatever the status.
    std::optional<std::string> error;
    // The HTTP status code; 0 when there was no HTTP response.
    int status = 0;
    std::string body;
    // Where the answer came from after redirects.
    std::string finalUrl;
};

// Plain HTTP(S) GET. Answers never come from a local cache. A redirect from https to a less safe
// scheme is refused (reported as an error). While the client lives, the completion runs exactly once, on
// the main queue.
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;
    virtual ~HttpClient() = default;
    virtual void get(const HttpRequest& request, Completion completion) = 0;
};

} // namespace ovrik::platform
