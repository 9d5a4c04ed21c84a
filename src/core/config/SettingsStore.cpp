/*
 * Keeps the program's working copy of the configuration and routes every edit through a
 * ConfigStore. An edit copies config_, changes the copy, and asks the store to save it. The
 * store's changed signal, connected in the constructor, then calls adopt, which replaces config_,
 * notifies the views, switches the folder watch and runs onConfigChanged. Shortcut checks compare
 * parsed chords rather than raw token lists. Export and import go through ConfigCodec and the
 * FileSystem; the asynchronous import reads on its own serial queue and adopts on the main queue.
 */
#include "core/config/SettingsStore.h"

#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/support/Log.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>

namespace ovrik {

namespace {

// A list that does not parse matches nothing.
bool sameChord(const std::optional<ParsedShortcut>& chord, const std::vector<std::string>& tokens) {
    // A missing chord on the asking side also matches nothing, so an unparseable query never
    // reports a conflict.
    if (!chord)
        return false;
    auto other = ParsedShortcut::parse(tokens);
    return other && *other == *chord;
}

// Positions may repeat in spaces, and only the first match is returned. Edits through this pointer
// touch that one binding.
SpaceBinding* firstBinding(Config& c, int64_t position) {
    auto it = std::find_if(c.spaces.begin(), c.spaces.end(),
                           [&](const SpaceBinding& b) { return b.position == position; });
    return it == c.spaces.end() ? nullptr : &*it;
}

} // namespace

SettingsStore::SettingsStore(std::shared_ptr<ConfigStore> configStore,
                             std::shared_ptr<platform::FileSystem> fileSystem)
    : configStore_(std::move(configStore)), fileSystem_(std::move(fileSystem)),
      alive_(std::make_shared<SettingsStore*>(this)) {
    // Order matters here. The file exists and has been read before config_ is taken, and both
    // signals are connected before the watch starts, so a change the watch reports reaches adopt.
    configStore_->createDefaultIfMissing();
    configStore_->reload();
    config_ = configStore_->current();
    // The connections end with this store.
    storeChanged_ = configStore_->changed.connect([this](const Config& config) { adopt(config); });
    storeFileStatusChanged_ = configStore_->fileStatusChanged.connect([this] { fileStatusChanged.emit(); });
    configStore_->startWatching();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::adopt(const Config& config) {
    config_ = config;
    configChanged.emit(config_);
    // hotReloadConfig is checked on every adoption, so turning it off, whether in the file or
    // through a pane, stops the watch immediately.
    if (config_.options.hotReloadConfig)
        configStore_->startWatching();
    else
        configStore_->stopWatching();
    if (onConfigChanged)
        onConfigChanged(config_);
}

void SettingsStore::update(const Mutation& mutation) {
    Config copy = config_;
    mutation(copy);
    // A mutation that finds nothing to change ends here; setting the shortcut of an application
    // that does not exist is one example.
    if (copy == config_)
        return;
    // On success the store adopts the copy and calls back before returning. A failure is logged
    // and reported by the store, and the edit is dropped: the views are told again what is in
    // force, so that a control the user just changed goes back to what the file holds.
    if (!configStore_->save(copy))
        configChanged.emit(config_);
}

void SettingsStore::reload() {
    configStore_->reload();
}

void SettingsStore::stopWatching() {
    configStore_->stopWatching();
}

std::string SettingsStore::fileURL() const {
    return configStore_->fileURL();
}

std::vector<SettingsStore::NamedApplication> SettingsStore::sortedApplications() const {
    std::vector<NamedApplication> list;
    for (const auto& [name, app] : config_.applications)
        list.push_back({name, app});
    // stable_sort keeps names that compare equal ignoring case, such as Mail and mail, in the
    // order the applications container yields them.
    std::stable_sort(list.begin(), list.end(), [](const NamedApplication& a, const NamedApplication& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return list;
}

void SettingsStore::removeApplication(const std::string& name) {
    update([&](Config& c) { c.applications.erase(name); });
}

std::optional<std::string>
SettingsStore::conflictingApplication(const Tokens& tokens,
                                      const std::optional<std::string>& ignoring) const {
    // A list that does not parse conflicts with nothing.
    auto chord = ParsedShortcut::parse(tokens);
    if (!chord)
        return std::nullopt;
    for (const auto& [name, app] : config_.applications) {
        // This skip lets a binding being edited avoid conflicting with itself.
        if (ignoring && name == *ignoring)
            continue;
        if (sameChord(chord, app.shortcut))
            return name;
    }
    return std::nullopt;
}

void SettingsStore::setApplicationShortcut(const Tokens& tokens, const std::string& name) {
    update([&](Config& c) {
        if (auto it = c.applications.find(name); it != c.applications.end())
            it->second.shortcut = tokens;
    });
}

void SettingsStore::upsertApplication(const std::string& name, const ApplicationConfig& config,
                                      const std::optional<std::string>& replacing) {
    update([&](Config& c) {
        // Erasing the old name before writing the new one makes a rename a single saved change.
        // When both names are the same, the entry is simply overwritten.
        if (replacing && *replacing != name)
            c.applications.erase(*replacing);
        c.applications[name] = config;
    });
}

std::optional<SpaceBinding> SettingsStore::spaceBinding(int64_t position) const {
    for (const auto& b : config_.spaces)
        if (b.position == position)
            return b;
    return std::nullopt;
}

void SettingsStore::setSpaceShortcut(const Tokens& tokens, int64_t position) {
    update([&](Config& c) {
        // An empty list removes every binding at the position, not just the first.
        if (tokens.empty()) {
            std::erase_if(c.spaces, [&](const SpaceBinding& b) { return b.position == position; });
        } else if (auto* binding = firstBinding(c, position)) {
            binding->shortcut = tokens;
        } else {
            c.spaces.push_back(SpaceBinding{position, tokens, true});
        }
    });
}

void SettingsStore::setSpaceEnabled(bool enabled, int64_t position) {
    update([&](Config& c) {
        // Only the first binding at the position changes. A position with no binding leaves the
        // copy equal, so nothing is saved.
        if (auto* binding = firstBinding(c, position))
            binding->enabled = enabled;
    });
}

void SettingsStore::removeSpaceBinding(int64_t position) {
    update([&](Config& c) {
        std::erase_if(c.spaces, [&](const SpaceBinding& b) { return b.position == position; });
    });
}

void SettingsStore::applyDefaultSpaceShortcuts(int64_t count) {
    // A count of zero or less does nothing. Positions stop at 9 because each chord ends in a
    // single digit.
    if (count < 1)
        return;
    update([&](Config& c) {
        // All positions are filled in one mutation, so the batch is one save. For a count of 12,
        // positions 1 to 9 are tried. A position already bound is skipped, as is one whose
        // control, option, digit chord an application or desktop already uses.
        for (int64_t p = 1; p <= std::min<int64_t>(count, 9); ++p) {
            if (firstBinding(c, p))
                continue;
            Tokens candidate = defaultSpaceModifiers();
            candidate.push_back(std::to_string(p));
            // A candidate that does not parse is skipped rather than stored.
            auto chord = ParsedShortcut::parse(candidate);
            if (!chord)
                continue;
            bool taken =
                std::any_of(c.applications.begin(), c.applications.end(),
                            [&](const auto& entry) { return sameChord(chord, entry.second.shortcut); }) ||
                std::any_of(c.spaces.begin(), c.spaces.end(),
                            [&](const SpaceBinding& b) { return sameChord(chord, b.shortcut); });
            if (!taken)
                c.spaces.push_back(SpaceBinding{p, std::move(candidate), true});
        }
    });
}

const SettingsStore::Tokens& SettingsStore::defaultSpaceModifiers() {
    // The list is built once, on the first call, and shared by every caller.
    static const Tokens modifiers{"control", "option"};
    return modifiers;
}

std::optional<std::string> SettingsStore::conflictingBinding(const Tokens& tokens,
                                                             std::optional<int64_t> ignoringPosition) const {
    auto chord = ParsedShortcut::parse(tokens);
    if (!chord)
        return std::nullopt;
    // Applications are checked first and are never ignored, so they are named ahead of any desktop
    // using the same chord.
    for (const auto& [name, app] : config_.applications)
        if (sameChord(chord, app.shortcut))
            return name;
    for (const auto& b : config_.spaces) {
        if (ignoringPosition && b.position == *ignoringPosition)
            continue;
        if (sameChord(chord, b.shortcut))
            return "Desktop " + std::to_string(b.position);
    }
    return std::nullopt;
}

Binding<bool> SettingsStore::paletteEnabledBinding() {
    return paletteBinding(&CommandPaletteConfig::enabled);
}

Binding<SettingsStore::Tokens> SettingsStore::paletteShortcutBinding() {
    return paletteBinding(&CommandPaletteConfig::shortcut);
}

bool SettingsStore::exportConfig(const std::string& path, platform::IoError* error) const {
    platform::IoError failure;
    std::string encodeError;
    bool written = false;
    // An encoding failure puts the codec's message into the same IoError. Both kinds of failure
    // are then logged and reported the same way.
    if (auto bytes = ConfigCodec::encode(config_, &encodeError)) {
        written = fileSystem_->writeAtomically(path, *bytes, &failure);
    } else {
        failure.message = encodeError;
    }
    if (written)
        return true;
    Log::config.error("failed to export settings to %{public}s: %{public}s", path, failure.message);
    if (error)
        *error = failure;
    return false;
}

// This uses no member state, so it can run on the import queue while the main thread keeps editing
// config_.
SettingsStore::BackupReading SettingsStore::readBackup(const platform::FileSystem& files,
                                                       const std::string& path) {
    BackupReading reading;
    platform::IoError error;
    // The configuration file's own limit: a larger backup could never be read back from it.
    auto bytes = files.readAtMost(path, FileConfigStore::kMaxFileBytes, &error);
    if (!bytes) {
        // EFBIG from the bounded read means the file is over the limit. The reported size comes
        // from a separate lookup and is 0 when that lookup fails.
        if (error.code == EFBIG) {
            reading.result.failure = ImportFailure::tooLarge;
            reading.result.size = files.fileSize(path).value_or(0);
        } else {
            reading.result.failure = ImportFailure::unreadable;
        }
        return reading;
    }
    ConfigReadReport report;
    reading.config = ConfigCodec::decode(*bytes, &report);
    if (!reading.config) {
        reading.result.failure = ImportFailure::notSettings;
        return reading;
    }
    reading.result.repairs = std::move(report.repairs);
    reading.result.withoutSections = !report.hasSections;
    return reading;
}

SettingsStore::ImportResult SettingsStore::adoptBackup(const std::string& path, BackupReading reading) {
    ImportResult& result = reading.result;
    if (result.failure) {
        // The messages are indexed by ImportFailure's value, so they follow the enum order:
        // unreadable, notSettings, tooLarge, notSaved. Reordering one means reordering the other.
        static constexpr const char* why[] = {"it cannot be read", "it is not a JSON object",
                                              "it is over the size limit",
                                              "the configuration file was not saved"};
        Log::config.error("not importing settings from %{public}s: %{public}s", path,
                          why[static_cast<int>(*result.failure)]);
        return result;
    }
    // Repairs are logged but do not stop the import, and the backup is still adopted.
    for (const auto& repair : result.repairs)
        Log::config.error("in %{public}s, %{public}s", path, repair.describe());
    if (result.withoutSections)
        Log::config.notice(
            "%{public}s has none of the sections; importing it sets every setting to its default", path);
    // Straight to the store, not through update(): the file is rewritten even when the backup
    // equals the configuration in force.
    if (!configStore_->replace(*reading.config))
        result.failure = ImportFailure::notSaved;
    return result;
}

SettingsStore::ImportResult SettingsStore::importConfig(const std::string& path) {
    return adoptBackup(path, readBackup(*fileSystem_, path));
}

void SettingsStore::importConfig(const std::string& path, platform::Runtime& runtime,
                                 std::function<void(const ImportResult&)> done) {
    // The serial queue is made on the first asynchronous import and then reused, so later imports
    // read in the order they started.
    if (!importQueue_)
        importQueue_ = runtime.makeSerialQueue("settings.import");
    std::weak_ptr<SettingsStore*> alive = alive_;
    platform::Queue& main = runtime.main();
    // The main queue is captured by reference and must outlive the queued read. The file system is
    // captured by shared pointer, so it stays alive for the read.
    importQueue_->async([alive, &main, files = fileSystem_, path, done = std::move(done)] {
        // It is held by shared pointer so the non-mutable main-queue lambda can still move the
        // decoded configuration into adoptBackup.
        auto reading = std::make_shared<BackupReading>(readBackup(*files, path));
        main.async([alive, reading, path, done] {
            auto self = alive.lock();
            // Once the store is gone, the result is dropped and done is not called.
            if (!self)
                return;
            auto result = (*self)->adoptBackup(path, std::move(*reading));
            if (done)
                done(result);
        });
    });
}

} // namespace ovrik
