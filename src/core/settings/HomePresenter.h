#pragma once

#include "core/config/Config.h"
#include "core/settings/SettingsServices.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/stats/SwitchStats.h"
#include "core/support/Signal.h"
#include "core/theming/Color.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ovrik {

// What the Home pane's buttons ask for.
enum class HomeAction { none, openSetupHelp, addShortcut, enableLaunchAtLogin };

struct HomeHero {
    bool ready = false;
    std::string symbol;
    Color tint;
    std::string title;
    std::string subtitle;
    HomeAction action = HomeAction::none;
    std::string actionTitle;
    bool operator==(const HomeHero&) const = default;
};

struct HomeStep {
    bool done = false;
    std::string title;
    std::string detail;
    std::string actionTitle;
    HomeAction action = HomeAction::none;
    bool operator==(const HomeStep&) const = default;
};

struct HomeStat {
    std::string symbol;
    Color tint;
    long long value = 0;
    std::string label;
    bool operator==(const HomeStat&) const = default;
};

// One row of the most-switched list with the length of its bar in points.
struct HomeBar {
    TopApp app;
    double width = 0;
    bool operator==(const HomeBar&) const = default;
};

// Everything the Home pane shows, derived afresh from the configuration, the trust and the
// switch counters.
struct HomePage {
    HomeHero hero;
    // Until every step is done.
    bool showsChecklist = true;
    std::array<HomeStep, 3> steps;
    // "2 of 3".
    std::string progress;
    std::array<HomeStat, 3> stats;
    // Empty: the card is not shown.
    std::vector<HomeBar> mostSwitched;
    std::string footer;
};

// The Home pane's logic: the setup status, counters and most-switched list. Its only writes are
// the launch-at-login option and the reset of the counters. Main thread.
class HomePresenter {
public:
    static constexpr std::size_t kTopLimit = 5;
    static constexpr double kLongestBar = 60;

    explicit HomePresenter(const SettingsServices& services);
    HomePresenter(const HomePresenter&) = delete;
    HomePresenter& operator=(const HomePresenter&) = delete;

    // Enabled application bindings whose chord parses.
    static int appCount(const Config& config);
    // Enabled desktop bindings whose chord parses.
    static int spaceCount(const Config& config);
    // `version` empty or the shell's em dash stands for a build without a version. `unavailable`:
    // the chords another program holds; the hero names those the configuration binds.
    static HomePage page(const Config& config, bool trusted, long long total, const std::vector<TopApp>& top,
                         const std::string& version, const std::vector<ParsedShortcut>& unavailable = {});
    // count × 60 / the first (largest) count; a list whose largest count is not positive draws
    // no bars rather than undefined ones.
    static std::vector<double> barWidths(const std::vector<TopApp>& top);

    HomePage page() const;
    bool trusted() const { return trusted_; }
    // Asks the system again: when the program becomes active, and when the shell hears that a
    // window manager started or went.
    void refreshTrust();
    void enableLaunchAtLogin();
    void resetStats();

    // After anything the page shows may have changed.
    Signal<> changed;

private:
    bool readTrust() const;

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<SwitchStats> stats_;
    std::shared_ptr<Permissions> permissions_;
    std::shared_ptr<UnavailableShortcuts> unavailable_;
    std::shared_ptr<DesktopFacts> desktop_;
    std::string version_;
    bool trusted_ = false;
    Connection configChanged_;
    Connection countsChanged_;
    Connection totalChanged_;
    Connection unavailableChanged_;
    Connection desktopChanged_;
};

} // namespace ovrik
