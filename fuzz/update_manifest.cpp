// Feeds arbitrary bytes as the body of the update manifest, which comes from the network, through
// the update check, and checks what it may conclude: a version is offered only when newer than
// the running one, and a release page is only ever an https address.
#include "core/updates/UpdateChecker.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimRuntime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "update check broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ovrik::UpdateChecker;
    const std::string body(reinterpret_cast<const char*>(data), size);
    auto runtime = std::make_shared<ovrik::sim::SimRuntime>();
    auto http = std::make_shared<ovrik::sim::SimHttpClient>(*runtime);
    http->setResponder(
        [&](const ovrik::platform::HttpRequest&) { return ovrik::sim::SimHttpClient::ok(body); });
    const std::string current = "1.4.2";
    const std::string releases = "https://example.org/releases";
    auto checker = std::make_shared<UpdateChecker>(
        *runtime, http, nullptr,
        UpdateChecker::Environment{current, "https://example.org/latest.json", releases, "Linux"});
    checker->check();
    runtime->advanceUntilIdle();

    const auto& state = checker->state();
    using Kind = UpdateChecker::State::Kind;
    if (state.kind == Kind::idle || state.kind == Kind::checking)
        fail("the check never finished");
    if (state.kind == Kind::available && !UpdateChecker::isNewer(state.text, current))
        fail("offered a version that is not newer");
    if (checker->latestURL() != releases && !UpdateChecker::isHttpsUrl(checker->latestURL()))
        fail("a release page that is not https");
    return 0;
}
