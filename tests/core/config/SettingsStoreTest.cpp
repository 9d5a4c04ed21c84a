/*
 * Tests SettingsStore, the layer that edits, saves, imports and exports the configuration, by
 * running it over a simulated file system, runtime and directory watcher. The fixture writes an
 * initial configuration file, builds a FileConfigStore over it and wraps that in a SettingsStore.
 * It then records three things separately: saves, as atomic writes in the file system journal;
 * deliveries to onConfigChanged; and emissions of the configChanged signal. Each test edits
 * through store methods or bindings, or writes the file itself and advances simulated time, then
 * checks the adopted configuration and the counts. The last test uses the POSIX file system under
 * a temporary home to round-trip an export through a real file.
 */
#include "core/config/SettingsStore.h"

#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/support/Log.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace ovrik;
using Tokens = std::vector<std::string>;

namespace {

// Builds an ApplicationConfig from a bundle id and shortcut tokens; `enabled` defaults to true, so
// only disabled entries need the third argument.
ApplicationConfig app(const std::string& bundleId, Tokens shortcut, bool enabled = true) {
    return ApplicationConfig{bundleId, std::move(shortcut), enabled};
}

// The watcher is built over the runtime and this `fs`, so a test that replaces `fs` must also
// replace `watcher`, as the table-driven tests do before each `start()`.
struct SettingsTest : testing::Test {
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimDirectoryWatcher> watcher =
        std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
    std::shared_ptr<FileConfigStore> fileStore;
    std::unique_ptr<SettingsStore> store;
    // Every configuration passed to onConfigChanged, in order; an empty vector means the store
    // adopted nothing new.
    std::vector<Config> delivered;
    // Counts configChanged emissions, which can exceed `delivered`, because a failed save
    // republishes the unchanged configuration.
    int published = 0;
    // Held for the fixture's lifetime so that the counting slot stays connected.
    Connection connection;

    // A store over a configuration file that already holds `initial`.
    void start(const Config& initial = Config{}) {
        fs->createDirectories("/home/user/.config/ovrik");
        // The file must hold `initial` before FileConfigStore is constructed, so that the store
        // starts from it rather than from a fresh file.
        fs->write("/home/user/.config/ovrik/config.json", *ConfigCodec::encode(initial));
        fileStore = std::make_shared<FileConfigStore>(*runtime, fs, watcher);
        store = std::make_unique<SettingsStore>(fileStore, fs);
        store->onConfigChanged = [this](const Config& c) { delivered.push_back(c); };
        connection = store->configChanged.connect([this](const Config&) { ++published; });
        // Cleared last so that `saves()` counts only writes made by the test body, not the setup
        // above.
        fs->clearJournal();
    }
    size_t saves() const {
        // Only atomic writes to the configuration path count as saves; the plain `write` calls
        // tests use for backups never match.
        return std::count(fs->journal().begin(), fs->journal().end(),
                          "writeAtomically /home/user/.config/ovrik/config.json");
    }
    Config withApps(std::map<std::string, ApplicationConfig> apps, std::vector<SpaceBinding> spaces = {}) {
        Config c;
        c.applications = std::move(apps);
        c.spaces = std::move(spaces);
        return c;
    }
};

} // namespace

// With default options the store holds one watch on the folder, and it reports the file it was
// opened on.
TEST_F(SettingsTest, StartsFromTheFileAndWatchesIt) {
    start(withApps({{"Mail", app("org.example.Mail", {"option", "m"})}}));
    EXPECT_EQ(store->config(), fileStore->current());
    EXPECT_EQ(store->config().applications.at("Mail").bundleId, "org.example.Mail");
    EXPECT_EQ(watcher->activeWatches(), 1u);
    EXPECT_EQ(store->fileURL(), "/home/user/.config/ovrik/config.json");
}

TEST_F(SettingsTest, EditsThatChangeNothingSaveNothing) {
    Config initial = withApps({{"Mail", app("org.example.Mail", {"option", "m"})}},
                              {SpaceBinding{1, {"control", "command", "1"}, true}});
    start(initial);
    // Each entry either restores what it changes or targets something absent, so the store must
    // see that the result equals what is in force and skip the save.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"identity", [&] { store->update([](Config&) {}); }},
        {"set and restore",
         [&] {
             // Toggling twice yields the input again, which shows that the store compares results
             // rather than counting edits.
             store->update([](Config& c) {
                 c.options.alwaysShowSwitcher = !c.options.alwaysShowSwitcher;
                 c.options.alwaysShowSwitcher = !c.options.alwaysShowSwitcher;
             });
         }},
        {"remove missing app", [&] { store->removeApplication("Terminal"); }},
        {"shortcut of missing app",
         [&] {
             store->setApplicationShortcut({"option", "t"}, "Terminal");
         }},
        {"same shortcut",
         [&] {
             store->setApplicationShortcut({"option", "m"}, "Mail");
         }},
        {"same upsert",
         [&] {
             store->upsertApplication("Mail", app("org.example.Mail", {"option", "m"}), "Mail");
         }},
        {"enable missing desktop", [&] { store->setSpaceEnabled(false, 2); }},
        {"remove missing desktop", [&] { store->removeSpaceBinding(5); }},
        {"clear missing desktop", [&] { store->setSpaceShortcut({}, 5); }},
        {"defaults for 0", [&] { store->applyDefaultSpaceShortcuts(0); }},
        {"defaults for -2", [&] { store->applyDefaultSpaceShortcuts(-2); }},
        {"option at its value", [&] { store->optionBinding(&Options::centerMouseCursor).set(true); }},
        {"palette at its value", [&] { store->paletteEnabledBinding().set(true); }},
        {"palette shortcut at its value",
         [&] {
             store->paletteShortcutBinding().set({"control", "option", "space"});
         }},
    };
    // All edits run on one store; since none changes anything, each one starts from `initial`.
    for (const auto& [what, edit] : edits) {
        edit();
        EXPECT_EQ(saves(), 0u) << what;
        EXPECT_EQ(store->config(), initial) << what;
    }
    // Nothing was adopted, so neither the callback nor the signal fired.
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(published, 0);
}

TEST_F(SettingsTest, AChangingEditIsAdoptedBeforeItReturns) {
    start();
    int seenInCallback = -1;
    // Replaces the fixture callback so that the callback can also read the store's configuration
    // from inside the notification.
    store->onConfigChanged = [&](const Config& c) {
        delivered.push_back(c);
        seenInCallback = static_cast<int>(store->config().options.hudDisplayDelayMs);
    };
    store->optionBinding(&Options::hudDisplayDelayMs).set(350);
    EXPECT_EQ(store->config().options.hudDisplayDelayMs, 350);
    EXPECT_EQ(store->optionBinding(&Options::hudDisplayDelayMs).get(), 350);
    // 350 seen inside the callback shows that the store adopts the new configuration before it
    // calls onConfigChanged.
    EXPECT_EQ(seenInCallback, 350);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], store->config());
    EXPECT_EQ(published, 1);
    EXPECT_EQ(saves(), 1u);
    // The saved file decodes to exactly the adopted configuration, so the save happens as part of
    // the same edit.
    EXPECT_EQ(ConfigCodec::decode(*fs->read(store->fileURL())), store->config());
}

TEST_F(SettingsTest, AFailedSaveDropsTheEdit) {
    start();
    // Every later atomic write fails with a read-only file system error, so the save for the next
    // edit cannot succeed.
    fs->injectFailure(sim::SimFileSystem::Operation::writeAtomically, EROFS);
    store->paletteEnabledBinding().set(false);
    // The palette stays enabled, as in the default configuration, because the edit is dropped when
    // its save fails.
    EXPECT_TRUE(store->config().palette.enabled);
    EXPECT_TRUE(store->paletteEnabledBinding().get());
    EXPECT_TRUE(delivered.empty());
    // Published again as it was, so that the switch the user flipped goes back.
    EXPECT_EQ(published, 1);
}

TEST_F(SettingsTest, HotReloadOptionStartsAndStopsTheWatch) {
    start();
    // The binding is kept and set twice; each change of hotReloadConfig closes or reopens the
    // single watch.
    auto hotReload = store->optionBinding(&Options::hotReloadConfig);
    hotReload.set(false);
    EXPECT_EQ(watcher->activeWatches(), 0u);
    hotReload.set(true);
    EXPECT_EQ(watcher->activeWatches(), 1u);
}

TEST_F(SettingsTest, HandEditsReachTheViewsAndTheCallback) {
    start();
    // A hand edit, made by writing the file directly rather than through the store.
    fs->writeAtomically(store->fileURL(),
                        *ConfigCodec::encode(withApps({{"Files", app("org.example.Files", {"cmd", "f"})}})));
    // Advancing simulated time lets the watcher report the change and the store reload it; the
    // sorted view reflects the new application list.
    runtime->advanceSeconds(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(store->sortedApplications().size(), 1u);
    EXPECT_EQ(published, 1);
}

TEST_F(SettingsTest, OtherListenersOfTheFileStoreLeaveItInStepAndItStopsListeningWhenGone) {
    start();
    std::vector<Config> heardBeside;
    // A second listener on the same FileConfigStore, next to the one SettingsStore installs.
    auto beside = fileStore->changed.connect([&](const Config& c) { heardBeside.push_back(c); });
    const Config edited = withApps({{"Files", app("org.example.Files", {"cmd", "f"})}});
    fs->writeAtomically(store->fileURL(), *ConfigCodec::encode(edited));
    runtime->advanceSeconds(1);
    EXPECT_EQ(store->config(), edited);
    EXPECT_EQ(delivered, std::vector<Config>{edited});
    EXPECT_EQ(heardBeside, std::vector<Config>{edited});

    // Destroying the SettingsStore removes exactly one slot from the file store's signal, so the
    // store disconnects itself when it is destroyed.
    const size_t listeners = fileStore->changed.slotCount();
    store.reset();
    EXPECT_EQ(fileStore->changed.slotCount(), listeners - 1);
    fs->writeAtomically(fileStore->fileURL(), *ConfigCodec::encode(Config{}));
    runtime->advanceSeconds(1);
    // The remaining listener still hears the next file change, making two configurations in total.
    EXPECT_EQ(heardBeside.size(), 2u);
}

TEST_F(SettingsTest, ApplicationEdits) {
    const auto mail = app("org.example.Mail", {"option", "m"});
    const auto term = app("org.example.Term", {"option", "t"}, false);
    const auto other = app("org.example.Other", {"option", "o"});
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> edit;
        std::map<std::string, ApplicationConfig> expected;
    };
    // Each case starts from Mail and a disabled Terminal. `upsertApplication(name, config,
    // oldName)` replaces or renames; without an old name it adds.
    const Case cases[] = {
        {"upsert replacing itself",
         [&](SettingsStore& s) { s.upsertApplication("Mail", other, "Mail"); },
         {{"Mail", other}, {"Terminal", term}}},
        {"rename",
         [&](SettingsStore& s) { s.upsertApplication("Post", mail, "Mail"); },
         {{"Post", mail}, {"Terminal", term}}},
        {"rename onto an existing name",
         [&](SettingsStore& s) { s.upsertApplication("Terminal", mail, "Mail"); },
         {{"Terminal", mail}}},
        {"add",
         [&](SettingsStore& s) { s.upsertApplication("Other", other); },
         {{"Mail", mail}, {"Other", other}, {"Terminal", term}}},
        {"shortcut keeps id and enabled",
         [&](SettingsStore& s) {
             // Only the shortcut changes; Terminal keeps its bundle id and its disabled state.
             s.setApplicationShortcut({"cmd", "t"}, "Terminal");
         },
         {{"Mail", mail}, {"Terminal", app("org.example.Term", {"cmd", "t"}, false)}}},
        {"empty shortcut is stored",
         [&](SettingsStore& s) { s.setApplicationShortcut({}, "Mail"); },
         {{"Mail", app("org.example.Mail", {})}, {"Terminal", term}}},
        {"remove", [&](SettingsStore& s) { s.removeApplication("Mail"); }, {{"Terminal", term}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file system and watcher per case keep each case's file and journal apart;
        // `delivered` is cleared for the same reason.
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
        delivered.clear();
        start(withApps({{"Mail", mail}, {"Terminal", term}}));
        c.edit(*store);
        EXPECT_EQ(store->config().applications, c.expected);
        // Every case changes something, so each must save once and deliver once.
        EXPECT_EQ(saves(), 1u);
        EXPECT_EQ(delivered.size(), 1u);
    }
}

TEST_F(SettingsTest, DesktopEdits) {
    // Position 2 appears twice, with the disabled binding first, so the cases can show which of
    // the two an edit touches.
    const std::vector<SpaceBinding> initial = {
        {2, {"control", "2"}, false},
        {1, {"control", "1"}, true},
        {2, {"control", "x"}, true},
    };
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> edit;
        std::vector<SpaceBinding> expected;
    };
    const Case cases[] = {
        {"empty shortcut removes the position",
         [](SettingsStore& s) { s.setSpaceShortcut({}, 2); },
         {{1, {"control", "1"}, true}}},
        {"new position appends",
         [](SettingsStore& s) {
             // A position with no binding yet is appended at the end and enabled.
             s.setSpaceShortcut({"control", "3"}, 3);
         },
         {initial[0], initial[1], initial[2], {3, {"control", "3"}, true}}},
        {"existing position: first binding, enabled kept",
         [](SettingsStore& s) {
             // Only the first binding at position 2 changes, and it keeps `enabled == false`; the
             // second one, `control x`, is untouched.
             s.setSpaceShortcut({"control", "9"}, 2);
         },
         {{2, {"control", "9"}, false}, initial[1], initial[2]}},
        {"enable the first of a position",
         [](SettingsStore& s) { s.setSpaceEnabled(true, 2); },
         {{2, {"control", "2"}, true}, initial[1], initial[2]}},
        {"remove keeps the order of the rest",
         [](SettingsStore& s) { s.removeSpaceBinding(1); },
         {initial[0], initial[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
        start(withApps({}, initial));
        c.edit(*store);
        EXPECT_EQ(store->config().spaces, c.expected);
        EXPECT_EQ(saves(), 1u);
    }
    // After the loop the store holds the last case, where position 2 still leads with
    // `initial[0]`; position 7 has no binding.
    EXPECT_EQ(store->spaceBinding(2), initial[0]);
    EXPECT_EQ(store->spaceBinding(7), std::nullopt);
}

TEST_F(SettingsTest, DefaultDesktopShortcuts) {
    // The default chord for position p is control, option and p.
    auto chord = [](int p) { return Tokens{"control", "option", std::to_string(p)}; };
    start(withApps({{"Notes", app("org.example.Notes", {"alt", "ctrl", "3"}, false)}},
                   {{2, {}, false}, {8, {"control", "option", "6"}, true}}));
    // Trace for 12 desktops: 2 and 8 already have bindings and are left as they are, even the
    // empty one; 3 is skipped because the disabled Notes app holds `alt ctrl 3`, which matches
    // control option 3; 6 is held by desktop 8; 1, 4, 5, 7 and 9 are appended in order; 10 to 12
    // get nothing.
    store->applyDefaultSpaceShortcuts(12);
    const std::vector<SpaceBinding> expected = {
        {2, {}, false},      {8, {"control", "option", "6"}, true},
        {1, chord(1), true}, {4, chord(4), true},
        {5, chord(5), true}, {7, chord(7), true},
        {9, chord(9), true},
    };
    EXPECT_EQ(store->config().spaces, expected);
    EXPECT_EQ(saves(), 1u);
    // Every chord is now taken, so the second run changes nothing and saves nothing.
    store->applyDefaultSpaceShortcuts(12);
    EXPECT_EQ(saves(), 1u) << "a second run has nothing to add";
}

TEST_F(SettingsTest, ConflictQueries) {
    start(withApps({{"Mail", app("org.example.Mail", {"option", "m"}, false)},
                    {"Notes", app("org.example.Notes", {"control", "command", "4"})}},
                   {{3, {"option", "m"}, true}, {4, {"ctrl", "cmd", "5"}, true}, {6, {"opt", "x"}, false}}));
    struct Case {
        Tokens tokens;
        std::optional<int64_t> ignoringPosition;
        std::optional<std::string> binding;
        std::optional<std::string> ignoringName;
        std::optional<std::string> application;
    };
    const Case cases[] = {
        {{"alt", "M"}, std::nullopt, "Mail", std::nullopt, "Mail"}, // disabled bindings count
        {{"option", "m"}, 3, "Mail", "Mail", std::nullopt},         // applications before desktops
        {{"command", "control", "5"}, std::nullopt, "Desktop 4", std::nullopt, std::nullopt},
        {{"command", "control", "5"}, 4, std::nullopt, std::nullopt, std::nullopt},
        {{"option", "x"}, std::nullopt, "Desktop 6", std::nullopt, std::nullopt},
        {{"control", "command", "4"}, std::nullopt, "Notes", "Mail", "Notes"},
        {{"hyper", "m"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {{"m"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tokens));
        EXPECT_EQ(store->conflictingBinding(c.tokens, c.ignoringPosition), c.binding);
        EXPECT_EQ(store->conflictingApplication(c.tokens, c.ignoringName), c.application);
    }
}

TEST_F(SettingsTest, SortedApplicationsIgnoreCase) {
    start(withApps({{"gamma", app("g", {})}, {"Beta", app("b", {})}, {"alpha", app("a", {})}}));
    std::vector<std::string> names;
    for (const auto& entry : store->sortedApplications())
        names.push_back(entry.name);
    // Case is ignored: a byte-order sort would put "Beta" before both lowercase names.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
}

TEST_F(SettingsTest, BindingsReadTheAdoptedConfiguration) {
    start();
    // Both bindings are created before the reload, so they must read the store's current
    // configuration on each get rather than a copy.
    auto sort = store->paletteBinding(&CommandPaletteConfig::sortOrder);
    auto placement = store->optionBinding(&Options::hudPlacement);
    Config edited;
    edited.palette.sortOrder = PaletteSortOrder::mostUsed;
    edited.options.hudPlacement = HUDPlacement::menuBarScreen;
    edited.palette.shortcut = {"control", "space"};
    fs->writeAtomically(store->fileURL(), *ConfigCodec::encode(edited));
    // `reload()` adopts the file at once, without waiting for the watcher.
    store->reload();
    EXPECT_EQ(sort.get(), PaletteSortOrder::mostUsed);
    EXPECT_EQ(placement.get(), HUDPlacement::menuBarScreen);
    EXPECT_EQ(store->paletteShortcutBinding().get(), (Tokens{"control", "space"}));
    // Setting through the older binding edits the configuration now in force.
    sort.set(PaletteSortOrder::alphabetical);
    EXPECT_EQ(store->config().palette.sortOrder, PaletteSortOrder::alphabetical);
}

TEST_F(SettingsTest, ImportOfTheCurrentConfigurationRewritesTheFileQuietly) {
    start(withApps({{"Mail", app("org.example.Mail", {"option", "m"})}}));
    // Written with `write`, not `writeAtomically`, and the journal is cleared again, so only the
    // import's own save is counted.
    fs->write("/home/user/backup.json", *ConfigCodec::encode(store->config()));
    fs->clearJournal();
    EXPECT_TRUE(store->importConfig("/home/user/backup.json"));
    // Importing the configuration already in force still rewrites the file once, but nothing
    // changes, so nothing is delivered.
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(SettingsTest, ImportFailuresChangeNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> backup; // nullopt: no file
        bool lockFolder;
        SettingsStore::ImportFailure failure;
    };
    Config imported = withApps({{"Term", app("org.example.Term", {"option", "t"})}});
    const std::string encoded = *ConfigCodec::encode(imported);
    const Case cases[] = {
        {"not JSON", "{\"options\": ", false, SettingsStore::ImportFailure::notSettings},
        {"top-level array", "[{\"options\": {}}]", false, SettingsStore::ImportFailure::notSettings},
        {"no file", std::nullopt, false, SettingsStore::ImportFailure::unreadable},
        {"over the size limit", encoded + std::string(FileConfigStore::kMaxFileBytes, ' '), false,
         SettingsStore::ImportFailure::tooLarge},
        {"configuration folder not writable", encoded, true, SettingsStore::ImportFailure::notSaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
        start();
        if (c.backup)
            fs->write("/home/user/backup.json", *c.backup);
        if (c.lockFolder)
            fs->setPermissions("/home/user/.config/ovrik", 0500);
        const auto before = fs->read(store->fileURL());
        const auto result = store->importConfig("/home/user/backup.json");
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, c.failure);
        // `size` reports the backup's byte count only for a file rejected as too large; every
        // other failure leaves it at zero.
        EXPECT_EQ(result.size, c.failure == SettingsStore::ImportFailure::tooLarge ? c.backup->size() : 0u);
        EXPECT_EQ(fs->read(store->fileURL()), before);
        // Nothing is left in the folder besides config.json: no temporary file and no kept copy.
        EXPECT_EQ(fs->list("/home/user/.config/ovrik"), std::vector<std::string>{"config.json"});
        EXPECT_EQ(store->config(), Config{});
        EXPECT_TRUE(delivered.empty());
    }
}

// An edit that cannot be saved is dropped, and the views are told again what is in force, so a
// control the user just changed goes back to what the file holds; the status says why.
TEST_F(SettingsTest, AnEditThatCannotBeSavedIsShownAsTheFileHoldsIt) {
    start();
    std::vector<Config> shown;
    Connection showing = store->configChanged.connect([&](const Config& c) { shown.push_back(c); });
    // The folder is made unwritable, so the next save fails.
    fs->setPermissions("/home/user/.config/ovrik", 0500);
    store->paletteEnabledBinding().set(false);
    EXPECT_EQ(store->config(), Config{});
    // The unchanged configuration is published once more, which resets the switch shown in the
    // views.
    EXPECT_EQ(shown, std::vector<Config>{Config{}});
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(store->fileStatus().saveFailure.has_value());
    EXPECT_EQ(ConfigCodec::decode(*fs->read(store->fileURL())), Config{});

    // Once the folder is writable again, the same edit saves and the earlier save failure is
    // cleared.
    fs->setPermissions("/home/user/.config/ovrik", 0700);
    store->paletteEnabledBinding().set(false);
    EXPECT_FALSE(store->config().palette.enabled);
    EXPECT_FALSE(store->fileStatus().saveFailure.has_value());
}

// Any JSON object is a backup: what it lacks takes its default, and what it replaces is kept
// as a copy first and named.
TEST_F(SettingsTest, ImportOfAnObjectWithoutSectionsSetsTheDefaultsAndKeepsACopy) {
    const std::pair<const char*, const char*> cases[] = {
        {"an empty object", "{}"},
        {"another program's file", R"({"name": "tool", "version": "1.0.0", "dependencies": {}})"},
    };
    for (const auto& [what, backup] : cases) {
        SCOPED_TRACE(what);
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
        start(withApps({{"Mail", app("org.example.Mail", {"option", "m"})}}));
        const auto before = fs->read(store->fileURL());
        fs->write("/home/user/backup.json", backup);
        const auto result = store->importConfig("/home/user/backup.json");
        // Both backups are accepted; `withoutSections` marks an object with none of the
        // configuration's sections.
        EXPECT_TRUE(result);
        EXPECT_TRUE(result.withoutSections);
        EXPECT_EQ(store->config(), Config{});
        EXPECT_EQ(ConfigCodec::decode(*fs->read(store->fileURL())), Config{});
        const auto kept = store->fileStatus().keptCopy;
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->reason, KeptCopy::Reason::replacedByImport);
        // The kept copy holds the file exactly as it was before the import.
        EXPECT_EQ(fs->read(kept->path), before);
    }
}

TEST_F(SettingsTest, ExportIsAtomicAndReportsAFailedWrite) {
    start(withApps({{"Mail", app("org.example.Mail", {"option", "m"})}}));
    EXPECT_TRUE(store->exportConfig("/home/user/ovrik-settings.json"));
    // The journal shows export makes exactly one atomic write, to the target, and leaves the
    // configuration file alone.
    EXPECT_EQ(fs->journal(), (std::vector<std::string>{"writeAtomically /home/user/ovrik-settings.json"}));
    EXPECT_EQ(fs->read("/home/user/ovrik-settings.json"), ConfigCodec::encode(store->config()));

    auto sink = std::make_shared<sim::CapturingLogSink>();
    // Log output is captured only for the failing export; the sink is detached before the checks.
    Log::setSink(sink);
    fs->createDirectories("/home/user/locked");
    fs->setPermissions("/home/user/locked", 0500);
    platform::IoError error;
    EXPECT_FALSE(store->exportConfig("/home/user/locked/ovrik-settings.json", &error));
    Log::setSink(nullptr);
    // The error out-parameter carries the permission error and its message, which also appears in
    // the logged line under the "config" category.
    EXPECT_EQ(error.code, EACCES);
    EXPECT_FALSE(fs->exists("/home/user/locked/ovrik-settings.json"));
    EXPECT_TRUE(sink->contains(
        "config", "failed to export settings to /home/user/locked/ovrik-settings.json: " + error.message));
}

namespace {

// The round trip needs no watch; a folder that is never reported on stands in for one.
struct SilentWatcher : platform::DirectoryWatcher {
    struct Watch : platform::DirectoryWatch {
        // Nothing to cancel, because this watcher never reports.
        void cancel() override {}
    };
    // Ignores the path and the callback, so the round trip runs without reloads.
    std::unique_ptr<platform::DirectoryWatch> watch(const std::string&, std::function<void()>) override {
        return std::make_unique<Watch>();
    }
};

} // namespace

TEST(SettingsBackup, ExportThenImportRoundTripsThroughRealFiles) {
    test::TempHome home;
    sim::SimRuntime runtime;
    auto fileSystem = std::make_shared<linux_::PosixFileSystem>();
    auto fileStore =
        std::make_shared<FileConfigStore>(runtime, fileSystem, std::make_shared<SilentWatcher>());
    SettingsStore store(fileStore, fileSystem);
    // Building the stores is enough to create config.json in the temporary home.
    ASSERT_TRUE(std::filesystem::exists(home.file(".config/ovrik/config.json")));

    // The name contains a non-ASCII letter and a slash; the round trip shows that such a name
    // survives encoding as a map key.
    store.upsertApplication("Café / Bar", ApplicationConfig{"org.example.Cafe", {"option", "c"}, true});
    store.setSpaceShortcut({"control", "1"}, 1);
    store.optionBinding(&Options::hudDisplayDelayMs).set(90);
    const Config exported = store.config();
    const std::string backup = home.file("ovrik-settings.json");
    ASSERT_TRUE(store.exportConfig(backup));

    store.removeApplication("Café / Bar");
    store.removeSpaceBinding(1);
    // The removals make the configuration differ from the export, so the import below must
    // actually restore it.
    ASSERT_NE(store.config(), exported);
    int changes = 0;
    store.onConfigChanged = [&](const Config&) { ++changes; };
    EXPECT_TRUE(store.importConfig(backup));
    EXPECT_EQ(store.config(), exported);
    // The import counts as exactly one change, not one per restored entry.
    EXPECT_EQ(changes, 1);

    // The configuration file now holds what was exported.
    SettingsStore restarted(
        std::make_shared<FileConfigStore>(runtime, fileSystem, std::make_shared<SilentWatcher>()),
        fileSystem);
    EXPECT_EQ(restarted.config(), exported);
}
