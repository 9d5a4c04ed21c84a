#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/qt/QtRuntime.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ovrik;

namespace {

// The real file system with a point where another program acts: as the new file is about to go
// in, and before each swap of two names (numbered from 0).
class ContendedFileSystem : public linux_::PosixFileSystem {
public:
    std::function<void(const std::string& target)> aboutToReplaceHook;
    std::function<void(int swap, const std::string&target)> beforeSwap, afterSwap;

protected:
    void aboutToReplace(const std::string&, const std::string& target) override {
        if (aboutToReplaceHook)
            aboutToReplaceHook(target);
    }
    int exchange(const std::string& from, const std::string& to) override {
        const int swap = swaps_++;
        if (beforeSwap)
            beforeSwap(swap, to);
        const int code = PosixFileSystem::exchange(from, to);
        if (afterSwap)
            afterSwap(swap, to);
        return code;
    }

private:
    int swaps_ = 0;
};

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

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

namespace {

class ContendedStoreTest : public testing::Test {
protected:
    std::string folder() const { return home.file(".config/ovrik"); }
    std::string file() const { return folder() + "/config.json"; }
    std::vector<std::string> copies() const {
        std::vector<std::string> out;
        for (const auto& name : namesIn(folder()))
            if (name.ends_with(".bak"))
                out.push_back(folder() + "/" + name);
        return out;
    }

    test::TempHome home;
    qt::QtRuntime runtime;
    std::shared_ptr<ContendedFileSystem> fs = std::make_shared<ContendedFileSystem>();
    std::shared_ptr<FileConfigStore> store = std::make_shared<FileConfigStore>(
        runtime, fs, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
};

} // namespace

// An editor that saves in place truncates config.json as a save's temporary file is ready, writes
// half its text, and the rest a moment later through the same descriptor: all of it is in the
// copy the save kept.
TEST_F(ContendedStoreTest, AnEditorWritingInPlaceAsASaveRunsLosesNothing) {
    Config mine;
    mine.options.hudDisplayDelayMs = 10;
    ASSERT_TRUE(store->save(mine));
    std::string theirs = R"({"options": {"hud-display-delay-ms": 450, "always-show-switcher": true}})";
    theirs.resize(220, ' ');
    int editor = -1;
    fs->aboutToReplaceHook = [&](const std::string& target) {
        editor = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(editor, 0);
        ASSERT_EQ(::write(editor, theirs.data(), 110), 110);
    };
    mine.options.hudDisplayDelayMs = 20;
    ASSERT_TRUE(store->save(mine));
    fs->aboutToReplaceHook = nullptr;
    ASSERT_GE(editor, 0);
    ASSERT_EQ(::write(editor, theirs.data() + 110, 110), 110);
    ::close(editor);
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs->read(kept[0]), theirs);
    EXPECT_EQ(fs->read(file()), ConfigCodec::encode(mine));
}

// A save that cannot keep what is in place (here a pipe, which is never read) is undone, and the
// undoing removes nothing but the save's own file: another program's file, put in place after
// the swap or right before the swap back, is still there afterwards, and so is the pipe.
TEST_F(ContendedStoreTest, AnUndoneSaveRemovesNoFileAnotherProgramPutInPlace) {
    struct Case {
        const char* what;
        int swap;   // the swap around which the other program renames its file in
        bool after; // after that swap, or before it
    };
    const Case cases[] = {{"after the swap", 0, true}, {"right before the swap back", 1, false}};
    const std::string theirs = R"({"options": {"hud-display-delay-ms": 777}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        ASSERT_TRUE(fs->createDirectories(folder()));
        ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
        const auto renameTheirsIn = [&](int swap, const std::string& target) {
            if (swap != c.swap)
                return;
            ASSERT_TRUE(fs->write(folder() + "/theirs.swp", theirs));
            ASSERT_EQ(::rename((folder() + "/theirs.swp").c_str(), target.c_str()), 0);
        };
        fs = std::make_shared<ContendedFileSystem>();
        (c.after ? fs->afterSwap : fs->beforeSwap) = renameTheirsIn;
        store = std::make_shared<FileConfigStore>(runtime, fs,
                                                  std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
        Config edited;
        edited.options.launchAtLogin = true;
        EXPECT_FALSE(store->save(edited));
        std::vector<std::string> regular;
        int pipes = 0;
        for (const auto& name : namesIn(folder())) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder() + "/" + name).c_str(), &st), 0);
            if (S_ISFIFO(st.st_mode))
                ++pipes;
            else
                regular.push_back(*fs->read(folder() + "/" + name));
        }
        EXPECT_EQ(pipes, 1);
        EXPECT_EQ(regular, std::vector<std::string>{theirs});
        ASSERT_TRUE(store->fileStatus().saveFailure);
        EXPECT_NE(store->fileStatus().saveFailure->find("another program"), std::string::npos)
            << *store->fileStatus().saveFailure;
    }
}

// A save that stopped (the program killed) between swapping the user's file out and cleaning up
// left that file under its temporary name: the next start keeps it as a .bak.
TEST_F(ContendedStoreTest, AFileASaveLeftAsideWhenItWasKilledIsKeptAtTheNextStart) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    ASSERT_TRUE(fs->createDirectories(folder()));
    const std::string previous = R"({"options": {"hud-display-delay-ms": 321}})";
    ASSERT_TRUE(fs->write(folder() + "/.config.json.tmp-" + std::to_string(gone) + "-0-5", previous));
    ASSERT_TRUE(fs->write(file(), "{}"));

    store->reload();
    Config edited;
    edited.options.launchAtLogin = true;
    ASSERT_TRUE(store->save(edited));
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(namesIn(folder()));
    EXPECT_EQ(fs->read(kept[0]), previous);
    EXPECT_EQ(namesIn(folder()).size(), 2u) << testing::PrintToString(namesIn(folder()));
}

// ln -sfn NEW x; mv -T x ~/.config/ovrik: the folder the link leads to now is the one watched.
TEST_F(ContendedStoreTest, AFolderLinkPointedElsewhereIsFollowed) {
    for (const char* name : {"dotfiles/old", "dotfiles/new"})
        ASSERT_TRUE(fs->createDirectories(home.file(name)));
    ASSERT_TRUE(fs->createDirectories(home.file(".config")));
    ASSERT_TRUE(
        fs->write(home.file("dotfiles/old/config.json"), R"({"options": {"hud-display-delay-ms": 1}})"));
    ASSERT_TRUE(
        fs->write(home.file("dotfiles/new/config.json"), R"({"options": {"hud-display-delay-ms": 2}})"));
    std::filesystem::create_directory_symlink(home.file("dotfiles/old"), folder());
    store->reload();
    store->startWatching();
    ASSERT_EQ(store->current().options.hudDisplayDelayMs, 1);

    std::filesystem::create_directory_symlink(home.file("dotfiles/new"), home.file(".config/x"));
    std::filesystem::rename(home.file(".config/x"), folder());
    EXPECT_TRUE(test::waitFor([&] { return store->current().options.hudDisplayDelayMs == 2; },
                              std::chrono::seconds(10)));
    ASSERT_TRUE(
        fs->write(home.file("dotfiles/new/config.json"), R"({"options": {"hud-display-delay-ms": 3}})"));
    EXPECT_TRUE(test::waitFor([&] { return store->current().options.hudDisplayDelayMs == 3; },
                              std::chrono::seconds(10)));
    store->stopWatching();
}
