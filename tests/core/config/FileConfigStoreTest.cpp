/*
 * Drives FileConfigStore entirely through simulated parts: a SimRuntime with virtual time and
 * named queues, a SimFileSystem that journals every operation, a SimDirectoryWatcher fed by that
 * file system, and a capturing log sink. The tests cover where the file lives, writing the
 * default, save and reload with their failures, and the changed signal. They also cover debounced
 * reloads of watched edits, following folders that are removed, moved or reached through links,
 * the .bak copies kept before overwriting a file the store did not write, the status reported for
 * the file, and retrying watches that fail. Time moves only when a test advances rt, so each
 * debounce and retry is stepped by hand and checked through the journal and the logged "config"
 * lines.
 */
#include "core/config/FileConfigStore.h"
#include "core/config/ConfigCodec.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>

using namespace ovrik;
using platform::millis;

namespace {

// The store's default folder under the simulated home, as the first test checks.
const std::string kFolder = "/home/user/.config/ovrik";
const std::string kFile = kFolder + "/config.json";

class FileConfigStoreTest : public testing::Test {
protected:
    // The sink is installed before any test step, so every log line the store writes is captured.
    void SetUp() override {
        Log::setSink(log);
        // Also records current() inside the callback, to check that the store already holds the
        // new value when changed fires.
        listening = store->changed.connect([this](const Config& c) {
            changes.push_back(c);
            currentInsideCallback.push_back(store->current());
        });
    }
    // Unhooks the global sink so that it does not outlive the fixture that owns it.
    void TearDown() override { Log::setSink(nullptr); }

    // Assumes encode succeeds; every config encoded here holds only finite numbers.
    std::string encoded(const Config& c) { return *ConfigCodec::encode(c); }
    // Counts only reads of config.json itself; a save reading its swapped-out temporary file does
    // not count.
    size_t reads() const {
        auto& j = fs->journal();
        return static_cast<size_t>(std::count(j.begin(), j.end(), "read " + kFile));
    }
    // Counts every operation that changes the disk by its journal prefix; "writeAtomically"
    // matches "write" too.
    size_t writes() const {
        auto& j = fs->journal();
        return static_cast<size_t>(std::count_if(j.begin(), j.end(), [](const std::string& e) {
            return e.starts_with("write") || e.starts_with("createDirectories") || e.starts_with("remove");
        }));
    }
    // The messages the sink captured under "config", in the order they were logged.
    std::vector<std::string> configLines() const { return log->messages("config"); }
    // A hand edit: the file written in place, as some editors do.
    void editByHand(const std::string& text) { ASSERT_TRUE(fs->write(kFile, text)); }
    // Configs that differ only in the delay, so each number gives a distinct, recognizable
    // configuration.
    Config withDelay(int64_t ms) {
        Config c;
        c.options.hudDisplayDelayMs = ms;
        return c;
    }
    // Brings the store to steady watching: the default file is written and read, the watch is set,
    // and one second passes so that any reload caused by writing the default has run. The journal
    // and log are then cleared, so a test sees only its own steps.
    void startedAndWatching() {
        ASSERT_TRUE(store->createDefaultIfMissing());
        store->reload();
        store->startWatching();
        rt->runDue();
        rt->advanceSeconds(1);
        fs->clearJournal();
        log->clear();
    }

    // Members initialize in declaration order, and the watcher and store need rt and fs, so they
    // are declared after them. Members are destroyed in reverse order, so the store goes before
    // the runtime it was given by reference.
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimDirectoryWatcher> watcher = std::make_shared<sim::SimDirectoryWatcher>(*rt, fs);
    std::shared_ptr<FileConfigStore> store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
    // log is declared after store, but it is first used in SetUp, when every member exists.
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    std::vector<Config> changes;
    std::vector<Config> currentInsideCallback;
    Connection listening;
};

} // namespace

// Construction alone touches nothing: the journal is still empty before fileExists is called.
TEST_F(FileConfigStoreTest, LivesInTheHomeFolderAndConstructionTouchesNothing) {
    EXPECT_EQ(store->fileURL(), kFile);
    EXPECT_EQ(store->directoryURL(), kFolder);
    EXPECT_TRUE(fs->journal().empty());
    EXPECT_EQ(store->current(), Config{});
    EXPECT_FALSE(store->fileExists());
}

// The folder is made along with its missing parents. The reload that follows finds the defaults
// already in force, so changed is not emitted.
TEST_F(FileConfigStoreTest, FirstStartWritesTheDefaultFileAndCallsNothing) {
    ASSERT_FALSE(fs->exists("/home/user/.config"));
    EXPECT_TRUE(store->createDefaultIfMissing());
    EXPECT_TRUE(fs->isDirectory(kFolder));
    EXPECT_EQ(fs->read(kFile), encoded(Config{}));
    store->reload();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"no config file at " + kFile + "; generating a default one"});
    // Generating the default is reported at Info level, not as an error.
    EXPECT_EQ(log->records().front().level, platform::LogLevel::Info);
}

TEST_F(FileConfigStoreTest, AnyEntryAtThePathKeepsTheDefaultFromBeingWritten) {
    // Three kinds of entry at the path: a file that is not JSON, a folder and a dangling link.
    // Each one counts as present.
    std::vector<std::function<void()>> entries = {
        [&] { ASSERT_TRUE(fs->createDirectories(kFolder) && fs->write(kFile, "not json")); },
        [&] { ASSERT_TRUE(fs->createDirectories(kFile)); },
        [&] { ASSERT_TRUE(fs->createDirectories(kFolder) && fs->symlink("/nowhere/config.json", kFile)); },
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        // A fresh file system and store for each entry, so no entry's leftovers reach the next.
        // The journal is cleared after arranging, so only the store's own operations are counted.
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        entries[i]();
        fs->clearJournal();
        EXPECT_FALSE(store->createDefaultIfMissing()) << i;
        EXPECT_EQ(writes(), 0u) << i;
    }
    // Nothing is logged for a path that is taken, whatever sits there.
    EXPECT_TRUE(configLines().empty());
}

TEST_F(FileConfigStoreTest, SaveRewritesTheFileAndReportsOnlyRealChanges) {
    ASSERT_TRUE(store->createDefaultIfMissing());
    fs->clearJournal();
    // The value equals the one in force, so the save writes the file but emits nothing.
    EXPECT_TRUE(store->save(Config{}));
    // The file it replaces is read as it goes (swapped out under the temporary name), to be sure
    // a write loses nothing of it.
    EXPECT_EQ(fs->journal(),
              (std::vector<std::string>{"createDirectories " + kFolder, "writeAtomically " + kFile,
                                        "read " + kFolder + "/.config.json.tmp-2"}));
    EXPECT_TRUE(changes.empty());

    // A real change: changed fires once, current() already holds the new value inside the
    // callback, and the file holds its encoding.
    Config edited = withDelay(350);
    edited.applications["Terminal"] = {"org.gnome.Terminal", {"option", "t"}};
    EXPECT_TRUE(store->save(edited));
    EXPECT_EQ(changes, std::vector<Config>{edited});
    EXPECT_EQ(currentInsideCallback, std::vector<Config>{edited});
    EXPECT_EQ(fs->read(kFile), encoded(edited));
    // Saving the same value again emits nothing more.
    EXPECT_TRUE(store->save(edited));
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FileConfigStoreTest, AFailedSaveLogsAndKeepsTheConfigurationInForce) {
    struct Case {
        const char* name;
        std::function<void(sim::SimFileSystem&)> arrange;
        std::string reason;
    };
    // Three ways for a save to fail. Each starts from a store that has already saved withDelay(1),
    // so there is a value in force and a file to protect.
    const Case cases[] = {
        {"disk full",
         [](sim::SimFileSystem& f) {
             // The atomic write itself fails with ENOSPC.
             f.injectFailure(sim::SimFileSystem::Operation::writeAtomically, ENOSPC);
         },
         "No space left on device"},
        {"read-only folder", [](sim::SimFileSystem& f) { f.setPermissions(kFolder, 0555); },
         "Permission denied"},
        {"folder cannot be made",
         [](sim::SimFileSystem& f) {
             f.remove(kFile);
             f.remove(kFolder);
             // A regular file sits where the folder should be, so making the folder fails with
             // ENOTDIR.
             f.write("/home/user/.config/ovrik", "a file in the way");
         },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        // Reassigning listening drops the connection to the previous store.
        listening = store->changed.connect([this](const Config& cfg) { changes.push_back(cfg); });
        ASSERT_TRUE(store->save(withDelay(1)));
        changes.clear();
        log->clear();
        c.arrange(*fs);
        // Read before the failing save; the file must read the same afterwards.
        auto before = fs->read(kFile);
        EXPECT_FALSE(store->save(withDelay(2))) << c.name;
        EXPECT_EQ(store->current(), withDelay(1)) << c.name;
        EXPECT_TRUE(changes.empty()) << c.name;
        EXPECT_EQ(fs->read(kFile), before) << c.name;
        // Exactly one line, made of the path and the system's text for the error, logged at Error.
        EXPECT_EQ(configLines(),
                  std::vector<std::string>{"failed to save config to " + kFile + ": " + c.reason})
            << c.name;
        ASSERT_FALSE(log->records().empty());
        EXPECT_EQ(log->records().back().level, platform::LogLevel::Error);
    }
}

TEST_F(FileConfigStoreTest, AConfigurationThatCannotBeWrittenIsNotAdopted) {
    Config broken;
    broken.options.appearance.scale = std::numeric_limits<double>::quiet_NaN();
    // encode fails on the NaN before any file operation, so no file appears, nothing is adopted,
    // and the message names the key.
    EXPECT_FALSE(store->save(broken));
    EXPECT_FALSE(fs->exists(kFile));
    EXPECT_EQ(store->current(), Config{});
    EXPECT_EQ(configLines(), std::vector<std::string>{"failed to save config to " + kFile +
                                                      ": cannot write the non-finite number of \"scale\""});
}

TEST_F(FileConfigStoreTest, AFileThatCannotBeReadOrDecodedLeavesEverythingAsItWas) {
    // The saved value 5 is the one that every case must leave in force.
    ASSERT_TRUE(store->save(withDelay(5)));
    changes.clear();
    log->clear();
    fs->clearJournal();
    struct Case {
        std::function<void()> arrange;
        std::string line;
        platform::LogLevel level;
    };
    const Case cases[] = {
        {[&] { editByHand("{\"options\": "); },
         "failed to decode config: not valid JSON: unexpected end of input at line 1, column 13; keeping "
         "current config",
         platform::LogLevel::Error},
        {[&] { editByHand("[]"); },
         "failed to decode config: the top-level value is not a JSON object; keeping current config",
         platform::LogLevel::Error},
        {[&] { fs->setPermissions(kFile, 0200); },
         "could not read config file at " + kFile + " (Permission denied); keeping current config",
         platform::LogLevel::Error},
        {[&] { fs->remove(kFile); }, "no config file at " + kFile + "; keeping current config",
         platform::LogLevel::Info},
        {[&] { fs->remove(kFile), fs->createDirectories(kFile); },
         "could not read config file at " + kFile + " (Is a directory); keeping current config",
         platform::LogLevel::Error},
    };
    for (const auto& c : cases) {
        // Arrange first, then clear the journal, so writes() counts only what reload does: reload
        // writes nothing, whatever it finds.
        c.arrange();
        fs->clearJournal();
        log->clear();
        store->reload();
        EXPECT_EQ(store->current(), withDelay(5));
        EXPECT_EQ(configLines(), std::vector<std::string>{c.line});
        ASSERT_FALSE(log->records().empty());
        EXPECT_EQ(log->records().back().level, c.level);
        EXPECT_EQ(writes(), 0u);
        // The path is removed before writing, so the folder from the last case is cleared and the
        // next case starts from the saved file again.
        fs->remove(kFile);
        fs->write(kFile, encoded(withDelay(5)));
    }
    // No reading in any case emitted changed.
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AHandEditIsReloadedOnce0_15sAfterTheLastEvent) {
    startedAndWatching();
    // Edits at 0, 50 and 100 ms. Each event restarts the wait, so the single read comes at 250 ms,
    // 150 ms after the last edit, and sees only that edit.
    editByHand(encoded(withDelay(100)));
    rt->advance(millis(50));
    editByHand(encoded(withDelay(200)));
    rt->advance(millis(50));
    editByHand(encoded(withDelay(300)));
    rt->advance(millis(149));
    // One millisecond short of the debounce, nothing has been read.
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
    rt->advance(millis(1));
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(changes, std::vector<Config>{withDelay(300)});
    rt->advanceSeconds(5);
    // Nothing reads again once the timer has fired.
    EXPECT_EQ(reads(), 1u);
    // Applied once, and said once; an edit that changes nothing says nothing.
    ASSERT_EQ(configLines().size(), 1u);
    EXPECT_TRUE(configLines()[0].starts_with("applied the changes in /")) << configLines()[0];
    EXPECT_TRUE(configLines()[0].ends_with("config.json")) << configLines()[0];
    // The added newline changes the bytes but not the value: the file is read again, yet nothing
    // is logged.
    editByHand(encoded(withDelay(300)) + "\n");
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 2u);
    EXPECT_EQ(configLines().size(), 1u);
}

TEST_F(FileConfigStoreTest, TheStoresOwnSaveIsSeenAndReloadsWithoutACallback) {
    startedAndWatching();
    // The save itself emits changed. Its own write still wakes the watcher, and the reading 150 ms
    // later finds the value already in force, so it neither emits nor logs.
    ASSERT_TRUE(store->save(withDelay(42)));
    ASSERT_EQ(changes.size(), 1u);
    fs->clearJournal();
    rt->advance(millis(150));
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(configLines().empty());
}

TEST_F(FileConfigStoreTest, ABrokenEditKeepsTheConfigurationUntilItIsRepaired) {
    startedAndWatching();
    // The trailing comma makes the JSON invalid.
    editByHand("{\"options\": {\"hud-display-delay-ms\": 10,}}");
    rt->advanceSeconds(1);
    EXPECT_EQ(store->current(), Config{});
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(configLines().size(), 1u);
    EXPECT_TRUE(configLines()[0].starts_with("failed to decode config: not valid JSON"));
    EXPECT_TRUE(configLines()[0].ends_with("; keeping current config"));
    EXPECT_EQ(writes(), 1u); // the edit itself; the program never writes over it
    editByHand("{\"options\": {\"hud-display-delay-ms\": 10}}");
    rt->advanceSeconds(1);
    // Once the file is repaired, the edit is applied and is the only change emitted.
    EXPECT_EQ(changes, std::vector<Config>{withDelay(10)});
}

// Once the log has said what is wrong with the file, the reading that finds it whole again says
// so, whether or not it changes the configuration in force; a reading that was whole before says
// nothing of the kind.
TEST_F(FileConfigStoreTest, AFileFixedAgainSaysSoInTheLog) {
    const std::string clean = "config file " + kFile + " reads cleanly again";
    const std::string applied = "applied the changes in " + kFile;
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string fixed;
        std::vector<std::string> lines; // after the fix
    };
    // In the second case the unknown key is left out when read, so the value stays the default and
    // the "{}" fix changes nothing: only the clean line appears. In the fourth case the fix also
    // changes the value, so both lines appear.
    const Case cases[] = {
        {"not JSON, fixed back", [&] { editByHand("{\"options\": "); }, encoded(Config{}), {clean}},
        {"a key the format lacks", [&] { editByHand(R"({"options": {"hud-delay": 3}})"); }, "{}", {clean}},
        {"deleted, then written again", [&] { fs->remove(kFile); }, encoded(Config{}), {clean}},
        {"not JSON, fixed to another", [&] { editByHand("[]"); }, encoded(withDelay(10)), {clean, applied}},
        {"never spoilt", [] {}, encoded(withDelay(20)), {applied}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store on the same file system for each case. The file is removed first, so
        // startedAndWatching writes a fresh default for that store.
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        fs->remove(kFile);
        startedAndWatching();
        c.spoil();
        // Lets the spoiled file be read; in every case the value in force stays the default.
        rt->advanceSeconds(1);
        EXPECT_EQ(store->current(), Config{});
        log->clear();
        editByHand(c.fixed);
        rt->advanceSeconds(1);
        EXPECT_EQ(configLines(), c.lines);
        // Said once: the next reading of the same file is quiet.
        log->clear();
        // Same value, different bytes: the file is read again, but because it is already whole,
        // nothing is said.
        editByHand(c.fixed + "\n");
        rt->advanceSeconds(1);
        EXPECT_TRUE(configLines().empty()) << configLines().front();
    }
}

// The store reports the missing file and leaves both the disk and the value in force alone.
TEST_F(FileConfigStoreTest, ADeletedFileIsReportedAndNotRecreated) {
    startedAndWatching();
    ASSERT_TRUE(fs->remove(kFile));
    rt->advanceSeconds(1);
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"no config file at " + kFile + "; keeping current config"});
    EXPECT_FALSE(fs->exists(kFile));
    EXPECT_EQ(store->current(), Config{});
}

TEST_F(FileConfigStoreTest, WatchingFollowsTheHotReloadOption) {
    ASSERT_TRUE(store->save(Config{}));
    editByHand(R"({"options": {"hot-reload-config": false}})");
    // The hand edit turns hot reload off and reload adopts it, so the startWatching below, which
    // follows the adopted value, sets up no watch.
    store->reload();
    ASSERT_EQ(changes.size(), 1u);
    log->clear();
    store->startWatching();
    // Hot reload off means no watch and no log line.
    EXPECT_EQ(watcher->activeWatches(), 0u);
    EXPECT_TRUE(configLines().empty());

    editByHand(R"({"options": {"hot-reload-config": true}})");
    store->reload();
    // Two starts in a row give one watch, and two stops leave none without complaint.
    store->startWatching();
    store->startWatching();
    EXPECT_EQ(watcher->activeWatches(), 1u);

    store->stopWatching();
    EXPECT_EQ(watcher->activeWatches(), 0u);
    store->stopWatching();
    EXPECT_EQ(watcher->activeWatches(), 0u);
}

TEST_F(FileConfigStoreTest, StoppingDropsAPendingReload) {
    startedAndWatching();
    editByHand(encoded(withDelay(7)));
    // Stopping 100 ms into the 150 ms wait cancels the pending reload, so the file is never read.
    rt->advance(millis(100));
    store->stopWatching();
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AMissingFolderIsWaitedForAndWatchedOnceMade) {
    // With no folder at all, the watch goes on the nearest existing ancestor. Here .config is
    // missing too, so /home/user is watched.
    store->startWatching();
    EXPECT_EQ(configLines(), std::vector<std::string>{"config directory " + kFolder +
                                                      " is missing; watching /home/user until it is made"});
    // The save makes the folder, and the store then watches it instead of /home/user, which leaves
    // one watch; the later hand edit is read through it.
    ASSERT_TRUE(store->save(withDelay(3)));
    editByHand(encoded(withDelay(4)));
    rt->advanceSeconds(1);
    EXPECT_EQ(store->current(), withDelay(4));
    EXPECT_EQ(watcher->activeWatches(), 1u);
}

// rm -rf of the folder (or of the folders above it) and mkdir again: the folder is watched again,
// and the first file written there, or moved in, is applied.
TEST_F(FileConfigStoreTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
    struct Case {
        const char* what;
        std::string removed;
        std::function<void(const std::string& text)> put;
    };
    const Case cases[] = {
        {"written in place", kFolder, [&](const std::string& text) { editByHand(text); }},
        {"moved in", kFolder,
         [&](const std::string& text) {
             ASSERT_TRUE(fs->write("/home/user/new.json", text));
             ASSERT_TRUE(fs->rename("/home/user/new.json", kFile));
         }},
        {"the folder above removed too", "/home/user/.config",
         [&](const std::string& text) { editByHand(text); }},
    };
    // Raised in each case, so each case's final value differs from every earlier one.
    int delay = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file system, watcher and store for each case, with the listener reconnected to the
        // new store.
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*rt, fs);
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        listening = store->changed.connect([this](const Config& config) { changes.push_back(config); });
        startedAndWatching();
        changes.clear();
        // Removed innermost first: the file, then the folder, then .config as well in the third
        // case.
        ASSERT_TRUE(fs->remove(kFile));
        ASSERT_TRUE(fs->remove(kFolder));
        if (c.removed != kFolder) {
            ASSERT_TRUE(fs->remove(c.removed));
        }
        rt->advanceSeconds(1);
        // The watch falls back to the nearest folder still there: .config when only the
        // configuration folder went, /home/user when .config went too.
        EXPECT_EQ(configLines(),
                  (std::vector<std::string>{"config directory " + kFolder + " is missing; watching " +
                                                (c.removed == kFolder ? "/home/user/.config" : "/home/user") +
                                                " until it is made",
                                            "no config file at " + kFile + "; keeping current config"}));
        // Nothing else that happens above the folder is read as a change of it.
        ASSERT_TRUE(fs->write("/home/user/unrelated", "x"));
        fs->clearJournal();
        rt->advanceSeconds(1);
        EXPECT_EQ(reads(), 0u);

        // Making the folder moves the watch back onto it; the file put there next is read and
        // applied once.
        ASSERT_TRUE(fs->createDirectories(kFolder));
        rt->advanceSeconds(1);
        c.put(encoded(withDelay(++delay)));
        rt->advanceSeconds(1);
        EXPECT_EQ(changes, std::vector<Config>{withDelay(delay)});
        // One watch at the end: the ancestor's watch was given up.
        EXPECT_EQ(watcher->activeWatches(), 1u);
        log->clear();
    }
}

// mkdir -p ~/.config/ovrik after rm -rf ~/.config: the folder is made while the watch of the one
// above it is being set up, so that watch never hears of it; it is found by looking again.
TEST_F(FileConfigStoreTest, AFolderMadeWhileTheWatchAboveItIsSetUpIsFound) {
    startedAndWatching();
    ASSERT_TRUE(fs->remove(kFile) && fs->remove(kFolder) && fs->remove("/home/user/.config"));
    rt->advanceSeconds(1);
    // The hook runs just before a folder is watched. It makes the configuration folder inside
    // .config, so that watch misses the event.
    watcher->setBeforeWatch([&](const std::string& folder) {
        if (folder == "/home/user/.config") {
            ASSERT_TRUE(fs->createDirectories(kFolder));
        }
    });
    ASSERT_TRUE(fs->createDirectories("/home/user/.config"));
    // Runs the reaction to .config appearing, which sets the watch that the hook interrupts.
    rt->runDue();
    watcher->setBeforeWatch(nullptr);
    // The folder is found only by looking again after the watch is set, and the watch then moves
    // onto it.
    EXPECT_EQ(watcher->watchedFolders(), std::vector<std::string>{kFolder});
    ASSERT_TRUE(fs->write(kFile, encoded(withDelay(13))));
    rt->advanceSeconds(1);
    EXPECT_EQ(store->current(), withDelay(13));
}

TEST_F(FileConfigStoreTest, AFolderMovedAwayIsLetGoAndItsPathWatched) {
    startedAndWatching();
    // Renaming the folder away leaves the path empty. The store stops reading the moved folder and
    // waits for the path to fill again.
    ASSERT_TRUE(fs->rename(kFolder, "/home/user/.config/ovrik.old"));
    rt->advanceSeconds(1);
    log->clear();
    fs->clearJournal();
    ASSERT_TRUE(fs->write("/home/user/.config/ovrik.old/config.json", encoded(withDelay(12))));
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u); // the old folder is no longer the configuration's
    ASSERT_TRUE(fs->rename("/home/user/.config/ovrik.old", kFolder)); // back as it was
    rt->advanceSeconds(1);
    // The folder is read as soon as it is back at the path, bringing in the file written while it
    // was away.
    EXPECT_EQ(store->current(), withDelay(12));
}

TEST_F(FileConfigStoreTest, ALinkedConfigurationFileIsReadAndWrittenThroughItsTarget) {
    const std::string target = "/home/user/dotfiles/ovrik.json";
    ASSERT_TRUE(fs->createDirectories("/home/user/dotfiles") && fs->createDirectories(kFolder));
    ASSERT_TRUE(fs->write(target, encoded(withDelay(21))));
    ASSERT_TRUE(fs->setPermissions(target, 0600));
    // The link is relative to the folder that holds it, so it resolves to the dotfiles file two
    // levels up.
    ASSERT_TRUE(fs->symlink("../../dotfiles/ovrik.json", kFile));
    // The link counts as an existing file, so no default is written over it.
    EXPECT_FALSE(store->createDefaultIfMissing());
    store->reload();
    EXPECT_EQ(store->current(), withDelay(21));
    // The save writes through the link: the link stays, and the target gets the new text and keeps
    // its 0600 mode.
    ASSERT_TRUE(store->save(withDelay(22)));
    EXPECT_TRUE(fs->isSymlink(kFile));
    EXPECT_EQ(fs->read(target), encoded(withDelay(22)));
    EXPECT_EQ(fs->permissions(target), 0600u);
}

TEST_F(FileConfigStoreTest, APendingReloadDoesNotOutliveTheStore) {
    startedAndWatching();
    editByHand(encoded(withDelay(8)));
    // Leaves one debounce task queued on main when the store is dropped. Running it afterwards
    // must neither read nor emit.
    rt->runDue();
    ASSERT_EQ(rt->pendingCount("main"), 1u);
    store.reset();
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AListenerThatDisconnectsItselfIsSafeAndTheOthersStillHear) {
    int calls = 0;
    Connection once;
    // Disconnects itself from inside its own call. The fixture's listener, connected earlier, must
    // still hear this emission and the next.
    once = store->changed.connect([&](const Config&) {
        ++calls;
        once.disconnect();
    });
    ASSERT_TRUE(store->save(withDelay(1)));
    ASSERT_TRUE(store->save(withDelay(2)));
    EXPECT_EQ(calls, 1);
    // Both saves reach the fixture's listener; the listener that disconnected itself heard only
    // the first.
    EXPECT_EQ(changes, (std::vector<Config>{withDelay(1), withDelay(2)}));
}

TEST_F(FileConfigStoreTest, AnEditIsReadOffTheMainQueueAndALateReadingIsDropped) {
    startedAndWatching();
    editByHand(encoded(withDelay(7)));
    // One millisecond short of the debounce, runNext runs the debounce task waiting on main.
    rt->advance(FileConfigStore::reloadDebounce - millis(1));
    ASSERT_TRUE(rt->runNext("main"));
    // The debounce fired on the main queue; the reading waits on its own queue.
    ASSERT_EQ(rt->pendingCount("config.read"), 1u);
    EXPECT_EQ(reads(), 0u);
    // The file is read on the config.read queue, but the result goes back through main, so changed
    // waits for runDue.
    ASSERT_TRUE(rt->runNext("config.read"));
    EXPECT_EQ(reads(), 1u);
    EXPECT_TRUE(changes.empty());
    rt->runDue();
    EXPECT_EQ(changes, std::vector<Config>{withDelay(7)});

    // A save or a stop while a reading runs wins over what that reading found.
    for (auto overtake : std::vector<std::function<void()>>{[&] { ASSERT_TRUE(store->save(withDelay(9))); },
                                                            [&] { store->stopWatching(); }}) {
        changes.clear();
        editByHand(encoded(withDelay(8)));
        rt->advance(FileConfigStore::reloadDebounce - millis(1));
        ASSERT_TRUE(rt->runNext("main"));
        ASSERT_TRUE(rt->runNext("config.read"));
        overtake();
        rt->runDue();
        // In the stop case, 9 is the value that the save case left in force.
        EXPECT_EQ(store->current(), withDelay(9));
        // One more second changes nothing: the save's own write reads back as 9, and after a stop
        // nothing is watched.
        rt->advanceSeconds(1);
        EXPECT_EQ(store->current(), withDelay(9));
    }
}

TEST_F(FileConfigStoreTest, AFileOverTheSizeLimitIsRefusedAndTheConfigurationKept) {
    ASSERT_TRUE(store->save(withDelay(5)));
    changes.clear();
    const std::string atLimit = encoded(withDelay(6));
    struct Case {
        std::string content;
        bool adopted;
    };
    const Case cases[] = {
        {atLimit + std::string(FileConfigStore::kMaxFileBytes - atLimit.size(), ' '), true},
        {encoded(withDelay(7)) + std::string(FileConfigStore::kMaxFileBytes, ' '), false},
    };
    for (const auto& c : cases) {
        log->clear();
        editByHand(c.content);
        store->reload();
        EXPECT_EQ(store->current(), withDelay(6)) << c.content.size();
        if (!c.adopted) {
            ASSERT_EQ(configLines().size(), 1u);
            // The message states the limit as 4 MiB.
            EXPECT_EQ(configLines()[0],
                      "config file at " + kFile + " is larger than 4 MiB; keeping current config");
            EXPECT_EQ(log->records().back().level, platform::LogLevel::Error);
        }
    }
}

TEST(FileConfigStorePlace, KeepsItsFileInTheFolderItIsGiven) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    // The folder passed to the constructor replaces the default one under the home folder.
    auto store = std::make_shared<FileConfigStore>(
        *rt, fs, std::make_shared<sim::SimDirectoryWatcher>(*rt, fs), "/srv/conf/ovrik");
    EXPECT_EQ(store->fileURL(), "/srv/conf/ovrik/config.json");
}

namespace {

// The copy a save keeps of the user's file: the one entry in the folder besides the file itself.
std::vector<std::string> copiesIn(const sim::SimFileSystem& fs) {
    // Any entry other than config.json counts, so a temporary file left behind would show up as a
    // copy too.
    std::vector<std::string> out;
    for (const auto& name : fs.list(kFolder))
        if (name != "config.json")
            out.push_back(kFolder + "/" + name);
    return out;
}

} // namespace

TEST_F(FileConfigStoreTest, WhatASaveWouldLoseIsKeptBesideTheFileFirst) {
    using Reason = KeptCopy::Reason;
    struct Case {
        const char* what;
        std::function<void()> arrange; // after the store wrote withDelay(1)
        Reason reason;
        const char* because;
    };
    const std::string oversized = encoded(withDelay(3)) + std::string(FileConfigStore::kMaxFileBytes, ' ');
    // In each case the file on disk holds something a save would lose: an edit not yet read, text
    // that is not JSON, an entry left out, or too many bytes. The last three reload first, so the
    // reason comes from the reading and not from the file having changed.
    const Case cases[] = {
        {"edited since the last read", [&] { editByHand(encoded(withDelay(2))); }, Reason::changedOnDisk,
         "it changed since Ovrik last read it"},
        {"not JSON",
         [&] {
             editByHand("{\"options\": {,}}");
             store->reload();
         },
         Reason::notJson, "it could not be read"},
        {"an entry left out",
         [&] {
             editByHand(R"({"applications": {"Firefox": {"bundle-id": "firefox", "shortcut": ["alt", "f"],
                            "enabled": "yes"}}})");
             store->reload();
         },
         Reason::partlyRead, "reading it left parts of it out"},
        {"over the size limit",
         [&] {
             editByHand(oversized);
             store->reload();
         },
         Reason::tooLarge, "it is over the size limit"},
    };
    // Pins the wall clock, whose UTC time goes into the copy's name.
    rt->setWallEpoch(std::chrono::sys_days{std::chrono::year{2025} / 5 / 4} + std::chrono::hours{14} +
                     std::chrono::minutes{30});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        // The store saves first, so what follows starts from a file the store wrote itself.
        ASSERT_TRUE(store->save(withDelay(1)));
        c.arrange();
        // The bytes the save is about to replace; the copy must hold exactly these.
        const std::string mine = *fs->read(kFile);
        log->clear();

        ASSERT_TRUE(store->save(withDelay(5)));
        const std::string copy = kFolder + "/config.json.20250504T143000Z.bak";
        EXPECT_EQ(copiesIn(*fs), std::vector<std::string>{copy});
        EXPECT_EQ(fs->read(copy), mine);
        EXPECT_EQ(fs->read(kFile), encoded(withDelay(5)));
        EXPECT_EQ(store->fileStatus().keptCopy, (KeptCopy{copy, c.reason}));
        // No problem is reported any more, because the file on disk is now the store's own.
        EXPECT_EQ(store->fileStatus().problem, ConfigFileStatus::Problem::none);
        EXPECT_EQ(configLines(), std::vector<std::string>{"kept " + kFile + " as " + copy +
                                                          " before saving over it: " + c.because});

        // The file is the store's own now: the next save keeps nothing more.
        ASSERT_TRUE(store->save(withDelay(6)));
        // Still only the one copy from before.
        EXPECT_EQ(copiesIn(*fs).size(), 1u);
        // A second copy within the same second takes the next name; the first stays as it was.
        editByHand("{}");
        ASSERT_TRUE(store->save(withDelay(7)));
        // Same second, so the name gains "-2"; it is listed first because '-' sorts before '.'.
        const std::string second = kFolder + "/config.json.20250504T143000Z-2.bak";
        EXPECT_EQ(copiesIn(*fs), (std::vector<std::string>{second, copy})); // sorted by name
        EXPECT_EQ(fs->read(copy), mine);
        EXPECT_EQ(fs->read(second), "{}");
        // The status now names the newest copy.
        EXPECT_EQ(store->fileStatus().keptCopy->path, second);
    }
}

TEST_F(FileConfigStoreTest, NothingIsKeptOfTheStoresOwnFileOrOfNoFile) {
    // The first save has no file to keep. The second follows a reload that read the store's own
    // file whole. The third again has no file, after the removal.
    ASSERT_TRUE(store->createDefaultIfMissing()); // no file at all
    store->reload();
    ASSERT_TRUE(store->save(withDelay(1)));
    store->reload(); // read back whole
    ASSERT_TRUE(store->save(withDelay(2)));
    ASSERT_TRUE(fs->remove(kFile));
    ASSERT_TRUE(store->save(withDelay(3)));
    // An import of exactly what the file holds replaces nothing.
    ASSERT_TRUE(store->replace(withDelay(3)));
    EXPECT_TRUE(copiesIn(*fs).empty());
    EXPECT_EQ(store->fileStatus(), ConfigFileStatus{});

    // Any other import keeps what it replaces, even the store's own file.
    ASSERT_TRUE(store->replace(withDelay(4)));
    ASSERT_EQ(copiesIn(*fs).size(), 1u);
    EXPECT_EQ(fs->read(copiesIn(*fs)[0]), encoded(withDelay(3)));
    EXPECT_EQ(store->fileStatus().keptCopy->reason, KeptCopy::Reason::replacedByImport);
}

TEST_F(FileConfigStoreTest, AFileThatCannotBeKeptIsNotReplaced) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
    };
    // A save must read the file and move it aside before replacing it; if either step fails, the
    // save stops.
    const Case cases[] = {
        {"unreadable file", [&] { fs->setPermissions(kFile, 0200); },
         "cannot read the file there to keep a copy of it: Permission denied"},
        {"no room for its new name",
         [&] { fs->injectFailure(sim::SimFileSystem::Operation::moveAside, ENOSPC); },
         "cannot keep a copy of the file there first: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        ASSERT_TRUE(store->save(withDelay(1)));
        // A hand edit the store has not read, so the save would have to keep it.
        editByHand(encoded(withDelay(2)));
        c.arrange();
        log->clear();
        EXPECT_FALSE(store->save(withDelay(3)));
        // Made readable again only so the checks below can read the file.
        fs->setPermissions(kFile, 0600);
        EXPECT_EQ(fs->read(kFile), encoded(withDelay(2)));
        EXPECT_TRUE(copiesIn(*fs).empty());
        // The failed save adopts nothing, so 1 stays in force.
        EXPECT_EQ(store->current(), withDelay(1));
        EXPECT_EQ(configLines(),
                  std::vector<std::string>{"failed to save config to " + kFile + ": " + c.reason});
    }
}

TEST_F(FileConfigStoreTest, TheStatusSaysWhatIsWrongWithTheFileOnDiskUntilItIsNot) {
    using Problem = ConfigFileStatus::Problem;
    // Counts fileStatusChanged notices. It is connected before start-up, and start-up gives none.
    int notices = 0;
    auto noticing = store->fileStatusChanged.connect([&] { ++notices; });
    startedAndWatching();

    editByHand("{\n  \"options\": {\n    \"hud-display-delay-ms\": 10,\n  }\n}");
    rt->advanceSeconds(1);
    auto status = store->fileStatus();
    EXPECT_EQ(status.problem, Problem::undecodable);
    EXPECT_EQ(status.detail, "not valid JSON: expected a member name at line 4, column 3");
    EXPECT_EQ(status.line, 4u);
    EXPECT_EQ(status.column, 3u);
    EXPECT_EQ(notices, 1);

    // One byte over the limit; the status records the size it found.
    editByHand(std::string(FileConfigStore::kMaxFileBytes + 1, ' '));
    rt->advanceSeconds(1);
    EXPECT_EQ(store->fileStatus().problem, Problem::tooLarge);
    EXPECT_EQ(store->fileStatus().size, FileConfigStore::kMaxFileBytes + 1);

    // Repairs are named in the log once for each reading, and held while the file is as it is.
    log->clear();
    // The position is above the allowed maximum of 2147483647, so the entry is left out and
    // counted as a repair. The file still decodes, so no problem is reported.
    const std::string partly = R"({"spaces": [{"position": 4294967297, "shortcut": ["ctrl", "1"]}]})";
    editByHand(partly);
    rt->advanceSeconds(1);
    const std::string line =
        "in " + kFile +
        ", left out spaces entry 1: \"position\" must be a whole number from 1 to 2147483647, "
        "found the number 4294967297";
    EXPECT_EQ(configLines(), std::vector<std::string>{line});
    EXPECT_EQ(store->fileStatus().problem, Problem::none);
    ASSERT_EQ(store->fileStatus().repairs.size(), 1u);
    EXPECT_TRUE(store->current().spaces.empty());
    // A second reading of the same file logs the repair again.
    store->reload();
    EXPECT_EQ(configLines(), (std::vector<std::string>{line, line}));

    // The note about a copy outlives the store's own saves and readings, not the user's dismissal
    // or a new problem.
    ASSERT_TRUE(store->save(withDelay(20)));
    rt->advanceSeconds(1);
    ASSERT_TRUE(store->fileStatus().keptCopy);
    EXPECT_TRUE(store->fileStatus().repairs.empty());
    ASSERT_TRUE(store->save(withDelay(21)));
    rt->advanceSeconds(1);
    EXPECT_TRUE(store->fileStatus().keptCopy);
    // Only this dismissal clears the note about the copy; with nothing else wrong, the status goes
    // back to its default.
    store->forgetKeptCopy();
    EXPECT_EQ(store->fileStatus(), ConfigFileStatus{});
    ASSERT_TRUE(store->save(withDelay(22)));
    // Edited by hand and not read before the save, so the next save keeps a copy again.
    editByHand(partly);
    ASSERT_TRUE(store->save(withDelay(23)));
    EXPECT_TRUE(store->fileStatus().keptCopy);
    // A new problem clears the note about the copy. A top-level array has no position, so line
    // stays empty.
    editByHand("[]");
    rt->advanceSeconds(1);
    EXPECT_EQ(store->fileStatus().problem, Problem::undecodable);
    EXPECT_FALSE(store->fileStatus().keptCopy);
    EXPECT_FALSE(store->fileStatus().line);
    EXPECT_EQ(notices, 7);
}

// Another program may put its own file in place while a save writes the new one (an editor
// saving by rename, a dotfile tool): the save sees it at the moment it replaces the file, and
// keeps it as it would an earlier edit, or leaves it in place when it cannot.
TEST_F(FileConfigStoreTest, AFileMovedInWhileASaveRunsIsKeptOrLeftInPlace) {
    struct Case {
        const char* what;
        // The mode given to the other program's file; 0200 makes it unreadable to the store.
        unsigned racerMode;
        bool saved;
    };
    const Case cases[] = {
        {"kept beside the file", 0600, true},
        {"unreadable, so not replaced", 0200, false},
    };
    rt->setWallEpoch(std::chrono::sys_days{std::chrono::year{2025} / 5 / 4} + std::chrono::hours{14});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        ASSERT_TRUE(store->save(withDelay(1)));
        const std::string theirs = encoded(withDelay(2));
        // Waits for the save's temporary file, then renames its own file over config.json.
        bool raced = false;
        // Fires on every change in the folder, including the listener's own write and rename. The
        // raced flag limits the rename to the first time the save's temporary file is seen.
        const auto token = fs->addFolderListener(kFolder, [&] {
            const auto names = fs->list(kFolder);
            const bool saving = std::any_of(names.begin(), names.end(), [](const std::string& name) {
                return name.starts_with(".config.json.tmp-");
            });
            if (raced || !saving)
                return;
            raced = true;
            ASSERT_TRUE(fs->write(kFolder + "/theirs", theirs));
            fs->setPermissions(kFolder + "/theirs", c.racerMode);
            ASSERT_TRUE(fs->rename(kFolder + "/theirs", kFile));
        });
        ASSERT_TRUE(token);
        log->clear();

        // With a readable file from the other program, the save keeps that file as a copy and
        // succeeds. With an unreadable one, the save fails and leaves that file in place.
        EXPECT_EQ(store->save(withDelay(5)), c.saved);
        fs->removeFolderListener(*token);
        EXPECT_TRUE(raced);
        // Makes the file readable again so that both branches can check it.
        fs->setPermissions(kFile, 0600);
        // No time has passed since the clock was pinned, so the name carries the pinned time
        // itself.
        const std::string copy = kFolder + "/config.json.20250504T140000Z.bak";
        if (c.saved) {
            EXPECT_EQ(fs->read(kFile), encoded(withDelay(5)));
            EXPECT_EQ(copiesIn(*fs), std::vector<std::string>{copy});
            EXPECT_EQ(fs->read(copy), theirs);
            EXPECT_EQ(store->fileStatus().keptCopy, (KeptCopy{copy, KeptCopy::Reason::changedOnDisk}));
            EXPECT_EQ(configLines(), std::vector<std::string>{"kept " + kFile + " as " + copy +
                                                              " before saving over it: it changed since "
                                                              "Ovrik last read it"});
        } else {
            EXPECT_EQ(fs->read(kFile), theirs);
            EXPECT_TRUE(copiesIn(*fs).empty());
            EXPECT_EQ(store->current(), withDelay(1));
            EXPECT_EQ(configLines(),
                      std::vector<std::string>{
                          "failed to save config to " + kFile +
                          ": cannot read the file there to keep a copy of it: Permission denied"});
        }
    }
}

// An editor that saves in place truncates config.json as a save's temporary file appears,
// writes half its text, and the rest 300 ms later. The save keeps what it replaces, and what it
// keeps is the file the editor is writing into: the rest lands in the .bak too.
TEST_F(FileConfigStoreTest, AnEditorWritingInPlaceAsASaveRunsLosesNothing) {
    rt->setWallEpoch(std::chrono::sys_days{std::chrono::year{2025} / 5 / 4} + std::chrono::hours{14});
    startedAndWatching();
    std::string theirs = encoded(withDelay(220));
    theirs.resize(220, ' ');
    std::unique_ptr<sim::SimFileSystem::OpenFile> editor;
    // The first time the save's temporary file appears, opens config.json the way an in-place
    // editor does, truncates it and writes the first 110 of 220 bytes.
    const auto token = fs->addFolderListener(kFolder, [&] {
        const auto names = fs->list(kFolder);
        const bool saving = std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.starts_with(".config.json.tmp-");
        });
        if (editor || !saving)
            return;
        editor = fs->open(kFile);
        ASSERT_TRUE(editor);
        editor->truncate();
        editor->append(theirs.substr(0, 110));
    });
    ASSERT_TRUE(token);
    ASSERT_TRUE(store->save(withDelay(5)));
    fs->removeFolderListener(*token);
    ASSERT_TRUE(editor);
    // The other half is appended 300 ms later through the same open file, which the save has moved
    // aside in the meantime.
    rt->advance(millis(300));
    editor->append(theirs.substr(110));

    // One second after the pinned time, because startedAndWatching advanced the clock.
    const std::string copy = kFolder + "/config.json.20250504T140001Z.bak";
    EXPECT_EQ(copiesIn(*fs), std::vector<std::string>{copy});
    // The copy holds all 220 bytes: the save kept the editor's file itself, so the later append
    // landed in it.
    EXPECT_EQ(fs->read(copy), theirs);
    EXPECT_EQ(fs->read(kFile), encoded(withDelay(5)));
    EXPECT_EQ(store->fileStatus().keptCopy, (KeptCopy{copy, KeptCopy::Reason::changedOnDisk}));
    // The rest written into the copy is not a change of config.json.
    rt->advanceSeconds(1);
    EXPECT_EQ(store->current(), withDelay(5));
}

// A save stopped (a crash, a kill) between swapping the user's file out and cleaning up leaves
// that file under the save's temporary name. The next start keeps it as a .bak, named like any
// other and in the status, unless config.json holds the same bytes or it holds none; once.
TEST_F(FileConfigStoreTest, AFileASaveLeftAsideWhenItStoppedIsKeptAtTheNextStart) {
    rt->setWallEpoch(std::chrono::sys_days{std::chrono::year{2025} / 5 / 4} + std::chrono::hours{14});
    const std::string previous = encoded(withDelay(3));
    // A name of the kind a save uses for its temporary file, left behind as if the save's process
    // had stopped.
    const std::string left = kFolder + "/.config.json.tmp-4242-0-17";
    struct Case {
        const char* what;
        std::string leftBytes;
        std::function<void()> start;
        size_t copies; // the leftover's first, then any the start made
    };
    // When the leftover matches config.json or is empty, it is dropped without a copy.
    const Case cases[] = {
        {"the user's previous file, at the first reading", previous, [&] { store->reload(); }, 1},
        // The save keeps config.json too, which the store had not read.
        {"the user's previous file, at the first save", previous,
         [&] { ASSERT_TRUE(store->save(withDelay(9))); }, 2},
        {"the same as config.json", encoded(withDelay(7)), [&] { store->reload(); }, 0},
        {"empty", "", [&] { store->reload(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        ASSERT_TRUE(fs->createDirectories(kFolder));
        // config.json holds 7, which the store has not read.
        ASSERT_TRUE(fs->write(kFile, encoded(withDelay(7))));
        ASSERT_TRUE(fs->write(left, c.leftBytes));
        log->clear();
        c.start();
        const std::string copy = kFolder + "/config.json.20250504T140000Z.bak";
        // In the save case the leftover takes the plain name, and config.json, which was never
        // read, becomes the second copy.
        EXPECT_EQ(copiesIn(*fs).size(), c.copies) << testing::PrintToString(copiesIn(*fs));
        if (c.copies > 0) {
            EXPECT_EQ(fs->read(copy), previous);
            ASSERT_FALSE(configLines().empty());
            EXPECT_EQ(configLines()[0],
                      "kept " + left + " as " + copy + ": a save that did not finish had left it aside");
        }
        if (c.copies == 1) {
            // With one copy, the status names it as the unfinished save's.
            EXPECT_EQ(store->fileStatus().keptCopy, (KeptCopy{copy, KeptCopy::Reason::unfinishedSave}));
        } else if (c.copies == 0) {
            EXPECT_FALSE(store->fileStatus().keptCopy);
        }
        // The leftover's name is gone in every case, whether it was kept or dropped.
        EXPECT_FALSE(fs->exists(left));
        // Looked for once: what a later save of this store leaves is its own business.
        ASSERT_TRUE(fs->write(left, "later"));
        store->reload();
        ASSERT_TRUE(store->save(withDelay(11)));
        EXPECT_EQ(fs->read(left), "later");
    }
}

namespace {

size_t linesStartingWith(const std::vector<std::string>& lines, const std::string& start) {
    // Counts the lines that begin with start, so a message with a varying tail can be counted.
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); }));
}

} // namespace

// One failed watch does not end hot reload: the folder that could not be watched (made again
// unreadable, or gone between the look and the watch, or refused by the system's limits) is
// passed over for the folder above it and tried again when that changes, or failing that every
// watchRetryInterval; the failure is said once in the log (a folder that is only gone is not a
// failure), and the edit made afterwards is applied.
TEST_F(FileConfigStoreTest, AFolderThatCouldNotBeWatchedIsTriedAgain) {
    const std::string unable = "unable to watch config directory at " + kFolder;
    struct Case {
        const char* what;
        // From a running store watching the folder: what happens to it, then what brings it back.
        std::function<void()> spoil;
        std::function<void()> mend;
        size_t failuresSaid;
        platform::Duration backAfter; // the mending seen at once, or only by the slow timer
    };
    // Case one remakes the folder with mode 0, so it cannot be watched. Case two removes .config
    // just as its watch is set, which is a folder gone and not a failure. Case three makes every
    // watch fail until the injection is lifted.
    const Case cases[] = {
        {"made again unreadable, then readable",
         [&] {
             ASSERT_TRUE(fs->remove(kFile) && fs->remove(kFolder));
             // Lets the removal be handled before the folder comes back.
             rt->runDue();
             ASSERT_TRUE(fs->createDirectories(kFolder));
             ASSERT_TRUE(fs->setPermissions(kFolder, 0));
         },
         [&] { ASSERT_TRUE(fs->setPermissions(kFolder, 0755)); }, 1, millis(0)},
        {"rm -rf ~/.config as it is being watched, then mkdir -p",
         [&] {
             watcher->setBeforeWatch([&](const std::string& folder) {
                 if (folder == "/home/user/.config")
                     fs->remove("/home/user/.config");
             });
             ASSERT_TRUE(fs->remove(kFile) && fs->remove(kFolder));
         },
         [&] {
             watcher->setBeforeWatch(nullptr);
             ASSERT_TRUE(fs->createDirectories(kFolder));
         },
         0, millis(0)},
        {"no watch to be had anywhere for a while",
         [&] {
             // Until this is lifted no watch can be set anywhere, so no event can report the
             // mending.
             watcher->injectFailures(-1);
             ASSERT_TRUE(fs->remove(kFile) && fs->remove(kFolder));
             rt->runDue();
             ASSERT_TRUE(fs->createDirectories(kFolder));
         },
         [&] { watcher->injectFailures(0); }, 1, FileConfigStore::watchRetryInterval},
    };
    int delay = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*rt, fs);
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        listening = store->changed.connect([this](const Config& config) { changes.push_back(config); });
        startedAndWatching();
        changes.clear();
        c.spoil();
        // However long it stays so, it is said once.
        rt->advance(FileConfigStore::watchRetryInterval * 3);
        EXPECT_EQ(linesStartingWith(configLines(), unable), c.failuresSaid)
            << testing::PrintToString(configLines());
        c.mend();
        rt->advance(c.backAfter);
        rt->runDue();
        // After the mending, only the configuration folder is watched.
        EXPECT_EQ(watcher->watchedFolders(), std::vector<std::string>{kFolder});
        ASSERT_TRUE(fs->write(kFile, encoded(withDelay(++delay))));
        rt->advanceSeconds(1);
        EXPECT_EQ(changes, std::vector<Config>{withDelay(delay)});
        // And it keeps working.
        ASSERT_TRUE(fs->write(kFile, encoded(withDelay(++delay))));
        rt->advanceSeconds(1);
        EXPECT_EQ(store->current(), withDelay(delay));
        // Still no more failure lines than before.
        EXPECT_EQ(linesStartingWith(configLines(), unable), c.failuresSaid);
        log->clear();
    }
}

TEST_F(FileConfigStoreTest, AFolderThatCannotBeWatchedIsSaidOnceAndItsReturnToo) {
    startedAndWatching();
    // Mode 0 makes the folder impossible to watch, and restarting the watch meets that at once.
    ASSERT_TRUE(fs->setPermissions(kFolder, 0));
    store->stopWatching();
    store->startWatching();
    rt->advance(FileConfigStore::watchRetryInterval * 3);
    // Two lines: the failure, then which ancestor is watched in its place.
    EXPECT_EQ(configLines(),
              (std::vector<std::string>{"unable to watch config directory at " + kFolder,
                                        "watching /home/user/.config meanwhile; trying again when "
                                        "it changes"}));
    EXPECT_EQ(watcher->watchedFolders(), std::vector<std::string>{"/home/user/.config"});
    log->clear();
    ASSERT_TRUE(fs->setPermissions(kFolder, 0755));
    rt->advanceSeconds(1);
    // Within a second of the mode being restored, the folder is watched again and this is said in
    // one line.
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"config directory " + kFolder + " can be watched again"});
    EXPECT_EQ(watcher->watchedFolders(), std::vector<std::string>{kFolder});
}

// The configuration folder reached through a link that is pointed at another folder (ln -sfn
// NEW x; mv -T x ~/.config/ovrik), or through a link higher up: the new folder is the one
// watched and read from then on, and the old one is let go.
TEST_F(FileConfigStoreTest, ALinkToTheFolderPointedElsewhereIsFollowed) {
    struct Case {
        const char* what;
        std::string linkAt;  // the link pointed elsewhere
        std::string oldFile; // config.json in the folder it led to, and leads to now
        std::string newFile;
    };
    const Case cases[] = {
        {"the folder itself", kFolder, "/home/user/dotfiles/old/config.json",
         "/home/user/dotfiles/new/config.json"},
        {"a folder above it", "/home/user/.config", "/home/user/dotfiles/old/ovrik/config.json",
         "/home/user/dotfiles/new/ovrik/config.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs = std::make_shared<sim::SimFileSystem>();
        watcher = std::make_shared<sim::SimDirectoryWatcher>(*rt, fs);
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        listening = store->changed.connect([this](const Config& config) { changes.push_back(config); });
        // The folder that holds the link: /home/user/.config when the link is the configuration
        // folder, /home/user when it is .config.
        const std::string parent = c.linkAt.substr(0, c.linkAt.rfind('/'));
        for (const auto& file : {c.oldFile, c.newFile})
            ASSERT_TRUE(fs->createDirectories(file.substr(0, file.rfind('/'))));
        ASSERT_TRUE(fs->createDirectories(parent));
        ASSERT_TRUE(fs->write(c.oldFile, encoded(withDelay(1))));
        ASSERT_TRUE(fs->write(c.newFile, encoded(withDelay(2))));
        // The folder the link points to: the file's own folder when the link is the configuration
        // folder, and one level higher when the link is .config. For example,
        // "/home/user/dotfiles/new/ovrik/config.json" gives "/home/user/dotfiles/new/ovrik" and
        // then "/home/user/dotfiles/new".
        const auto folderOf = [&](const std::string& file) {
            const std::string f = file.substr(0, file.rfind('/'));
            return c.linkAt == kFolder ? f : f.substr(0, f.rfind('/'));
        };
        ASSERT_TRUE(fs->symlink(folderOf(c.oldFile), c.linkAt));
        store->reload();
        store->startWatching();
        rt->advanceSeconds(1);
        ASSERT_EQ(store->current(), withDelay(1));
        changes.clear();

        // A new link made beside the old one and renamed over it replaces the link in one step, as
        // mv -T does.
        ASSERT_TRUE(fs->symlink(folderOf(c.newFile), parent + "/x"));
        ASSERT_TRUE(fs->rename(parent + "/x", c.linkAt));
        rt->advanceSeconds(1);
        // The switch alone is read and applied once, bringing in the new folder's 2.
        EXPECT_EQ(changes, std::vector<Config>{withDelay(2)});
        ASSERT_TRUE(fs->write(c.newFile, encoded(withDelay(3))));
        rt->advanceSeconds(1);
        EXPECT_EQ(store->current(), withDelay(3));
        // The folder left behind is no longer the configuration's.
        fs->clearJournal();
        // Writes into the old target are no longer read.
        ASSERT_TRUE(fs->write(c.oldFile, encoded(withDelay(4))));
        rt->advanceSeconds(1);
        EXPECT_EQ(reads(), 0u);
        EXPECT_EQ(store->current(), withDelay(3));
    }
}
