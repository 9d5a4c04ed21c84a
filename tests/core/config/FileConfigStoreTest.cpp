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

const std::string kFolder = "/home/user/.config/ovrik";
const std::string kFile = kFolder + "/config.json";

class FileConfigStoreTest : public testing::Test {
protected:
    void SetUp() override {
        Log::setSink(log);
        store->onChange = [this](const Config& c) {
            changes.push_back(c);
            currentInsideCallback.push_back(store->current());
        };
    }
    void TearDown() override { Log::setSink(nullptr); }

    std::string encoded(const Config& c) { return *ConfigCodec::encode(c); }
    size_t reads() const {
        auto& j = fs->journal();
        return static_cast<size_t>(std::count(j.begin(), j.end(), "read " + kFile));
    }
    size_t writes() const {
        auto& j = fs->journal();
        return static_cast<size_t>(std::count_if(j.begin(), j.end(), [](const std::string& e) {
            return e.starts_with("write") || e.starts_with("createDirectories") || e.starts_with("remove");
        }));
    }
    std::vector<std::string> configLines() const { return log->messages("config"); }
    // A hand edit: the file written in place, as some editors do.
    void editByHand(const std::string& text) { ASSERT_TRUE(fs->write(kFile, text)); }
    Config withDelay(int64_t ms) {
        Config c;
        c.options.hudDisplayDelayMs = ms;
        return c;
    }
    void startedAndWatching() {
        ASSERT_TRUE(store->createDefaultIfMissing());
        store->reload();
        store->startWatching();
        rt->runDue();
        rt->advanceSeconds(1);
        fs->clearJournal();
        log->clear();
    }

    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimDirectoryWatcher> watcher = std::make_shared<sim::SimDirectoryWatcher>(*rt, fs);
    std::shared_ptr<FileConfigStore> store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    std::vector<Config> changes;
    std::vector<Config> currentInsideCallback;
};

} // namespace

TEST_F(FileConfigStoreTest, LivesInTheHomeFolderAndConstructionTouchesNothing) {
    EXPECT_EQ(store->fileURL(), kFile);
    EXPECT_EQ(store->directoryURL(), kFolder);
    EXPECT_TRUE(fs->journal().empty());
    EXPECT_EQ(store->current(), Config{});
    EXPECT_FALSE(store->fileExists());
}

TEST_F(FileConfigStoreTest, FirstStartWritesTheDefaultFileAndCallsNothing) {
    ASSERT_FALSE(fs->exists("/home/user/.config"));
    EXPECT_TRUE(store->createDefaultIfMissing());
    EXPECT_TRUE(fs->isDirectory(kFolder));
    EXPECT_EQ(fs->read(kFile), encoded(Config{}));
    store->reload();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"no config file at " + kFile + "; generating a default one"});
    EXPECT_EQ(log->records().front().level, platform::LogLevel::Info);
}

TEST_F(FileConfigStoreTest, AnyEntryAtThePathKeepsTheDefaultFromBeingWritten) {
    std::vector<std::function<void()>> entries = {
        [&] { ASSERT_TRUE(fs->createDirectories(kFolder) && fs->write(kFile, "not json")); },
        [&] { ASSERT_TRUE(fs->createDirectories(kFile)); },
        [&] { ASSERT_TRUE(fs->createDirectories(kFolder) && fs->symlink("/nowhere/config.json", kFile)); },
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        entries[i]();
        fs->clearJournal();
        EXPECT_FALSE(store->createDefaultIfMissing()) << i;
        EXPECT_EQ(writes(), 0u) << i;
    }
    EXPECT_TRUE(configLines().empty());
}

TEST_F(FileConfigStoreTest, SaveRewritesTheFileAndReportsOnlyRealChanges) {
    ASSERT_TRUE(store->createDefaultIfMissing());
    fs->clearJournal();
    EXPECT_TRUE(store->save(Config{}));
    EXPECT_EQ(fs->journal(),
              (std::vector<std::string>{"createDirectories " + kFolder, "writeAtomically " + kFile}));
    EXPECT_TRUE(changes.empty());

    Config edited = withDelay(350);
    edited.applications["Terminal"] = {"org.gnome.Terminal", {"option", "t"}};
    EXPECT_TRUE(store->save(edited));
    EXPECT_EQ(changes, std::vector<Config>{edited});
    EXPECT_EQ(currentInsideCallback, std::vector<Config>{edited});
    EXPECT_EQ(fs->read(kFile), encoded(edited));
    EXPECT_TRUE(store->save(edited));
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FileConfigStoreTest, AFailedSaveLogsAndKeepsTheConfigurationInForce) {
    struct Case {
        const char* name;
        std::function<void(sim::SimFileSystem&)> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"disk full",
         [](sim::SimFileSystem& f) {
             f.injectFailure(sim::SimFileSystem::Operation::writeAtomically, ENOSPC);
         },
         "No space left on device"},
        {"read-only folder", [](sim::SimFileSystem& f) { f.setPermissions(kFolder, 0555); },
         "Permission denied"},
        {"folder cannot be made",
         [](sim::SimFileSystem& f) {
             f.remove(kFile);
             f.remove(kFolder);
             f.write("/home/user/.config/ovrik", "a file in the way");
         },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        fs = std::make_shared<sim::SimFileSystem>();
        store = std::make_shared<FileConfigStore>(*rt, fs, watcher);
        store->onChange = [this](const Config& cfg) { changes.push_back(cfg); };
        ASSERT_TRUE(store->save(withDelay(1)));
        changes.clear();
        log->clear();
        c.arrange(*fs);
        auto before = fs->read(kFile);
        EXPECT_FALSE(store->save(withDelay(2))) << c.name;
        EXPECT_EQ(store->current(), withDelay(1)) << c.name;
        EXPECT_TRUE(changes.empty()) << c.name;
        EXPECT_EQ(fs->read(kFile), before) << c.name;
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
    EXPECT_FALSE(store->save(broken));
    EXPECT_FALSE(fs->exists(kFile));
    EXPECT_EQ(store->current(), Config{});
    EXPECT_EQ(configLines(), std::vector<std::string>{"failed to save config to " + kFile +
                                                      ": cannot write the non-finite number of \"scale\""});
}

TEST_F(FileConfigStoreTest, AFileThatCannotBeReadOrDecodedLeavesEverythingAsItWas) {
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
        {[&] { fs->setPermissions(kFile, 0200); }, "no config file at " + kFile + "; keeping current config",
         platform::LogLevel::Info},
        {[&] { fs->remove(kFile); }, "no config file at " + kFile + "; keeping current config",
         platform::LogLevel::Info},
        {[&] { fs->remove(kFile), fs->createDirectories(kFile); },
         "no config file at " + kFile + "; keeping current config", platform::LogLevel::Info},
    };
    for (const auto& c : cases) {
        c.arrange();
        fs->clearJournal();
        log->clear();
        store->reload();
        EXPECT_EQ(store->current(), withDelay(5));
        EXPECT_EQ(configLines(), std::vector<std::string>{c.line});
        ASSERT_FALSE(log->records().empty());
        EXPECT_EQ(log->records().back().level, c.level);
        EXPECT_EQ(writes(), 0u);
        fs->remove(kFile);
        fs->write(kFile, encoded(withDelay(5)));
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AHandEditIsReloadedOnce0_15sAfterTheLastEvent) {
    startedAndWatching();
    editByHand(encoded(withDelay(100)));
    rt->advance(millis(50));
    editByHand(encoded(withDelay(200)));
    rt->advance(millis(50));
    editByHand(encoded(withDelay(300)));
    rt->advance(millis(149));
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
    rt->advance(millis(1));
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(changes, std::vector<Config>{withDelay(300)});
    rt->advanceSeconds(5);
    EXPECT_EQ(reads(), 1u);
}

TEST_F(FileConfigStoreTest, TheStoresOwnSaveIsSeenAndReloadsWithoutACallback) {
    startedAndWatching();
    ASSERT_TRUE(store->save(withDelay(42)));
    ASSERT_EQ(changes.size(), 1u);
    rt->advance(millis(150));
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(configLines().empty());
}

TEST_F(FileConfigStoreTest, ABrokenEditKeepsTheConfigurationUntilItIsRepaired) {
    startedAndWatching();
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
    EXPECT_EQ(changes, std::vector<Config>{withDelay(10)});
}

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
    store->reload();
    ASSERT_EQ(changes.size(), 1u);
    log->clear();
    store->startWatching();
    EXPECT_EQ(watcher->activeWatches(), 0u);
    EXPECT_TRUE(configLines().empty());

    editByHand(R"({"options": {"hot-reload-config": true}})");
    store->reload();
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
    rt->advance(millis(100));
    store->stopWatching();
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AMissingFolderCannotBeWatchedAndNothingRetries) {
    store->startWatching();
    EXPECT_EQ(configLines(), std::vector<std::string>{"unable to watch config directory at " + kFolder});
    EXPECT_EQ(log->records().back().level, platform::LogLevel::Error);
    ASSERT_TRUE(store->save(withDelay(3)));
    editByHand(encoded(withDelay(4)));
    rt->advanceSeconds(1);
    EXPECT_EQ(store->current(), withDelay(3));
    EXPECT_EQ(watcher->activeWatches(), 0u);
}

TEST_F(FileConfigStoreTest, AFolderRemovedAndMadeAgainIsNotFollowedUntilTheWatchRestarts) {
    startedAndWatching();
    ASSERT_TRUE(fs->remove(kFile));
    ASSERT_TRUE(fs->remove(kFolder));
    rt->advanceSeconds(1);
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"no config file at " + kFile + "; keeping current config"});

    ASSERT_TRUE(fs->createDirectories(kFolder));
    editByHand(encoded(withDelay(9)));
    fs->clearJournal();
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);
    store->startWatching(); // a watch still exists, on the old folder
    editByHand(encoded(withDelay(10)));
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);

    store->stopWatching();
    store->startWatching();
    editByHand(encoded(withDelay(11)));
    rt->advanceSeconds(1);
    EXPECT_EQ(changes, std::vector<Config>{withDelay(11)});
}

TEST_F(FileConfigStoreTest, AFolderMovedAwayKeepsItsWatch) {
    startedAndWatching();
    ASSERT_TRUE(fs->rename(kFolder, "/home/user/.config/ovrik.old"));
    rt->advanceSeconds(1);
    log->clear();
    fs->clearJournal();
    ASSERT_TRUE(fs->write("/home/user/.config/ovrik.old/config.json", encoded(withDelay(12))));
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 1u); // the old folder still reports; its path no longer holds the file
    EXPECT_EQ(configLines(),
              std::vector<std::string>{"no config file at " + kFile + "; keeping current config"});
}

TEST_F(FileConfigStoreTest, ALinkedConfigurationFileIsReadAndWrittenThroughItsTarget) {
    const std::string target = "/home/user/dotfiles/ovrik.json";
    ASSERT_TRUE(fs->createDirectories("/home/user/dotfiles") && fs->createDirectories(kFolder));
    ASSERT_TRUE(fs->write(target, encoded(withDelay(21))));
    ASSERT_TRUE(fs->setPermissions(target, 0600));
    ASSERT_TRUE(fs->symlink("../../dotfiles/ovrik.json", kFile));
    EXPECT_FALSE(store->createDefaultIfMissing());
    store->reload();
    EXPECT_EQ(store->current(), withDelay(21));
    ASSERT_TRUE(store->save(withDelay(22)));
    EXPECT_TRUE(fs->isSymlink(kFile));
    EXPECT_EQ(fs->read(target), encoded(withDelay(22)));
    EXPECT_EQ(fs->permissions(target), 0600u);
}

TEST_F(FileConfigStoreTest, APendingReloadDoesNotOutliveTheStore) {
    startedAndWatching();
    editByHand(encoded(withDelay(8)));
    rt->runDue();
    ASSERT_EQ(rt->pendingCount("main"), 1u);
    store.reset();
    rt->advanceSeconds(1);
    EXPECT_EQ(reads(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileConfigStoreTest, AListenerThatReplacesItselfIsSafe) {
    int calls = 0;
    store->onChange = [&](const Config&) {
        ++calls;
        store->onChange = nullptr;
    };
    ASSERT_TRUE(store->save(withDelay(1)));
    ASSERT_TRUE(store->save(withDelay(2)));
    EXPECT_EQ(calls, 1);
}

TEST_F(FileConfigStoreTest, AnEditIsReadOffTheMainQueueAndALateReadingIsDropped) {
    startedAndWatching();
    editByHand(encoded(withDelay(7)));
    rt->advance(FileConfigStore::reloadDebounce - millis(1));
    ASSERT_TRUE(rt->runNext("main"));
    // The debounce fired on the main queue; the reading waits on its own queue.
    ASSERT_EQ(rt->pendingCount("config.read"), 1u);
    EXPECT_EQ(reads(), 0u);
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
        EXPECT_EQ(store->current(), withDelay(9));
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
            EXPECT_EQ(configLines()[0],
                      "config file at " + kFile + " is larger than 4 MiB; keeping current config");
            EXPECT_EQ(log->records().back().level, platform::LogLevel::Error);
        }
    }
}

TEST(FileConfigStorePlace, KeepsItsFileInTheFolderItIsGiven) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    auto store = std::make_shared<FileConfigStore>(
        *rt, fs, std::make_shared<sim::SimDirectoryWatcher>(*rt, fs), "/srv/conf/ovrik");
    EXPECT_EQ(store->fileURL(), "/srv/conf/ovrik/config.json");
}
