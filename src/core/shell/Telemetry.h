#pragma once

#include "platform/Analytics.h"
#include "platform/CrashReporter.h"

#include <memory>
#include <string>

namespace ovrik {

// The one place that talks to the crash reporter and the usage-analytics client, and only while
// the user allows it. Main thread only.
class Telemetry {
public:
    enum class Event { appLaunched, switcherShown, paletteShown };

    struct Settings {
        std::string shortVersion;
        std::string buildNumber;
        std::string crashEndpoint;
        std::string analyticsAppId;
    };

    static const char* name(Event event);
    // "ovrik@" + short version + "+" + build number, each "0" when empty.
    static std::string releaseName(const Settings& settings);

    // Installed by the composition root (and by tests) before start(); a missing client is skipped.
    static void install(std::shared_ptr<platform::CrashReporter> crashReporter,
                        std::shared_ptr<platform::Analytics> analytics, Settings settings);
    // Forgets the clients and turns reporting off.
    static void uninstall();

    static void start(bool enabled);
    static void signal(Event event);
    static void setEnabled(bool enabled);
    static bool isEnabled();
};

} // namespace ovrik
