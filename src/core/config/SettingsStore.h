#pragma once

#include "core/config/ConfigStore.h"
#include "core/support/Binding.h"
#include "core/support/Signal.h"
#include "platform/FileSystem.h"
#include "platform/Runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The one model through which the program reads and edits the configuration. Every edit is
// made on a copy and saved only when the copy differs; the adopted configuration then comes
// back through the configuration store's change notification, never by direct assignment, so
// the file, the store and the views stay in step. Hand edits picked up by the folder watch
// arrive by the same road. Main thread only.
class SettingsStore {
public:
    using Tokens = std::vector<std::string>;
    using Mutation = std::function<void(Config&)>;

    struct NamedApplication {
        std::string name;
        ApplicationConfig config;
        bool operator==(const NamedApplication&) const = default;
    };

    // Prepares the store (default file when missing, first read), takes its configuration,
    // listens to its changes and starts its watch. `fileSystem` serves the backup file.
    SettingsStore(std::shared_ptr<ConfigStore> configStore, std::shared_ptr<platform::FileSystem> fileSystem);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The adopted configuration: what every part of the program reads, never the configuration
    // store behind it.
    const Config& config() const { return config_; }
    // Publishes each adopted configuration to the views.
    Signal<Config> configChanged;
    // Called after every adopted change, once the views have it.
    std::function<void(const Config&)> onConfigChanged;

    // The single edit primitive: nothing is written, published or called when the mutation
    // leaves the configuration as it was.
    void update(const Mutation& mutation);
    void reload();
    void stopWatching();
    std::string fileURL() const;

    // What is known of the configuration file on disk (why it cannot be used, what reading it
    // left out, where a copy of it was kept), for the note above every pane.
    ConfigFileStatus fileStatus() const { return configStore_->fileStatus(); }
    Signal<> fileStatusChanged;
    // The user has read where the last copy went.
    void forgetKeptCopy() { configStore_->forgetKeptCopy(); }

    // Application bindings, keyed by display name.
    std::vector<NamedApplication> sortedApplications() const;
    void removeApplication(const std::string& name);
    // The binding already using the chord of `tokens` (disabled ones too), other than `ignoring`.
    std::optional<std::string>
    conflictingApplication(const Tokens& tokens,
                           const std::optional<std::string>& ignoring = std::nullopt) const;
    // Only for an existing binding; an empty list is stored as an empty shortcut.
    void setApplicationShortcut(const Tokens& tokens, const std::string& name);
    // Sets `name`, after removing `replacing` when that is another name: a rename in one save.
    void upsertApplication(const std::string& name, const ApplicationConfig& config,
                           const std::optional<std::string>& replacing = std::nullopt);

    // Desktop bindings.
    std::optional<SpaceBinding> spaceBinding(int64_t position) const;
    // An empty list removes the position's bindings; otherwise the first binding of the position
    // takes the chord, or a new enabled binding is appended.
    void setSpaceShortcut(const Tokens& tokens, int64_t position);
    void setSpaceEnabled(bool enabled, int64_t position);
    void removeSpaceBinding(int64_t position);
    // Control+Alt+digit for desktops 1 to min(count, 9) that have no binding, wherever that
    // chord is free.
    void applyDefaultSpaceShortcuts(int64_t count);
    // The modifiers of those chords, before the digit. Control+Alt+digit is left free by the
    // common window managers, which keep Super+digit and Control+digit (or F-keys) for
    // themselves.
    static const Tokens& defaultSpaceModifiers();
    // The first binding already using the chord: an application's name, else "Desktop N".
    std::optional<std::string>
    conflictingBinding(const Tokens& tokens, std::optional<int64_t> ignoringPosition = std::nullopt) const;

    // Bindings for the panes' controls.
    Binding<bool> paletteEnabledBinding();
    Binding<Tokens> paletteShortcutBinding();
    template <class T> Binding<T> paletteBinding(T CommandPaletteConfig::*field) {
        return fieldBinding<T>([field](Config& c) -> T& { return c.palette.*field; });
    }
    template <class T> Binding<T> optionBinding(T Options::*field) {
        return fieldBinding<T>([field](Config& c) -> T& { return c.options.*field; });
    }

    // Backup. Export writes the adopted configuration in the file's own encoding, replacing
    // the target atomically; a failure is logged and reported.
    bool exportConfig(const std::string& path, platform::IoError* error = nullptr) const;

    // Import adopts a backup through the configuration store, which keeps what it replaces as a
    // copy first. A file over the configuration file's own size limit is refused unread. Any
    // JSON object is taken, `{}` included: every section it lacks takes its default.
    enum class ImportFailure { unreadable, notSettings, tooLarge, notSaved };
    struct ImportResult {
        std::optional<ImportFailure> failure; // none: imported
        std::uint64_t size = 0;               // of a file refused as too large
        std::vector<ConfigRepair> repairs;    // what reading the backup left out or changed
        bool withoutSections = false;         // imported, but it had none: all is at its defaults
        explicit operator bool() const { return !failure; }
    };
    // Reads and adopts at once.
    ImportResult importConfig(const std::string& path);
    // Reads and decodes on a queue of its own, then adopts on the main queue and calls `done`
    // there; imports started one after another are adopted in that order. Nothing is adopted
    // once this store is gone.
    void importConfig(const std::string& path, platform::Runtime& runtime,
                      std::function<void(const ImportResult&)> done);

private:
    void adopt(const Config& config);

    // A backup as read off the main thread: the decoded configuration, or why there is none.
    struct BackupReading {
        std::optional<Config> config;
        ImportResult result;
    };
    static BackupReading readBackup(const platform::FileSystem& files, const std::string& path);
    ImportResult adoptBackup(const std::string& path, BackupReading reading);

    template <class T> Binding<T> fieldBinding(std::function<T&(Config&)> field) {
        std::weak_ptr<SettingsStore*> alive = alive_;
        return Binding<T>{
            [alive, field]() -> T {
                auto self = alive.lock();
                if (!self)
                    return T{};
                return field((*self)->config_);
            },
            [alive, field](const T& value) {
                if (auto self = alive.lock())
                    (*self)->update([&](Config& c) { field(c) = value; });
            },
        };
    }

    std::shared_ptr<ConfigStore> configStore_;
    std::shared_ptr<platform::FileSystem> fileSystem_;
    Config config_;
    platform::QueuePtr importQueue_;
    // Late callbacks (the bindings, an import's adoption) hold this weakly.
    std::shared_ptr<SettingsStore*> alive_;
    Connection storeChanged_;
    Connection storeFileStatusChanged_;
};

} // namespace ovrik
