/*
 * Keeps a configuration file in a simulated file system, with a SettingsStore reading it through a
 * directory watch. It also fills in the basic services every pane gets. saved() decodes the file
 * as written, and editFile stands in for a hand edit by writing the file and advancing simulated
 * time.
 */
#pragma once

#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsServices.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimUrlOpener.h"

#include <memory>
#include <string>

namespace ovrik::test {

// A settings store over a simulated configuration file, and the panes' services around it.
struct SettingsFixture {
    // Tests that write raw JSON use this same path.
    static constexpr const char* kConfigPath = "/home/user/.config/ovrik/config.json";

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    // Built from the runtime and file system above, so it is declared after them.
    std::shared_ptr<sim::SimDirectoryWatcher> watcher =
        std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
    std::shared_ptr<sim::SimUrlOpener> opener = std::make_shared<sim::SimUrlOpener>();
    std::shared_ptr<SettingsStore> store;
    SettingsServices services;

    explicit SettingsFixture(const Config& initial = Config{}) {
        // The directory and file are written before the store exists, so the store finds the
        // initial configuration.
        fs->createDirectories("/home/user/.config/ovrik");
        fs->write(kConfigPath, *ConfigCodec::encode(initial));
        store = std::make_shared<SettingsStore>(std::make_shared<FileConfigStore>(*runtime, fs, watcher), fs);
        services.settings = store;
        services.urlOpener = opener;
        services.version = "1.0.0";
        services.makerUrl = "https://maker.example/";
        services.feedbackEmail = "feedback@maker.example";
    }

    // The configuration file as saved.
    Config saved() const { return ConfigCodec::decode(*fs->read(kConfigPath)).value_or(Config{}); }
    // A hand edit of the file, picked up by the folder watch.
    void editFile(const Config& config) {
        fs->write(kConfigPath, *ConfigCodec::encode(config));
        // Half a simulated second lets the folder watch deliver the change before the caller
        // checks the view.
        runtime->advanceSeconds(0.5);
    }
};

} // namespace ovrik::test
