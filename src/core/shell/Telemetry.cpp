/*
 * Keeps the crash reporter, the analytics client, their settings and the enabled flag in one
 * process-wide state that every static member shares. install supplies the clients, start or
 * setEnabled turns reporting on, and signal forwards events only while it is on; uninstall returns
 * to an empty, disabled state.
 */
#include "core/shell/Telemetry.h"

namespace ovrik {

namespace {
struct State {
    std::shared_ptr<platform::CrashReporter> crashReporter;
    std::shared_ptr<platform::Analytics> analytics;
    Telemetry::Settings settings;
    bool enabled = false;
};

State& state() {
    static State s;
    return s;
}
} // namespace

const char* Telemetry::name(Event event) {
    switch (event) {
    case Event::appLaunched:
        return "App.launched";
    case Event::switcherShown:
        return "Switcher.shown";
    case Event::paletteShown:
        return "Palette.shown";
    }
    // Reached only for a value outside the enumerators, which then reaches the clients with an
    // empty name.
    return "";
}

std::string Telemetry::releaseName(const Settings& settings) {
    auto part = [](const std::string& s) { return s.empty() ? std::string("0") : s; };
    // An empty short version with build "42" gives "ovrik@0+42".
    return "ovrik@" + part(settings.shortVersion) + "+" + part(settings.buildNumber);
}

void Telemetry::install(std::shared_ptr<platform::CrashReporter> crashReporter,
                        std::shared_ptr<platform::Analytics> analytics, Settings settings) {
    auto& s = state();
    s.crashReporter = std::move(crashReporter);
    s.analytics = std::move(analytics);
    s.settings = std::move(settings);
}

void Telemetry::uninstall() {
    state() = State{};
}

// Turning off here only lowers the flag and closes no running reporter, unlike setEnabled(false).
// Turning on starts each installed client, then records appLaunched, which passes signal's check
// because the flag is already set.
void Telemetry::start(bool enabled) {
    auto& s = state();
    s.enabled = enabled;
    if (!enabled)
        return;
    if (s.crashReporter) {
        platform::CrashReporterOptions options;
        options.endpoint = s.settings.crashEndpoint;
        options.release = releaseName(s.settings);
        options.environment = "release";
        options.crashHandler = true;
        options.sendDefaultPii = false;
        options.tracesSampleRate = 0;
        s.crashReporter->start(options);
    }
    if (s.analytics)
        s.analytics->initialize(s.settings.analyticsAppId);
    signal(Event::appLaunched);
}

void Telemetry::signal(Event event) {
    auto& s = state();
    if (!s.enabled)
        return;
    if (s.analytics)
        s.analytics->signal(name(event));
    if (s.crashReporter)
        s.crashReporter->addBreadcrumb(platform::BreadcrumbLevel::info, "app", name(event));
}

void Telemetry::setEnabled(bool enabled) {
    auto& s = state();
    if (enabled == s.enabled)
        return;
    // Re-enabling goes through start, so the clients are started again and appLaunched is recorded
    // once more.
    if (enabled) {
        start(true);
        return;
    }
    s.enabled = false;
    // Only the crash reporter is closed; the analytics client is left as it is and just receives
    // no further events.
    if (s.crashReporter)
        s.crashReporter->close();
}

bool Telemetry::isEnabled() {
    return state().enabled;
}

} // namespace ovrik
