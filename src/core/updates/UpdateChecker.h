#pragma once

#include "core/support/Signal.h"
#include "platform/HttpClient.h"
#include "platform/Runtime.h"
#include "platform/UserDefaults.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// Asks the download server for the latest released version and compares it with the running
// one. It never downloads or installs anything. Lives on the main thread.
class UpdateChecker : public std::enable_shared_from_this<UpdateChecker> {
public:
    struct State {
        enum class Kind { idle, checking, upToDate, available, failed };
        Kind kind = Kind::idle;
        // available: the newer version; failed: a message for the user.
        std::string text;

        static State idle() { return {}; }
        static State checking() { return {Kind::checking, {}}; }
        static State upToDate() { return {Kind::upToDate, {}}; }
        static State available(std::string version) { return {Kind::available, std::move(version)}; }
        static State failed(std::string message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const State&) const = default;
    };

    struct Environment {
        // The running version; empty reads as "0".
        std::string currentVersion;
        // Where the manifest lives; empty means checks do nothing.
        std::string manifestUrl;
        // The release page until a check names one.
        std::string releasePageUrl;
        // Operating system and version for the User-Agent, e.g. "Linux 6.1".
        std::string systemDescription;
    };

    static constexpr const char* kSkippedVersionKey = "ovrik.skippedUpdateVersion";
    static constexpr const char* kFailedMessage = "Couldn't check for updates.";
    static constexpr const char* kUnexpectedMessage = "Unexpected response.";
    static constexpr const char* kUnreadableMessage =
        "The data couldn't be read because it isn't in the correct format.";
    static constexpr platform::Duration kTimeout = std::chrono::seconds(15);

    UpdateChecker(platform::Runtime& runtime, std::shared_ptr<platform::HttpClient> http,
                  std::shared_ptr<platform::UserDefaults> defaults, Environment environment);

    // Runs a check, or joins the one in flight; `done` runs on the main queue once it has
    // finished, with `state()` holding the outcome.
    void check(std::function<void()> done = {});

    // Whether a check can ask anything: a build without a manifest address has none to ask, and
    // its checks do nothing but say so in the log.
    bool canCheck() const { return !manifestUrl_.empty() && http_ != nullptr; }

    const State& state() const { return state_; }
    const std::optional<std::string>& skippedVersion() const { return skippedVersion_; }
    const std::string& latestURL() const { return latestURL_; }
    const std::string& userAgent() const { return userAgent_; }
    const std::string& currentVersion() const { return currentVersion_; }

    void skipVersion(const std::string& version);
    // The version to remind of without being asked: none when the user skipped it.
    std::optional<std::string> availableVersionForPassiveUI() const;

    // Whether version `a` is newer than `b`, comparing numeric parts split at "." and "-".
    static bool isNewer(std::string_view a, std::string_view b);
    // Whether `url` is an absolute https address with a host and nothing a browser would reject.
    static bool isHttpsUrl(std::string_view url);

    // Emitted on the main thread whenever the state or the skipped version changes.
    Signal<> changed;

private:
    void finish(const platform::HttpResponse& response);
    void setState(State s);

    platform::Runtime& runtime_;
    std::shared_ptr<platform::HttpClient> http_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::string currentVersion_;
    std::string manifestUrl_;
    std::string userAgent_;

    State state_;
    std::optional<std::string> skippedVersion_;
    std::string latestURL_;
    bool inFlight_ = false;
    std::vector<std::function<void()>> waiters_;
};

} // namespace ovrik
