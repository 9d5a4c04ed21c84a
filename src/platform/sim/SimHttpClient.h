#pragma once

#include "platform/HttpClient.h"
#include "platform/Runtime.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ovrik::sim {

// An HTTP client whose answers the test gives. Requests wait until the test answers them, or
// are answered by the installed responder after the configured latency; either way the
// completion runs on the main queue of the runtime.
class SimHttpClient : public platform::HttpClient {
public:
    using Responder = std::function<platform::HttpResponse(const platform::HttpRequest&)>;

    explicit SimHttpClient(platform::Runtime& runtime) : runtime_(runtime) {}

    void get(const platform::HttpRequest& request, Completion completion) override;

    // Every request made so far, oldest first.
    const std::vector<platform::HttpRequest>& requests() const { return requests_; }
    size_t pendingCount() const { return pending_.size(); }
    // Answers the oldest waiting request. False when none waits.
    bool respond(platform::HttpResponse response);
    void setResponder(Responder responder, platform::Duration latency = platform::Duration::zero());

    static platform::HttpResponse ok(std::string body, int status = 200);
    static platform::HttpResponse failure(std::string error);

private:
    struct Pending {
        platform::HttpRequest request;
        Completion completion;
    };
    void deliver(Completion completion, platform::HttpResponse response, platform::Duration delay);

    platform::Runtime& runtime_;
    std::vector<platform::HttpRequest> requests_;
    std::deque<Pending> pending_;
    Responder responder_;
    platform::Duration latency_{};
};

} // namespace ovrik::sim
