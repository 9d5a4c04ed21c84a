#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/qt/QtRuntime.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ovrik;

namespace {

class FileConfigStoreOnDiskTest : public testing::Test {
protected:
    void SetUp() override {
        listening = store->changed.connect([this](const Config& c) { changes.push_back(c); });
    }

    test::TempHome home;
    qt::QtRuntime runtime;
    std::shared_ptr<linux_::PosixFileSystem> fs = std::make_shared<linux_::PosixFileSystem>();
    std::shared_ptr<FileConfigStore> store = std::make_shared<FileConfigStore>(
        runtime, fs, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
    std::vector<Config> changes;
    Connection listening;
};

} // namespace

TEST_F(FileConfigStoreOnDiskTest, TheDefaultFileIsWrittenUnderHome) {
    EXPECT_EQ(store->fileURL(), home.path() + "/.config/ovrik/config.json");
    ASSERT_TRUE(store->createDefaultIfMissing());
    std::ifstream in(store->fileURL(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ConfigCodec::encode(Config{}));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(store->directoryURL()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"config.json"});
}

TEST_F(FileConfigStoreOnDiskTest, AnEditByHandIsPickedUp) {
    ASSERT_TRUE(store->createDefaultIfMissing());
    store->reload();
    store->startWatching();
    {
        std::ofstream out(store->fileURL(), std::ios::trunc);
        out << R"({"options": {"hud-display-delay-ms": 450}, "spaces": [{"position": 2, "shortcut": ["control", "2"]}]})";
    }
    ASSERT_TRUE(test::waitFor([&] { return !changes.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(store->current().options.hudDisplayDelayMs, 450);
    ASSERT_EQ(store->current().spaces.size(), 1u);
    store->stopWatching();
}

TEST_F(FileConfigStoreOnDiskTest, ALinkedFileStaysALink) {
    ASSERT_TRUE(fs->createDirectories(home.file("dotfiles")) && fs->createDirectories(store->directoryURL()));
    ASSERT_TRUE(fs->write(home.file("dotfiles/ovrik.json"), "{}"));
    std::filesystem::create_symlink(home.file("dotfiles/ovrik.json"), store->fileURL());
    Config edited;
    edited.options.launchAtLogin = true;
    ASSERT_TRUE(store->save(edited));
    EXPECT_TRUE(std::filesystem::is_symlink(store->fileURL()));
    EXPECT_EQ(fs->read(home.file("dotfiles/ovrik.json")), ConfigCodec::encode(edited));
}

// The dotfiles set-up: config.json is a relative link into another folder. An edit of the file
// it leads to is picked up, and so is the link pointed at another file elsewhere; a save after
// the edit keeps it and goes through the link.
TEST_F(FileConfigStoreOnDiskTest, AnEditOfTheFileALinkLeadsToIsPickedUp) {
    ASSERT_TRUE(fs->createDirectories(home.file("dotfiles")) && fs->createDirectories(home.file("other")) &&
                fs->createDirectories(store->directoryURL()));
    ASSERT_TRUE(fs->write(home.file("dotfiles/ovrik.json"), "{}"));
    std::filesystem::create_symlink("../../dotfiles/ovrik.json", store->fileURL());
    store->reload();
    store->startWatching();

    ASSERT_TRUE(fs->write(home.file("dotfiles/ovrik.json"), R"({"options": {"hud-display-delay-ms": 450}})"));
    ASSERT_TRUE(test::waitFor([&] { return store->current().options.hudDisplayDelayMs == 450; },
                              std::chrono::seconds(10)));
    Config edited = store->current();
    edited.options.launchAtLogin = true;
    ASSERT_TRUE(store->save(edited));
    EXPECT_TRUE(std::filesystem::is_symlink(store->fileURL()));
    EXPECT_EQ(ConfigCodec::decode(*fs->read(home.file("dotfiles/ovrik.json")))->options.hudDisplayDelayMs,
              450);
    EXPECT_FALSE(store->fileStatus().keptCopy.has_value()) << "the edit was read, so nothing needs keeping";

    // Pointed elsewhere: the new target's folder is watched from then on.
    ASSERT_TRUE(fs->write(home.file("other/ovrik.json"), R"({"options": {"hud-display-delay-ms": 300}})"));
    std::filesystem::remove(store->fileURL());
    std::filesystem::create_symlink(home.file("other/ovrik.json"), store->fileURL());
    ASSERT_TRUE(test::waitFor([&] { return store->current().options.hudDisplayDelayMs == 300; },
                              std::chrono::seconds(10)));
    ASSERT_TRUE(fs->write(home.file("other/ovrik.json"), R"({"options": {"hud-display-delay-ms": 275}})"));
    EXPECT_TRUE(test::waitFor([&] { return store->current().options.hudDisplayDelayMs == 275; },
                              std::chrono::seconds(10)));
    store->stopWatching();
}

// A save that cannot reach the file leaves it as it was and says why, in the status the
// settings window shows: a file made read-only (even in a writable folder, where a rename would
// go through), a folder that takes no new file. A later save that works clears it.
TEST_F(FileConfigStoreOnDiskTest, ASaveThatFailsLeavesTheFileAndSaysWhy) {
    namespace fs_ = std::filesystem;
    struct Case {
        const char* what;
        fs_::perms file;
        fs_::perms folder;
        const char* why;
    };
    const fs_::perms rw = fs_::perms::owner_read | fs_::perms::owner_write;
    const Case cases[] = {
        {"a read-only file", fs_::perms::owner_read | fs_::perms::group_read | fs_::perms::others_read,
         fs_::perms::owner_all, "the file is read-only"},
        {"a folder closed to new files", rw, fs_::perms::owner_read | fs_::perms::owner_exec,
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A closed folder does not bind root; a file without write permission is still kept.
        if (::geteuid() == 0 && c.folder != fs_::perms::owner_all)
            continue;
        ASSERT_TRUE(fs->createDirectories(store->directoryURL()));
        fs_::permissions(store->directoryURL(), fs_::perms::owner_all);
        fs_::remove(store->fileURL());
        ASSERT_TRUE(store->save(Config{}));
        const auto before = fs->read(store->fileURL());
        fs_::permissions(store->fileURL(), c.file);
        fs_::permissions(store->directoryURL(), c.folder);

        Config edited;
        edited.options.launchAtLogin = true;
        EXPECT_FALSE(store->save(edited));
        EXPECT_EQ(fs->read(store->fileURL()), before);
        EXPECT_EQ(store->current(), Config{});
        ASSERT_TRUE(store->fileStatus().saveFailure.has_value());
        EXPECT_NE(store->fileStatus().saveFailure->find(c.why), std::string::npos)
            << *store->fileStatus().saveFailure;
        EXPECT_EQ(fs_::status(store->fileURL()).permissions(), c.file);

        fs_::permissions(store->directoryURL(), fs_::perms::owner_all);
        fs_::permissions(store->fileURL(), rw);
        EXPECT_TRUE(store->save(edited));
        EXPECT_FALSE(store->fileStatus().saveFailure.has_value());
    }
}
