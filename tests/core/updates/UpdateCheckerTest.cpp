/*
 * Checks the update checker: its version ordering and address filter as pure functions, then full
 * checks against a simulated HTTP client and runtime. A check sends one manifest request, and only
 * after the simulated response is delivered and the runtime runs its due tasks does the checker
 * settle into available, up to date or failed and call its completion. Skipped versions live in
 * simulated user defaults under a fixed key, shared with whichever checker the fixture builds.
 */
#include "core/updates/UpdateChecker.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimUserDefaults.h"

#include <gtest/gtest.h>

using namespace ovrik;
using State = UpdateChecker::State;

TEST(UpdateCheckerVersions, IsNewerComparesNumericParts) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // The table pins the ordering as it stands, including prefixes, signs, separators and leading
    // zeros; pairs such as 1.2 and 1.2.0 or 007 and 7 are false both ways. 18446744073709551616 is
    // 2^64, one past the largest unsigned 64-bit value, and 9223372036854775808 is 2^63, which has
    // one digit fewer than the twenty nines and so counts as older.
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"2.0-beta", "2.0", false},
        {"2.0", "2.0-beta", false},
        {"1.2.3-4", "1.2.3", true},
        {"1..2", "1.2", false},
        {"1.-.2", "1.1", true},
        {"+2.0", "1.9", true},
        {"++2", "1", false},
        {"007", "7", false},
        {"1.5.0", "0", true},
        {"", "0", false},
        {"V1.5.0", "1.4.9", false},
        {"1.0.0", "\u2014", true},
        // Parts beyond any machine integer still compare exactly.
        {"1.99999999999999999999999", "1.99999999999999999999998", true},
        {"18446744073709551616", "18446744073709551615", true},
        {"9223372036854775808", "99999999999999999999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChecker::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateCheckerVersions, OnlyHttpsAddressesCount) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Scheme matching ignores case, a bracketed IPv6 host with a port and user info are accepted,
    // and a scheme with no host, embedded whitespace, a trailing newline or angle brackets is
    // refused.
    const Case cases[] = {
        {"https://example.org/releases/1.5.0", true},
        {"HTTPS://example.org", true},
        {"https://[::1]:8443/x", true},
        {"https://user@example.org/", true},
        {"http://example.org/releases", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org/", false},
        {"https://example.org/\n", false},
        {"https://example.org/<x>", false},
        {"/relative/page", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChecker::isHttpsUrl(c.url), c.ok) << c.url;
}

namespace {

struct CheckerFixture : testing::Test {
    sim::SimRuntime rt;
    // The client is built on the same runtime, so answers given to it reach the checker only
    // through that runtime's scheduled tasks.
    std::shared_ptr<sim::SimHttpClient> http = std::make_shared<sim::SimHttpClient>(rt);
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<UpdateChecker> checker;

    // Each call replaces the checker, while http and defaults persist, so requests and stored
    // values carry across calls within one test.
    std::shared_ptr<UpdateChecker> make(std::string current = "1.4.9",
                                        std::string manifest = "https://downloads.example/latest.json") {
        // The third field is the release page latestURL() reports when the manifest gives no
        // usable one, and the fourth appears in the User-Agent header.
        checker = std::make_shared<UpdateChecker>(
            rt, http, defaults,
            UpdateChecker::Environment{std::move(current), std::move(manifest), "https://example/ovrik",
                                       "Linux 6.1"});
        return checker;
    }
    // Runs one check answered with `response`.
    void checkWith(platform::HttpResponse response) {
        bool done = false;
        checker->check([&] { done = true; });
        // Exactly one request must be waiting; a fatal assertion here only returns from this
        // helper, so the calling test keeps running.
        ASSERT_EQ(http->pendingCount(), 1u);
        http->respond(std::move(response));
        rt.runDue();
        // done must be true after the due tasks run, which catches a completion that never fires.
        ASSERT_TRUE(done);
    }
};

} // namespace

TEST_F(CheckerFixture, ManifestOutcomes) {
    using sim::SimHttpClient;
    struct Case {
        const char* name;
        const char* running;
        platform::HttpResponse response;
        State state;
        const char* latestURL;
    };
    const char* home = "https://example/ovrik";
    // A lowercase v prefix is stripped but a capital one is not, an empty running version treats
    // the offered version as newer, and a release page that is not an https string falls back to
    // the home page while the version is still offered. The 204, 304 and 500 statuses, wrong JSON
    // shapes, unparseable bodies and transport errors each map to their own failure message, the
    // last passing the client's text through.
    const Case cases[] = {
        {"newer", "1.4.9", SimHttpClient::ok(R"({"version":"v1.5.0","url":"https://example/r/1.5.0"})"),
         State::available("1.5.0"), "https://example/r/1.5.0"},
        {"capital V", "1.4.9", SimHttpClient::ok(R"({"version":"V1.5.0"})"), State::upToDate(), home},
        {"same", "1.4.9", SimHttpClient::ok(R"({"version":"1.4.9"})"), State::upToDate(), home},
        {"older", "1.4.9", SimHttpClient::ok(R"({"version":"1.4"})"), State::upToDate(), home},
        {"empty version", "1.4.9", SimHttpClient::ok(R"({"version":""})"), State::upToDate(), home},
        {"no running version", "", SimHttpClient::ok(R"({"version":"0.0.1"})"), State::available("0.0.1"),
         home},
        {"http page ignored", "1.4.9", SimHttpClient::ok(R"({"version":"1.5.0","url":"http://example/r"})"),
         State::available("1.5.0"), home},
        {"invalid page ignored", "1.4.9", SimHttpClient::ok(R"({"version":"1.5.0","url":"not a url"})"),
         State::available("1.5.0"), home},
        {"page not text", "1.4.9", SimHttpClient::ok(R"({"version":"1.5.0","url":7})"),
         State::available("1.5.0"), home},
        {"204", "1.4.9", SimHttpClient::ok("", 204), State::failed("Couldn't check for updates."), home},
        {"304", "1.4.9", SimHttpClient::ok("", 304), State::failed("Couldn't check for updates."), home},
        {"500", "1.4.9", SimHttpClient::ok(R"({"version":"9"})", 500),
         State::failed("Couldn't check for updates."), home},
        {"array", "1.4.9", SimHttpClient::ok(R"([{"version":"9"}])"), State::failed("Unexpected response."),
         home},
        {"numeric version", "1.4.9", SimHttpClient::ok(R"({"version":2})"),
         State::failed("Unexpected response."), home},
        {"not json", "1.4.9", SimHttpClient::ok("<html>"), State::failed(UpdateChecker::kUnreadableMessage),
         home},
        {"bare scalar", "1.4.9", SimHttpClient::ok("\"1.5.0\""),
         State::failed(UpdateChecker::kUnreadableMessage), home},
        {"transport", "1.4.9", SimHttpClient::failure("Could not connect to the server."),
         State::failed("Could not connect to the server."), home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh checker per case keeps an earlier outcome from leaking into the next.
        make(c.running);
        checkWith(c.response);
        EXPECT_EQ(checker->state(), c.state);
        EXPECT_EQ(checker->latestURL(), c.latestURL);
    }
}

TEST_F(CheckerFixture, SendsTheManifestRequest) {
    make("1.4.2");
    checker->check();
    ASSERT_EQ(http->requests().size(), 1u);
    const auto& r = http->requests().front();
    EXPECT_EQ(r.url, "https://downloads.example/latest.json");
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.headers,
              (Headers{{"Accept", "application/json"}, {"User-Agent", "Ovrik/1.4.2 (Linux 6.1)"}}));
    EXPECT_EQ(r.timeout, std::chrono::seconds(15));
    // No answer has been delivered yet, so the checker stays in checking.
    EXPECT_EQ(checker->state(), State::checking());
}

TEST_F(CheckerFixture, ConcurrentChecksShareOneRequest) {
    make();
    int changes = 0;
    auto sub = checker->changed.connect([&] { ++changes; });
    std::vector<State> seen;
    // A second check while the first is in flight joins it rather than sending another request,
    // and both completions see the final state.
    checker->check([&] { seen.push_back(checker->state()); });
    checker->check([&] { seen.push_back(checker->state()); });
    EXPECT_EQ(http->requests().size(), 1u);
    http->respond(sim::SimHttpClient::ok(R"({"version":"2.0"})"));
    rt.runDue();
    EXPECT_EQ(seen, (std::vector<State>{State::available("2.0"), State::available("2.0")}));
    EXPECT_EQ(changes, 2); // checking, then the outcome
    // A failure replaces an earlier offer; the next check asks again.
    checkWith(sim::SimHttpClient::ok("", 500));
    EXPECT_EQ(checker->state(), State::failed("Couldn't check for updates."));
    // The second request shows that the earlier available result did not cut the new check short.
    EXPECT_EQ(http->requests().size(), 2u);
}

TEST_F(CheckerFixture, SkippedVersionSilencesOnlyThatVersion) {
    // The skip is read from storage when the checker is built, so it must be stored before make().
    defaults->setValue("ovrik.skippedUpdateVersion", "1.5.0");
    make();
    EXPECT_EQ(checker->skippedVersion(), "1.5.0");

    checkWith(sim::SimHttpClient::ok(R"({"version":"1.5.0"})"));
    // The skipped version is still reported as available; only the passive UI query hides it.
    EXPECT_EQ(checker->state(), State::available("1.5.0"));
    EXPECT_EQ(checker->availableVersionForPassiveUI(), std::nullopt);
    EXPECT_TRUE(defaults->contains("ovrik.skippedUpdateVersion"));

    checkWith(sim::SimHttpClient::ok(R"({"version":"1.5.1"})"));
    // An offer of any other version drops the skip both from the checker and from storage.
    EXPECT_EQ(checker->skippedVersion(), std::nullopt);
    EXPECT_FALSE(defaults->contains("ovrik.skippedUpdateVersion"));
    EXPECT_EQ(checker->availableVersionForPassiveUI(), "1.5.1");

    checker->skipVersion("1.5.1");
    EXPECT_EQ(defaults->string("ovrik.skippedUpdateVersion"), "1.5.1");
    EXPECT_EQ(checker->availableVersionForPassiveUI(), std::nullopt);
}

TEST_F(CheckerFixture, NoManifestAddressMeansNoCheck) {
    make("1.0.0", "");
    bool done = false;
    // With no manifest address nothing is sent, yet the completion still runs and the state never
    // leaves idle.
    checker->check([&] { done = true; });
    rt.runDue();
    EXPECT_TRUE(done);
    EXPECT_TRUE(http->requests().empty());
    EXPECT_EQ(checker->state(), State::idle());
}

TEST_F(CheckerFixture, AnswerAfterTheCheckerIsGoneIsDropped) {
    make();
    checker->check();
    // Releases the fixture's reference while the request is still pending.
    checker.reset();
    http->respond(sim::SimHttpClient::ok(R"({"version":"2.0"})"));
    rt.runDue(); // must not touch the destroyed checker
    // The request is still answered and removed from the client even though the checker it
    // belonged to is gone.
    EXPECT_EQ(http->pendingCount(), 0u);
}
