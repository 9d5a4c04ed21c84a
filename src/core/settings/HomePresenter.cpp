/*
 * Derives the Home pane's content as a plain value. The static page() turns a configuration, a
 * trust flag, the switch counters, the version and the chords held by other programs into a
 * HomePage. The member page() gathers those inputs from the shared services on each call. The
 * constructor re-emits changed on settings, counter and unavailable-shortcut signals so the pane
 * calls page() again, while trust is cached and changes only through refreshTrust. The only writes
 * are turning launch at login on and resetting the counters.
 */
#include "core/settings/HomePresenter.h"

#include "core/apps/Permissions.h"
#include "core/config/SettingsStore.h"
#include "core/settings/DesktopFacts.h"
#include "core/settings/SettingsTexts.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/shortcuts/ParsedShortcut.h"

#include <algorithm>

namespace ovrik {

namespace {

// Joins names English-style: {"Mail", "Notes", "Music"} gives "Mail, Notes and Music", one name
// stands alone and an empty list gives an empty string.
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// The cases are tried in order, so only the first problem shows: no trust, then no working app
// binding, then bound chords another program holds, then the ready text, which names the search
// chord only when the palette is on and its chord has a display string.
HomeHero hero(const Config& config, bool trusted, int apps, const std::vector<ParsedShortcut>& unavailable) {
    HomeHero h;
    h.ready = trusted && apps > 0;
    h.symbol = h.ready ? "checkmark.seal.fill" : "exclamationmark.triangle.fill";
    h.tint = Color::system(h.ready ? SystemColor::green : SystemColor::orange);
    h.title = h.ready ? "Ovrik is active" : "Finish setup";
    if (!trusted) {
        // The grant on X11 is a running window manager that follows EWMH; the onboarding window
        // says how to get one.
        h.subtitle = "Start a window manager that supports EWMH so Ovrik can switch windows for you.";
        h.action = HomeAction::openSetupHelp;
        h.actionTitle = "Show Setup";
    } else if (apps == 0) {
        h.subtitle = "Add your first app shortcut to start jumping between windows.";
        h.action = HomeAction::addShortcut;
        h.actionTitle = "Add Shortcut";
    } else if (auto held = unavailableShortcutNames(config, unavailable); !held.empty()) {
        // Armed, but not every chord reaches us: the window manager usually keeps a few for itself.
        h.symbol = "exclamationmark.triangle.fill";
        h.tint = Color::system(SystemColor::orange);
        // ready stays true and no action is set, so this hero only explains; two held chords read
        // "A and B do not work: ... already uses them. Choose other shortcuts, ...".
        h.subtitle =
            listed(held) + (held.size() == 1 ? " does" : " do") +
            " not work: another program, often the window manager, already uses " +
            (held.size() == 1 ? "it" : "them") +
            (held.size() == 1 ? ". Choose another shortcut, or free it in that program's settings."
                              : ". Choose other shortcuts, or free them in that program's settings.");
    } else if (auto search = ParsedShortcut::displayString(config.palette.shortcut);
               config.palette.enabled && search) {
        h.subtitle = "Your shortcuts are armed and ready. Hold a chord, or press " + *search + " to search.";
    } else {
        h.subtitle = "Your shortcuts are armed and ready. Hold a chord to jump between windows.";
    }
    return h;
}

// Only exactly 1 takes the singular, so 0 reads "0 Switches".
std::string plural(long long value, const char* one, const char* many) {
    return value == 1 ? one : many;
}

} // namespace

HomePresenter::HomePresenter(const SettingsServices& services)
    : settings_(services.settings), stats_(services.stats), permissions_(services.permissions),
      unavailable_(services.unavailableShortcuts), desktop_(services.desktopFacts),
      version_(services.version) {
    // Read once here and then kept; it changes only through refreshTrust, called from the desktop
    // signal or by the shell.
    trusted_ = readTrust();
    auto notify = [this](const auto&...) { changed.emit(); };
    configChanged_ = settings_->configChanged.connect([notify](const Config&) { notify(); });
    // Stats and unavailable-shortcut services may be absent; the page then shows zero switches, no
    // bars and no held chords.
    if (stats_) {
        countsChanged_ = stats_->countsChanged.connect([notify](const auto&) { notify(); });
        totalChanged_ = stats_->totalChanged.connect([notify](long long) { notify(); });
    }
    if (unavailable_)
        unavailableChanged_ = unavailable_->unavailableShortcutsChanged.connect(notify);
    // The page says what the window manager allows now: a manager that goes while Home is open
    // takes the hero and the first step back with it, at the moment the shell hears of it.
    if (desktop_)
        desktopChanged_ = desktop_->changed.connect([this] { refreshTrust(); });
}

// A disabled binding or one whose chord does not parse is not counted, so the hero can still ask
// for a first shortcut while bindings exist.
int HomePresenter::appCount(const Config& config) {
    return static_cast<int>(
        std::count_if(config.applications.begin(), config.applications.end(), [](const auto& e) {
            return e.second.enabled && ParsedShortcut::parse(e.second.shortcut).has_value();
        }));
}

int HomePresenter::spaceCount(const Config& config) {
    return static_cast<int>(
        std::count_if(config.spaces.begin(), config.spaces.end(), [](const SpaceBinding& b) {
            return b.enabled && ParsedShortcut::parse(b.shortcut).has_value();
        }));
}

// The first count is taken as the longest, so the list is expected largest first: counts 40, 20
// and 5 give 60, 30 and 7.5. Negative counts clamp to 0; an empty list gives no widths.
std::vector<double> HomePresenter::barWidths(const std::vector<TopApp>& top) {
    std::vector<double> widths;
    const double longest = top.empty() ? 1.0 : static_cast<double>(top.front().count);
    for (const TopApp& app : top)
        widths.push_back(longest > 0 ? std::max(0.0, static_cast<double>(app.count) * kLongestBar / longest)
                                     : 0.0);
    return widths;
}

HomePage HomePresenter::page(const Config& config, bool trusted, long long total,
                             const std::vector<TopApp>& top, const std::string& version,
                             const std::vector<ParsedShortcut>& unavailable) {
    const int apps = appCount(config);
    const int spaces = spaceCount(config);
    HomePage p;
    p.hero = hero(config, trusted, apps, unavailable);
    p.steps = {{
        {trusted, "Run an EWMH window manager", "Lets Ovrik read windows and switch them.", "Open",
         HomeAction::openSetupHelp},
        {apps > 0, "Add your first shortcut", "Bind a keyboard shortcut to an app you switch to often.",
         "Add", HomeAction::addShortcut},
        {config.options.launchAtLogin, "Launch at login", "Keep Ovrik running every time you log in.",
         "Enable", HomeAction::enableLaunchAtLogin},
    }};
    // The checklist hides only when all three steps are done; trust and one working app without
    // launch at login gives progress "2 of 3".
    const auto done = std::count_if(p.steps.begin(), p.steps.end(), [](const HomeStep& s) { return s.done; });
    p.showsChecklist = done < static_cast<long>(p.steps.size());
    p.progress = std::to_string(done) + " of " + std::to_string(p.steps.size());
    p.stats = {{
        {"keyboard.fill", Color::system(SystemColor::blue), apps,
         plural(apps, "App shortcut", "App shortcuts")},
        {"rectangle.split.3x1.fill", Color::system(SystemColor::purple), spaces,
         plural(spaces, "Desktop shortcut", "Desktop shortcuts")},
        {"bolt.fill", Color::system(SystemColor::orange), total, plural(total, "Switch", "Switches")},
    }};
    const auto widths = barWidths(top);
    // Widths cover the whole list but at most kTopLimit rows are kept; an empty list leaves the
    // card hidden.
    for (std::size_t i = 0; i < top.size() && i < kTopLimit; ++i)
        p.mostSwitched.push_back({top[i], widths[i]});
    p.footer = "Ovrik " + SettingsTexts::versionOrHyphen(version);
    return p;
}

HomePage HomePresenter::page() const {
    // Without stats the total is 0 and the most-switched list is empty.
    const long long total = stats_ ? stats_->total() : 0;
    const auto top = stats_ ? stats_->topApps(kTopLimit) : std::vector<TopApp>{};
    const auto unavailable =
        unavailable_ ? unavailable_->unavailableShortcuts() : std::vector<ParsedShortcut>{};
    return page(settings_->config(), trusted_, total, top, version_, unavailable);
}

bool HomePresenter::readTrust() const {
    return permissions_ && permissions_->isGranted(Permission::accessibility);
}

void HomePresenter::refreshTrust() {
    // Emits only when trust actually flips, so repeated checks with no change do not rebuild the
    // pane.
    const bool now = readTrust();
    if (now == trusted_)
        return;
    trusted_ = now;
    changed.emit();
}

void HomePresenter::enableLaunchAtLogin() {
    // Saved only when it changes; the shell registers the login item when it applies it.
    settings_->update([](Config& c) { c.options.launchAtLogin = true; });
}

void HomePresenter::resetStats() {
    // Does nothing without a stats service.
    if (stats_)
        stats_->reset();
}

} // namespace ovrik
