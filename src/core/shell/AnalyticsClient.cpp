/*
 * Queues event names and posts them as JSON batches, with at most one request out at a time.
 * signal() appends a name, then flushes at once when a full batch is queued or else arms one
 * delayed flush. flush() posts the oldest kBatchSize names, and its reply erases them on success
 * and re-arms. Callbacks hold only weak references, so late replies and timers do nothing once the
 * client is gone.
 */
#include "core/shell/AnalyticsClient.h"

#include <nlohmann/json.hpp>

namespace ovrik {

std::shared_ptr<AnalyticsClient> AnalyticsClient::create(platform::Runtime& runtime,
                                                         std::shared_ptr<platform::HttpClient> http,
                                                         std::string endpoint) {
    return std::shared_ptr<AnalyticsClient>(
        new AnalyticsClient(runtime, std::move(http), std::move(endpoint)));
}

AnalyticsClient::AnalyticsClient(platform::Runtime& runtime, std::shared_ptr<platform::HttpClient> http,
                                 std::string endpoint)
    : runtime_(runtime), http_(std::move(http)), endpoint_(std::move(endpoint)) {}

void AnalyticsClient::initialize(const std::string& appId) {
    appId_ = appId;
}

void AnalyticsClient::signal(const std::string& name) {
    if (endpoint_.empty() || appId_.empty())
        return;
    pending_.push_back(name);
    // The cap applies only while no request is out, so the sent prefix stays in place for the
    // reply to erase; while one is out the queue may grow past kMaxPending. Idle with 201 queued,
    // the oldest one goes and 200 stay.
    if (!inFlight_ && pending_.size() > kMaxPending)
        pending_.erase(pending_.begin(), pending_.end() - kMaxPending);
    if (pending_.size() >= kBatchSize)
        flush();
    else
        scheduleFlush();
}

void AnalyticsClient::scheduleFlush() {
    // One timer at a time; while a request is out, its reply re-arms instead.
    if (scheduled_ || inFlight_)
        return;
    std::weak_ptr<AnalyticsClient> weak = weak_from_this();
    scheduled_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock()) {
            self->scheduled_.reset();
            self->flush();
        }
    });
    runtime_.main().asyncAfter(kBatchDelay, scheduled_);
}

void AnalyticsClient::flush() {
    if (inFlight_ || pending_.empty())
        return;
    // This flush sends now, so the armed timer is cancelled rather than left to fire on a shorter
    // queue.
    if (scheduled_) {
        scheduled_->cancel();
        scheduled_.reset();
    }
    const size_t count = std::min(pending_.size(), kBatchSize);
    const std::vector<std::string> batch(pending_.begin(), pending_.begin() + static_cast<long>(count));
    const nlohmann::json body{{"app", appId_}, {"events", batch}};
    platform::HttpRequest request;
    request.url = endpoint_;
    request.headers = {{"Content-Type", "application/json"}};
    request.timeout = std::chrono::seconds(30);
    request.body = body.dump();
    inFlight_ = true;
    std::weak_ptr<AnalyticsClient> weak = weak_from_this();
    http_->post(request, [weak, batch](platform::HttpResponse response) {
        auto self = weak.lock();
        if (!self)
            return;
        self->inFlight_ = false;
        // A transport error or any status outside 200 to 299 keeps the batch queued for a later
        // attempt.
        const bool delivered = !response.error && response.status >= 200 && response.status < 300;
        if (delivered) {
            // Events queued meanwhile sit behind the batch; drop exactly the ones sent.
            const auto sent = std::min(batch.size(), self->pending_.size());
            self->pending_.erase(self->pending_.begin(), self->pending_.begin() + static_cast<long>(sent));
        }
        if (!self->pending_.empty()) {
            // Only after a success is a full backlog sent at once; after a failure the retry waits
            // kBatchDelay.
            if (delivered && self->pending_.size() >= kBatchSize)
                self->flush();
            else
                self->scheduleFlush();
        }
    });
}

} // namespace ovrik
