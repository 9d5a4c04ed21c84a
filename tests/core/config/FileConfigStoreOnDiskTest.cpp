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
