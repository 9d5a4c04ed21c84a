/*
 * Fetches a JSON manifest over HTTP, compares the version it names with the running one, and
 * publishes the outcome as a State whose every change emits `changed`. check() sends one request,
 * or only queues the caller's callback behind the request already in flight. finish() turns the
 * response into a State and forgets a stored skipped version once the manifest names something
 * newer than it. It then sets the new state and runs every queued callback. The skipped version is
 * also written to user defaults, so it survives restarts. versionParts, compareParts and isNewer
 * supply the version ordering this relies on.
 */
#include "core/updates/UpdateChecker.h"

#include "core/support/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ovrik {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The parts of a version text as decimal digit strings without leading zeros ("" is zero), so
// parts of any length compare exactly.
std::vector<std::string_view> versionParts(std::string_view text) {
    // Example: "1.02-beta.+3" splits into "1", "2", "" (the non-numeric "beta" counts as zero) and
    // "3".
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of(".-", i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view part = text.substr(i, end - i);
        i = end + 1;
        // A doubled separator yields no part at all, so "1..2" gives "1" and "2" rather than "1",
        // "", "2".
        if (part.empty())
            continue;
        if (part.front() == '+')
            part.remove_prefix(1);
        bool numeric = !part.empty();
        for (char c : part)
            numeric = numeric && isDigit(c);
        if (!numeric) {
            parts.emplace_back();
            continue;
        }
        // With leading zeros gone, "007" equals "7", and "0" becomes "", the same as a missing
        // part.
        while (!part.empty() && part.front() == '0')
            part.remove_prefix(1);
        parts.push_back(part);
    }
    return parts;
}

// With no leading zeros, the longer digit string is the larger number: "10" against "9" returns 1
// on length alone. Equal lengths compare as text, and since nothing is converted to an integer,
// very long parts cannot overflow.
int compareParts(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

UpdateChecker::UpdateChecker(platform::Runtime& runtime, std::shared_ptr<platform::HttpClient> http,
                             std::shared_ptr<platform::UserDefaults> defaults, Environment environment)
    : runtime_(runtime), http_(std::move(http)), defaults_(std::move(defaults)),
      currentVersion_(environment.currentVersion.empty() ? "0" : environment.currentVersion),
      manifestUrl_(std::move(environment.manifestUrl)), latestURL_(std::move(environment.releasePageUrl)) {
    // Gives, for example, "Ovrik/1.2 (Linux 6.1)", or just "Ovrik/1.2" when there is no system
    // description.
    userAgent_ = "Ovrik/" + currentVersion_;
    if (!environment.systemDescription.empty())
        userAgent_ += " (" + environment.systemDescription + ")";
    if (defaults_)
        skippedVersion_ = defaults_->string(kSkippedVersionKey);
}

void UpdateChecker::check(std::function<void()> done) {
    // A second caller while a request is out gets the outcome of the first request; no new request
    // is sent.
    if (inFlight_) {
        waiters_.push_back(std::move(done));
        return;
    }
    if (!canCheck()) {
        // Without a manifest there is nothing to ask; the state stays as it is.
        Log::app.notice("update check skipped: this build has no update manifest address");
        // Posted rather than called, so `done` never runs inside the caller of check, just as on
        // the path that sends a request.
        if (done)
            runtime_.main().async(std::move(done));
        return;
    }
    // The flag is set and the callback queued before setState emits `changed`, so a handler that
    // calls check joins this request instead of starting another.
    inFlight_ = true;
    waiters_.push_back(std::move(done));
    setState(State::checking());

    platform::HttpRequest request;
    request.url = manifestUrl_;
    request.headers = {{"Accept", "application/json"}, {"User-Agent", userAgent_}};
    request.timeout = kTimeout;
    // If the checker is gone when the reply arrives, the reply is dropped and no queued callback
    // runs.
    std::weak_ptr<UpdateChecker> weak = weak_from_this();
    http_->get(request, [weak](platform::HttpResponse response) {
        if (auto self = weak.lock())
            self->finish(response);
    });
}

void UpdateChecker::finish(const platform::HttpResponse& response) {
    // The outcome is computed in a lambda so each failure can return early, while the bookkeeping
    // below still runs for every outcome.
    auto outcome = [&]() -> State {
        if (response.error)
            return State::failed(*response.error);
        if (response.status != 200)
            return State::failed(kFailedMessage);
        // The third argument turns off exceptions, so a malformed body gives a discarded value
        // instead of throwing.
        auto json = nlohmann::json::parse(response.body, nullptr, false);
        // Like a strict JSON reader, a bare scalar is not a document.
        if (json.is_discarded() || !(json.is_object() || json.is_array()))
            return State::failed(kUnreadableMessage);
        // A well-formed array is told apart from unreadable text: it reports "Unexpected
        // response." rather than the format message.
        if (!json.is_object())
            return State::failed(kUnexpectedMessage);
        auto version = json.find("version");
        if (version == json.end() || !version->is_string())
            return State::failed(kUnexpectedMessage);
        // The release page is replaced even when the version proves not to be newer. A failed
        // check leaves it as it was.
        if (auto url = json.find("url"); url != json.end() && url->is_string()) {
            // Only an https page is opened; anything else is ignored like an invalid address.
            auto page = url->get<std::string>();
            if (isHttpsUrl(page))
                latestURL_ = page;
        }
        auto v = version->get<std::string>();
        // "v2.1" is both compared and shown as "2.1".
        if (!v.empty() && v.front() == 'v')
            v.erase(0, 1);
        // A skip covers only the version that was skipped. With "2.0" skipped, a manifest naming
        // "2.1" clears it from memory and from defaults, while "2.0" keeps it.
        if (skippedVersion_ && isNewer(v, *skippedVersion_)) {
            skippedVersion_.reset();
            if (defaults_)
                defaults_->remove(kSkippedVersionKey);
        }
        // Equal versions, and a manifest older than the running build, both count as up to date.
        return isNewer(v, currentVersion_) ? State::available(v) : State::upToDate();
    }();

    inFlight_ = false;
    // The list is taken and emptied before the state is set and the callbacks run, so a callback
    // or handler that calls check starts a fresh request with its own list.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    setState(std::move(outcome));
    for (auto& done : waiters)
        if (done)
            done();
}

void UpdateChecker::setState(State s) {
    state_ = std::move(s);
    changed.emit();
}

void UpdateChecker::skipVersion(const std::string& version) {
    skippedVersion_ = version;
    if (defaults_)
        defaults_->setValue(kSkippedVersionKey, version);
    // The state is unchanged, but the emit makes passive UI reread availableVersionForPassiveUI.
    changed.emit();
}

std::optional<std::string> UpdateChecker::availableVersionForPassiveUI() const {
    // An empty optional never equals a string, so with nothing skipped the available version is
    // returned.
    if (state_.kind == State::Kind::available && skippedVersion_ != state_.text)
        return state_.text;
    return std::nullopt;
}

// Missing parts count as zero. "1.10" is newer than "1.9", "1.2.1" is newer than "1.2", but
// neither "1.2.0" nor "1.2-beta" is newer than "1.2", and "1.2" is not newer than either of them.
bool UpdateChecker::isNewer(std::string_view a, std::string_view b) {
    auto pa = versionParts(a);
    auto pb = versionParts(b);
    const size_t n = std::max(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        std::string_view x = i < pa.size() ? pa[i] : std::string_view{};
        std::string_view y = i < pb.size() ? pb[i] : std::string_view{};
        if (int c = compareParts(x, y); c != 0)
            return c > 0;
    }
    return false;
}

bool UpdateChecker::isHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    // One space, control character, non-ASCII byte or listed character anywhere rejects the whole
    // address.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    std::string_view rest = url.substr(scheme.size());
    // The authority runs up to the first "/", "?" or "#". User information up to the last "@" is
    // then dropped.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty())
        return false;
    std::string_view host =
        authority.substr(0, authority.front() == '[' ? authority.find(']') + 1 : authority.find(':'));
    return !host.empty() && host != "[]";
}

} // namespace ovrik
