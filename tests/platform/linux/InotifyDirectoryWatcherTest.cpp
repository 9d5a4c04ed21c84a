#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/PumpedRuntime.h"
#include "support/TempHome.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ovrik;

namespace {

class InotifyDirectoryWatcherTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs.createDirectories(folder)); }

    std::unique_ptr<platform::DirectoryWatch> watchFolder() {
        return watcher.watch(folder, [this] {
            ++events;
            if (std::this_thread::get_id() != testThread)
                ++offThread;
        });
    }

    test::TempHome home;
    linux_::PosixFileSystem fs;
    test::PumpedRuntime runtime;
    linux_::InotifyDirectoryWatcher watcher{runtime};
    std::string folder = home.file(".config/ovrik");
    int events = 0;
    int offThread = 0;
    std::thread::id testThread = std::this_thread::get_id();
};

} // namespace

TEST_F(InotifyDirectoryWatcherTest, ChangesInsideTheFolderArriveOnTheMainQueue) {
    auto watch = watchFolder();
    ASSERT_TRUE(watch);
    const std::function<void()> changes[] = {
        [&] { ASSERT_TRUE(fs.write(folder + "/config.json", "a")); },           // created, written
        [&] { ASSERT_TRUE(fs.writeAtomically(folder + "/config.json", "b")); }, // renamed over
        [&] { ASSERT_EQ(std::rename((folder + "/config.json").c_str(), home.file("out").c_str()), 0); },
        [&] { ASSERT_EQ(std::rename(home.file("out").c_str(), (folder + "/config.json").c_str()), 0); },
        [&] { ASSERT_TRUE(fs.remove(folder + "/config.json")); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        int before = events;
        changes[i]();
        EXPECT_TRUE(runtime.pumpUntil([&] { return events > before; })) << i;
        EXPECT_FALSE(watch->folderLeft()) << i;
    }
    EXPECT_EQ(offThread, 0);
}

// Removed or moved away, the folder has left its path: the event that tells of it reaches the
// main queue, and by then its watch says so. (Changes inside it do not make it leave: above.)
TEST_F(InotifyDirectoryWatcherTest, TheFolderItselfGoingAwayIsReported) {
    const std::function<void()> departures[] = {
        [&] { ASSERT_TRUE(fs.remove(folder)); },
        [&] { ASSERT_EQ(std::rename(folder.c_str(), home.file("moved").c_str()), 0); },
    };
    for (size_t i = 0; i < std::size(departures); ++i) {
        std::error_code ignored;
        std::filesystem::remove_all(home.file("moved"), ignored);
        ASSERT_TRUE(fs.createDirectories(folder));
        // Nothing else happens in the folder: the first delivery is the departure's.
        std::vector<bool> leftAtDelivery;
        std::unique_ptr<platform::DirectoryWatch> watch;
        watch = watcher.watch(folder, [&] {
            EXPECT_EQ(std::this_thread::get_id(), testThread);
            leftAtDelivery.push_back(watch->folderLeft());
        });
        ASSERT_TRUE(watch);
        EXPECT_FALSE(watch->folderLeft()) << i;
        departures[i]();
        EXPECT_TRUE(runtime.pumpUntil([&] { return !leftAtDelivery.empty(); })) << i;
        ASSERT_FALSE(leftAtDelivery.empty()) << i;
        EXPECT_TRUE(leftAtDelivery.front()) << i;
        watch.reset();
    }
}

// A folder inside made readable (one that could not be watched before), or a file: nothing else
// happens, and it is heard.
TEST_F(InotifyDirectoryWatcherTest, PermissionsChangedInsideAreReported) {
    ASSERT_TRUE(fs.createDirectories(folder + "/sub") && fs.write(folder + "/config.json", "{}"));
    ASSERT_EQ(::chmod((folder + "/sub").c_str(), 0), 0);
    ASSERT_EQ(::chmod((folder + "/config.json").c_str(), 0), 0);
    for (const char* name : {"/sub", "/config.json"}) {
        auto watch = watchFolder();
        ASSERT_TRUE(watch);
        const int before = events;
        ASSERT_EQ(::chmod((folder + name).c_str(), 0755), 0);
        EXPECT_TRUE(runtime.pumpUntil([&] { return events > before; })) << name;
    }
}

// A link on the way pointed at another folder: nothing happens in the folder watched, but its
// watch no longer stands for the path.
TEST_F(InotifyDirectoryWatcherTest, ALinkPointedElsewhereLeavesTheFolderBehind) {
    ASSERT_TRUE(fs.createDirectories(home.file("old")) && fs.createDirectories(home.file("new")));
    const std::string link = home.file("linked");
    ASSERT_EQ(::symlink("old", link.c_str()), 0);
    auto watch = watcher.watch(link, [this] { ++events; });
    ASSERT_TRUE(watch);
    ASSERT_TRUE(fs.write(home.file("old/config.json"), "a"));
    ASSERT_TRUE(runtime.pumpUntil([&] { return events > 0; }));
    EXPECT_FALSE(watch->folderLeft());
    // ln -sfn new x; mv -T x linked
    ASSERT_EQ(::symlink("new", home.file("x").c_str()), 0);
    ASSERT_EQ(std::rename(home.file("x").c_str(), link.c_str()), 0);
    EXPECT_TRUE(watch->folderLeft());
}

TEST_F(InotifyDirectoryWatcherTest, OnlyAnExistingFolderCanBeWatched) {
    ASSERT_TRUE(fs.write(folder + "/file", "x"));
    EXPECT_FALSE(watcher.watch(home.file("missing"), [] {}));
    EXPECT_FALSE(watcher.watch(folder + "/file", [] {}));
}

TEST_F(InotifyDirectoryWatcherTest, NothingIsDeliveredAfterCancelOrDestruction) {
    for (bool destroy : {false, true}) {
        auto watch = watchFolder();
        ASSERT_TRUE(watch);
        size_t queued = runtime.pendingCount();
        ASSERT_TRUE(fs.write(folder + "/f" + std::to_string(destroy), "x"));
        // Wait until the reader has queued its deliveries without running them, then stop.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (runtime.pendingCount() == queued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GT(runtime.pendingCount(), queued);
        if (destroy)
            watch.reset();
        else
            watch->cancel();
        runtime.pumpUntil([&] { return runtime.pendingCount() == 0; });
        EXPECT_EQ(events, 0);
        if (watch)
            watch->cancel(); // a second cancel is harmless
    }
}
