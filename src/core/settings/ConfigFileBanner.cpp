/*
 * Builds the single banner the settings window shows for the configuration file, chosen by weight.
 * A failed save comes first, then a file that can't be used (not JSON, too large or unreadable),
 * then parts left out or unbound shortcuts, then a kept copy, else nothing. forStatus depends only
 * on its arguments. current gathers those arguments from the settings store and runs
 * unboundShortcuts on the configuration in force. The helpers in the anonymous namespace supply
 * wording shared by several banners.
 */
#include "core/settings/ConfigFileBanner.h"

#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsTexts.h"
#include "core/shortcuts/ParsedShortcut.h"

namespace ovrik {

namespace {

// Only an ASCII lowercase first byte is raised. Any other first byte, including the start of a
// UTF-8 sequence, is left as it is.
std::string capitalized(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string limitText() {
    return fileSizeText(FileConfigStore::kMaxFileBytes);
}

// The first four reasons end with the shared clause `before`; the last two are whole sentences of
// their own.
std::string keptBecause(KeptCopy::Reason reason) {
    const std::string before = ", so it was kept before Ovrik saved over it.";
    switch (reason) {
    case KeptCopy::Reason::changedOnDisk:
        return "It had changed since Ovrik last read it" + before;
    case KeptCopy::Reason::notJson:
        return "It couldn't be read" + before;
    case KeptCopy::Reason::tooLarge:
        return "It was over the " + limitText() + " limit" + before;
    case KeptCopy::Reason::partlyRead:
        return "Ovrik couldn't use all of it" + before;
    case KeptCopy::Reason::replacedByImport:
        return "The imported settings replaced it.";
    case KeptCopy::Reason::unfinishedSave:
        return "A save that Ovrik did not finish had left it aside.";
    }
    // Reached only for a value outside the enumerators, giving an empty line.
    return {};
}

} // namespace

std::vector<std::string> ConfigFileBanner::unboundShortcuts(const Config& config) {
    std::vector<std::string> lines;
    // A line is added only when ParsedShortcut reports a problem for the tokens, and it quotes the
    // literal tokens and the problem text.
    auto add = [&](const std::string& owner, const std::vector<std::string>& tokens) {
        if (auto problem = ParsedShortcut::problem(tokens))
            lines.push_back("The shortcut " + ParsedShortcut::literal(tokens) + " of " + owner +
                            " is left unbound: " + *problem + ".");
    };
    // Disabled bindings are skipped. Application bindings are listed first, then desktop bindings
    // named by their position.
    for (const auto& [name, app] : config.applications)
        if (app.enabled)
            add(SettingsTexts::quoted(name), app.shortcut);
    for (const auto& binding : config.spaces)
        if (binding.enabled)
            add("desktop " + std::to_string(binding.position), binding.shortcut);
    return lines;
}

std::optional<ConfigFileBanner> ConfigFileBanner::forStatus(const ConfigFileStatus& status,
                                                            const std::string& filePath, bool hotReload,
                                                            const std::vector<std::string>& unboundShortcuts,
                                                            bool trayMenu) {
    using Problem = ConfigFileStatus::Problem;
    // Splits at the last slash: "/a/b/config.json" gives the name "config.json" and the folder
    // "/a/b", while a bare "config.json" gives the folder ".".
    const auto slash = filePath.find_last_of('/');
    const std::string name = filePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string folder = slash == std::string::npos ? std::string(".") : filePath.substr(0, slash);

    // Without a tray there is no menu to reload from: a new start reads the file.
    const std::string keeps =
        hotReload  ? "Ovrik keeps the settings it had and reads the file again as soon as it is fixed."
        : trayMenu ? "Ovrik keeps the settings it had. Once the file is fixed, choose Reload Config in the "
                     "tray menu."
                   : "Ovrik keeps the settings it had. Once the file is fixed, quit Ovrik and start it "
                     "again to read it.";
    // Used only where the file was read but not used. An unreadable file gets no such line, since
    // no copy of it can be kept.
    const std::string copyFirst =
        "Changing a setting here saves over the file, keeping what it holds now as a copy beside it first.";

    ConfigFileBanner banner;
    // The user's latest act comes first: the control they changed has just gone back.
    if (status.saveFailure) {
        banner.kind = Kind::error;
        banner.symbol = "exclamationmark.circle";
        const std::string& why = *status.saveFailure;
        // A read-only file is recognised by that substring in the failure text. Any other failure
        // quotes its reason in the title instead.
        if (why.find("read-only") != std::string::npos) {
            banner.title = name + " is read-only: changes made here can't be saved";
            banner.lines.push_back(
                "Ovrik doesn't replace a file you made read-only. Make it writable to change "
                "settings here.");
        } else {
            banner.title = "Your change couldn't be saved to " + name + ": " + why;
        }
        // Both save-failure branches end here, because after the failure the store again holds the
        // file's settings.
        banner.lines.push_back("The settings shown are the ones " + name + " holds.");
        return banner;
    }
    switch (status.problem) {
    case Problem::undecodable: {
        banner.kind = Kind::error;
        banner.symbol = "exclamationmark.circle";
        // Both line and column must be known. Without them, the title says the file isn't a JSON
        // object.
        if (status.line && status.column) {
            banner.title = name + " can't be used: it isn't valid JSON at line " +
                           std::to_string(*status.line) + ", column " + std::to_string(*status.column);
            // The reason without the parser's own "not valid JSON: … at line L, column C".
            std::string reason = status.detail;
            if (reason.starts_with("not valid JSON: "))
                reason = reason.substr(16);
            if (auto at = reason.rfind(" at line "); at != std::string::npos)
                reason = reason.substr(0, at);
            banner.lines.push_back(capitalized(reason) + ".");
        } else {
            banner.title = name + " can't be used: it isn't a JSON object";
        }
        banner.lines.push_back(keeps);
        banner.lines.push_back(copyFirst);
        return banner;
    }
    case Problem::tooLarge:
        banner.kind = Kind::error;
        banner.symbol = "exclamationmark.circle";
        // When the size is unknown, the word "larger" stands in its place.
        banner.title = name + " can't be used: it is " +
                       (status.size ? fileSizeText(*status.size) : "larger") + ", over the " + limitText() +
                       " limit";
        banner.lines = {keeps, copyFirst};
        return banner;
    case Problem::unreadable:
        banner.kind = Kind::error;
        banner.symbol = "exclamationmark.circle";
        banner.title = name + " can't be read: " + status.detail;
        banner.lines = {
            "Ovrik keeps the settings it had. Changes made here can't be saved until Ovrik can read "
            "the file, so that a copy of it is kept first."};
        return banner;
    case Problem::none:
        break;
    }

    // Repairs come first, each capitalised and ended with a full stop, followed by the
    // unbound-shortcut lines as given. n counts both kinds.
    if (!status.repairs.empty() || !unboundShortcuts.empty()) {
        std::vector<std::string> parts;
        for (const auto& repair : status.repairs)
            parts.push_back(capitalized(repair.describe()) + ".");
        parts.insert(parts.end(), unboundShortcuts.begin(), unboundShortcuts.end());
        const std::size_t n = parts.size();
        banner.kind = Kind::warning;
        banner.symbol = "exclamationmark.triangle.fill";
        banner.title = "Ovrik couldn't use " +
                       (n == 1 ? std::string("one part") : std::to_string(n) + " parts") + " of " + name;
        // Lists at most kMostRepairsListed parts. With 6 parts, 4 are shown and "And 2 more"
        // follows.
        for (std::size_t i = 0; i < n && i < kMostRepairsListed; ++i)
            banner.lines.push_back(parts[i]);
        if (n > kMostRepairsListed)
            banner.lines.push_back("And " + std::to_string(n - kMostRepairsListed) +
                                   " more; the log names each.");
        // A shortcut that is no chord is written back as it stands; only what reading left out
        // would be lost to a save.
        if (!status.repairs.empty())
            banner.lines.push_back(
                "The next change made here keeps the file as it is now as a copy beside it first.");
        return banner;
    }

    // Reached only with no error and nothing left out, so a kept copy never appears beside a
    // warning. It is the one dismissible banner.
    if (status.keptCopy) {
        const std::string& copy = status.keptCopy->path;
        const auto copySlash = copy.find_last_of('/');
        banner.kind = Kind::notice;
        banner.symbol = "doc.on.doc";
        banner.title = "Your " + name + " was kept as " +
                       SettingsTexts::quoted(copy.substr(copySlash == std::string::npos ? 0 : copySlash + 1));
        banner.lines = {keptBecause(status.keptCopy->reason), "It is in " + folder + "."};
        banner.dismissible = true;
        return banner;
    }
    return std::nullopt;
}

std::optional<ConfigFileBanner> ConfigFileBanner::current(const SettingsStore& settings, bool trayMenu) {
    const Config& config = settings.config();
    // The configuration is read once, so the hot-reload flag and the unbound-shortcut lines both
    // describe the same configuration.
    return forStatus(settings.fileStatus(), settings.fileURL(), config.options.hotReloadConfig,
                     unboundShortcuts(config), trayMenu);
}

} // namespace ovrik
