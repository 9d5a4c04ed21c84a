#pragma once

#include "platform/Analytics.h"
#include "platform/HttpClient.h"
#include "platform/Runtime.h"

#include <memory>
#include <string>
#include <vector>

namespace ovrik {

// Sends usage events in batches: a JSON body {"app": id, "events": [names]} posted to the
// endpoint. Nothing else goes out: no user or machine identifier, no parameters, no times.
// Inert while the endpoint or the application identifier is empty. Main thread only.
class AnalyticsClient : public platform::Analytics, public std::enable_shared_from_this<AnalyticsClient> {
public:
    // A batch goes out this long after its first event, or at once when it is full.
    static constexpr platform::Duration kBatchDelay = std::chrono::seconds(60);
    static constexpr size_t kBatchSize = 20;
    // Events kept while the server cannot be reached; the oldest go first.
    static constexpr size_t kMaxPending = 200;

    static std::shared_ptr<AnalyticsClient>
    create(platform::Runtime& runtime, std::shared_ptr<platform::HttpClient> http, std::string endpoint);

    void initialize(const std::string& appId) override;
    void signal(const std::string& name) override;

    size_t pendingCount() const { return pending_.size(); }

private:
    AnalyticsClient(platform::Runtime& runtime, std::shared_ptr<platform::HttpClient> http,
                    std::string endpoint);
    void scheduleFlush();
    void flush();

    platform::Runtime& runtime_;
    std::shared_ptr<platform::HttpClient> http_;
    std::string endpoint_;
    std::string appId_;
    std::vector<std::string> pending_;
    platform::WorkItemPtr scheduled_;
    bool inFlight_ = false;
};

} // namespace ovrik
