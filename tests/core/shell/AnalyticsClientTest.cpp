/*
 * Checks that the analytics client gathers signalled event names and sends them together as one
 * JSON POST, using a simulated HTTP client and a simulated clock. A batch goes out when the batch
 * delay has passed since the first pending event, or at once when a full batch has built up. The
 * fixture builds each client with create and then initialize, and reads recorded request bodies by
 * index. Events whose delivery fails, or gets a 500, stay pending and go out first in the next
 * batch.
 */
#include "core/shell/AnalyticsClient.h"

#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ovrik {
namespace {

using nlohmann::json;
using sim::SimHttpClient;

class AnalyticsClientTest : public ::testing::Test {
protected:
    // create and then initialize, in that order; the tests that share the fixture's runtime and
    // http build their client this way.
    std::shared_ptr<AnalyticsClient> make(const std::string& endpoint, const std::string& appId) {
        auto client = AnalyticsClient::create(runtime, http, endpoint);
        client->initialize(appId);
        return client;
    }
    // Parses the body of the i-th recorded request; at() throws if fewer requests were recorded.
    json body(size_t i) const { return json::parse(http->requests().at(i).body); }

    sim::SimRuntime runtime;
    std::shared_ptr<SimHttpClient> http = std::make_shared<SimHttpClient>(runtime);
};

TEST_F(AnalyticsClientTest, InertWithoutEndpointOrIdentifier) {
    // An empty endpoint or an empty app identifier each leave the client inert; the shared http
    // means the emptiness check covers both passes.
    for (auto [endpoint, appId] : {std::pair{"", "APP"}, std::pair{"https://a.example/e", ""}}) {
        auto client = make(endpoint, appId);
        client->signal("App.launched");
        // Twice the batch delay would have passed any send that had been scheduled.
        runtime.advance(AnalyticsClient::kBatchDelay * 2);
        EXPECT_TRUE(http->requests().empty());
        EXPECT_EQ(client->pendingCount(), 0u);
    }
}

TEST_F(AnalyticsClientTest, EventsGoOutTogetherAMinuteAfterTheFirst) {
    http->setResponder([](const platform::HttpRequest&) { return SimHttpClient::ok("", 204); });
    auto client = make("https://a.example/e", "APP");
    client->signal("App.launched");
    runtime.advanceSeconds(30);
    client->signal("Switcher.shown");
    // 30 + 29.9 = 59.9 s after the first signal nothing has gone out; the second signal did not
    // restart the wait, so 0.1 s more sends both names.
    runtime.advanceSeconds(29.9);
    EXPECT_TRUE(http->requests().empty());
    runtime.advanceSeconds(0.1);
    ASSERT_EQ(http->requests().size(), 1u);
    const auto& request = http->requests()[0];
    EXPECT_EQ(request.url, "https://a.example/e");
    EXPECT_EQ(request.headers, (decltype(request.headers){{"Content-Type", "application/json"}}));
    // Names only: no identifier of the user or machine, no parameters, no times.
    EXPECT_EQ(body(0), json::parse(R"({"app":"APP","events":["App.launched","Switcher.shown"]})"));
    EXPECT_EQ(client->pendingCount(), 0u);
}

TEST_F(AnalyticsClientTest, AFullBatchGoesAtOnce) {
    http->setResponder([](const platform::HttpRequest&) { return SimHttpClient::ok("", 200); });
    auto client = make("https://a.example/e", "APP");
    for (size_t i = 0; i < AnalyticsClient::kBatchSize; ++i)
        client->signal("Switcher.shown");
    // runDue only runs work that is already due, so the send was started by reaching kBatchSize,
    // not by time passing.
    runtime.runDue();
    ASSERT_EQ(http->requests().size(), 1u);
    EXPECT_EQ(body(0)["events"].size(), AnalyticsClient::kBatchSize);
}

TEST_F(AnalyticsClientTest, UndeliveredEventsAreKeptForTheNextBatch) {
    struct Case {
        const char* name;
        platform::HttpResponse first;
    };
    const Case cases[] = {{"no connection", SimHttpClient::failure("offline")},
                          {"server error", SimHttpClient::ok("", 500)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own clock and HTTP double with no responder, so a request waits until
        // respond answers it.
        sim::SimRuntime rt;
        auto client_http = std::make_shared<SimHttpClient>(rt);
        auto client = AnalyticsClient::create(rt, client_http, "https://a.example/e");
        client->initialize("APP");
        client->signal("App.launched");
        rt.advance(AnalyticsClient::kBatchDelay);
        ASSERT_TRUE(client_http->respond(c.first));
        rt.runDue();
        EXPECT_EQ(client->pendingCount(), 1u);
        client->signal("Palette.shown");
        // The kept event goes out ahead of the new one in the second request.
        rt.advance(AnalyticsClient::kBatchDelay);
        ASSERT_EQ(client_http->requests().size(), 2u);
        EXPECT_EQ(json::parse(client_http->requests()[1].body)["events"],
                  json::parse(R"(["App.launched","Palette.shown"])"));
        ASSERT_TRUE(client_http->respond(SimHttpClient::ok("", 202)));
        rt.runDue();
        EXPECT_EQ(client->pendingCount(), 0u);
    }
}

} // namespace
} // namespace ovrik
