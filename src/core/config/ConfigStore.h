#pragma once

#include "core/config/Config.h"
#include "core/config/ConfigFileStatus.h"
#include "core/support/Signal.h"

#include <string>

namespace ovrik {

// Owns the configuration in force and the file it lives in. Shared by reference; used on the
// main thread only. The program reads and edits it through the settings store alone, which
// listens to both signals below; anything else that wants to hear changes connects beside it.
class ConfigStore {
public:
    virtual ~ConfigStore() = default;

    // A copy of the configuration in force.
    virtual Config current() const = 0;
    // Path of the configuration file, fixed for the life of the store.
    virtual const std::string& fileURL() const = 0;
    // Whether any entry exists at fileURL(), a dangling link included.
    virtual bool fileExists() const = 0;
    // Reads and decodes the file and adopts the result; on any failure nothing changes.
    virtual void reload() = 0;
    // Writes the configuration and adopts it; false (and nothing adopted) when it was not written.
    // What the file held is kept as a copy first unless it is what the store last read whole or
    // wrote itself.
    virtual bool save(const Config& config) = 0;
    // As save(), for a configuration that replaces the user's as a whole (an imported backup):
    // what the file held is kept as a copy first unless it is exactly what is written.
    virtual bool replace(const Config& config) { return save(config); }
    // Writes the default configuration when nothing exists at fileURL(); true when it wrote.
    virtual bool createDefaultIfMissing() = 0;
    // Watches the file's folder and reloads after changes, when the configuration in force asks
    // for hot reload and no watch runs yet.
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;

    // What is known of the file on disk: why it cannot be used, what reading it repaired, the
    // last copy kept of it.
    virtual ConfigFileStatus fileStatus() const { return {}; }
    // The user has read where the last copy went.
    virtual void forgetKeptCopy() {}

    // Emitted with the new configuration, after it was adopted, whenever the one in force changes.
    Signal<Config> changed;
    // Emitted whenever fileStatus() changes.
    Signal<> fileStatusChanged;
};

} // namespace ovrik
