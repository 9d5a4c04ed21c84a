/*
 * Stands in for an HTTP client. Each GET is recorded, then either answered at once by the
 * installed responder or queued until the test calls respond(), which answers the oldest waiting
 * request. Both paths pass through deliver(), which schedules the completion on the runtime's main
 * queue, so a completion never runs inside get() or respond().
 */
#include "platform/sim/SimHttpClient.h"

namespace ovrik::sim {

void SimHttpClient::get(const platform::HttpRequest& request, Completion completion) {
    requests_.push_back(request);
    if (responder_) {
        auto response = responder_(request);
        // An empty finalUrl is filled with the requested URL; respond() does the same for
        // test-given answers.
        if (response.finalUrl.empty())
            response.finalUrl = request.url;
        deliver(std::move(completion), std::move(response), latency_);
        return;
    }
    pending_.push_back({request, std::move(completion)});
}

bool SimHttpClient::respond(platform::HttpResponse response) {
    if (pending_.empty())
        return false;
    auto next = std::move(pending_.front());
    pending_.pop_front();
    if (response.finalUrl.empty())
        response.finalUrl = next.request.url;
    // Answers given through respond() carry no latency, but they still wait until the main queue
    // runs.
    deliver(std::move(next.completion), std::move(response), platform::Duration::zero());
    return true;
}

void SimHttpClient::setResponder(Responder responder, platform::Duration latency) {
    responder_ = std::move(responder);
    latency_ = latency;
}

platform::HttpResponse SimHttpClient::ok(std::string body, int status) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

platform::HttpResponse SimHttpClient::failure(std::string error) {
    platform::HttpResponse r;
    r.error = std::move(error);
    return r;
}

void SimHttpClient::deliver(Completion completion, platform::HttpResponse response,
                            platform::Duration delay) {
    runtime_.main().asyncAfter(delay, [completion = std::move(completion), response = std::move(response)] {
        completion(response);
    });
}

} // namespace ovrik::sim
