/*
 * Exercises the POSIX file system: finding home, plain reads and writes, error codes, atomic
 * replacement (permissions, links, concurrent readers, sweeping dead writers' temporaries),
 * bounded reads, copies, moving aside and naming the folders that hold links. A subclass overrides
 * two protected hooks to inject races. One hook runs just before the new file goes in, and the
 * other around each swap of two names. The swap hook can also act as a file system that cannot
 * swap, which forces the rename fallback. An in-place writer plays an editor that keeps writing
 * through an open descriptor.
 */
#include "platform/linux/PosixFileSystem.h"
#include "support/TempHome.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ovrik;
namespace fsys = std::filesystem;

namespace {

class PosixFileSystemTest : public testing::Test {
protected:
    // Masking with 07777 drops the file-type bits, so the result compares directly with values
    // such as 0600.
    unsigned mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    // Sorted so that comparisons do not depend on directory order; hidden temporaries are listed
    // too, which lets tests prove nothing was left behind.
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> out;
        for (auto& e : fsys::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The first home test expects homeDirectory() to equal home.path(), so the fixture relies on
    // TempHome pointing HOME there.
    test::TempHome home;
    linux_::PosixFileSystem fs;
};

// Runs `racer` once the new file is written and synced, right before it goes in; can act as a
// file system that cannot swap two names.
class RacedFileSystem : public linux_::PosixFileSystem {
public:
    std::function<void(const std::string& target)> racer;
    // Runs before each swap of the two names, with its number (0 for the first).
    std::function<void(int swap, const std::string& target)> beforeSwap;
    // When false, each exchange fails with EINVAL before anything moves, as on a file system
    // without the operation.
    bool canSwap = true;

protected:
    void aboutToReplace(const std::string&, const std::string& target) override {
        if (racer)
            racer(target);
    }
    // The return value is an errno-style code; beforeSwap sees the same target the real exchange
    // will swap.
    int exchange(const std::string& from, const std::string& to) override {
        if (!canSwap)
            return EINVAL;
        if (beforeSwap)
            beforeSwap(swaps_++, to);
        return PosixFileSystem::exchange(from, to);
    }

private:
    // Counts only the exchanges that went ahead, so swap 1 is the swap back after a refused check.
    int swaps_ = 0;
};

// Writes as an editor that saves in place does, through a descriptor it keeps open.
struct InPlaceWriter {
    // -1 means nothing is open; the destructor closes any descriptor it holds.
    int fd = -1;
    ~InPlaceWriter() {
        if (fd >= 0)
            ::close(fd);
    }
    void truncateAndWrite(const std::string& path, const std::string& text) {
        // O_TRUNC keeps the same inode, so this writer keeps writing into whichever file had this
        // name when it opened.
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        append(text);
    }
    void append(const std::string& text) {
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
};

} // namespace

// A trailing slash on HOME is dropped; with HOME unset, the password database entry for the real
// user id is used. HOME is set back at the end for the tests that follow.
TEST_F(PosixFileSystemTest, HomeComesFromTheEnvironmentThenThePasswordDatabase) {
    EXPECT_EQ(fs.homeDirectory(), home.path());
    setenv("HOME", (home.path() + "/").c_str(), 1);
    EXPECT_EQ(fs.homeDirectory(), home.path());
    unsetenv("HOME");
    struct passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(fs.homeDirectory(), std::string(pw->pw_dir));
    setenv("HOME", home.path().c_str(), 1);
}

// Creating an existing folder succeeds. The three-byte strings keep their embedded NUL, and
// exists() is true for a dangling link because it looks at the link itself.
TEST_F(PosixFileSystemTest, ReadsWritesAndReportsEntries) {
    std::string folder = home.file("a/b/c");
    EXPECT_TRUE(fs.createDirectories(folder));
    EXPECT_TRUE(fs.createDirectories(folder));
    EXPECT_TRUE(fs.isDirectory(folder));
    std::string file = folder + "/f.json";
    EXPECT_FALSE(fs.exists(file));
    EXPECT_TRUE(fs.write(file, std::string("x\0y", 3)));
    EXPECT_EQ(fs.read(file), std::string("x\0y", 3));
    EXPECT_TRUE(fs.exists(file));
    EXPECT_FALSE(fs.isDirectory(file));
    ASSERT_EQ(::symlink("/no/such/target", home.file("dangling").c_str()), 0);
    EXPECT_TRUE(fs.exists(home.file("dangling")));
    EXPECT_TRUE(fs.remove(file));
    EXPECT_TRUE(fs.remove(folder));
    EXPECT_FALSE(fs.exists(folder));
}

// Each failing call returns false and fills IoError with errno and its strerror text. A FIFO is
// refused with EINVAL, a folder beneath a plain file gives ENOTDIR, and an atomic write into a
// missing folder gives ENOENT instead of creating the folder.
TEST_F(PosixFileSystemTest, FailuresCarryTheSystemError) {
    std::string file = home.file("plain");
    ASSERT_TRUE(fs.write(file, "x"));
    ASSERT_EQ(::mkfifo(home.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::function<bool(platform::IoError*)> call;
        int code;
    };
    const Case cases[] = {
        {[&](platform::IoError* e) { return fs.read(home.file("missing"), e).has_value(); }, ENOENT},
        {[&](platform::IoError* e) { return fs.read(home.path(), e).has_value(); }, EISDIR},
        {[&](platform::IoError* e) { return fs.read(home.file("pipe"), e).has_value(); }, EINVAL},
        {[&](platform::IoError* e) { return fs.createDirectories(file + "/sub", e); }, ENOTDIR},
        {[&](platform::IoError* e) { return fs.writeAtomically(home.path(), "x", e); }, EISDIR},
        {[&](platform::IoError* e) { return fs.writeAtomically(home.file("missing/f"), "x", e); }, ENOENT},
        {[&](platform::IoError* e) { return fs.remove(home.file("missing"), e); }, ENOENT},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        platform::IoError error;
        EXPECT_FALSE(cases[i].call(&error)) << i;
        EXPECT_EQ(error.code, cases[i].code) << i;
        EXPECT_EQ(error.message, std::strerror(cases[i].code)) << i;
    }
}

TEST_F(PosixFileSystemTest, AtomicReplaceKeepsPermissionsAndLeavesNothingBehind) {
    std::string file = home.file("config.json");
    ASSERT_TRUE(fs.writeAtomically(file, "first"));
    // The umask can only be read by setting it, so it is set to 0 and restored at once; with umask
    // 022 the expected mode is 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode(file), 0666u & ~mask); // a new file gets the ordinary mode, not the temporary's
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // The replacement takes the mode of the file it replaces (0600), and entries() shows that no
    // temporary is left.
    ASSERT_TRUE(fs.writeAtomically(file, "second"));
    EXPECT_EQ(fs.read(file), "second");
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(entries(home.path()), std::vector<std::string>{"config.json"});
}

// The chain is conf/config.json, then hop.json, then dotfiles/real.json, and each relative link
// resolves from its own folder. The write lands in the final file, both links stay links, and no
// temporary is left beside real.json.
TEST_F(PosixFileSystemTest, AtomicReplaceWritesThroughSymbolicLinks) {
    ASSERT_TRUE(fs.createDirectories(home.file("dotfiles")));
    ASSERT_TRUE(fs.createDirectories(home.file("conf")));
    ASSERT_TRUE(fs.write(home.file("dotfiles/real.json"), "old"));
    ASSERT_EQ(::symlink("../dotfiles/real.json", home.file("conf/hop.json").c_str()), 0);
    ASSERT_EQ(::symlink("hop.json", home.file("conf/config.json").c_str()), 0);
    ASSERT_TRUE(fs.writeAtomically(home.file("conf/config.json"), "new"));
    EXPECT_TRUE(fsys::is_symlink(home.file("conf/config.json")));
    EXPECT_TRUE(fsys::is_symlink(home.file("conf/hop.json")));
    EXPECT_EQ(fs.read(home.file("dotfiles/real.json")), "new");
    EXPECT_EQ(entries(home.file("dotfiles")), std::vector<std::string>{"real.json"});

    // A dangling link gets its target created.
    ASSERT_EQ(::symlink(home.file("dotfiles/later.json").c_str(), home.file("conf/later.json").c_str()), 0);
    ASSERT_TRUE(fs.writeAtomically(home.file("conf/later.json"), "made"));
    EXPECT_EQ(fs.read(home.file("dotfiles/later.json")), "made");
    EXPECT_TRUE(fsys::is_symlink(home.file("conf/later.json")));
}

TEST_F(PosixFileSystemTest, AReadOnlyFolderRefusesTheReplacementAndKeepsTheFile) {
    // Root bypasses permission bits, so the EACCES case cannot occur there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    std::string folder = home.file("locked");
    ASSERT_TRUE(fs.createDirectories(folder));
    ASSERT_TRUE(fs.write(folder + "/config.json", "kept"));
    // 0555 forbids creating a temporary in the folder, so the replacement fails before the kept
    // file is touched.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    platform::IoError error;
    EXPECT_FALSE(fs.writeAtomically(folder + "/config.json", "lost", &error));
    EXPECT_EQ(error.code, EACCES);
    EXPECT_EQ(fs.read(folder + "/config.json"), "kept");
    ::chmod(folder.c_str(), 0755);
}

TEST_F(PosixFileSystemTest, AReaderNeverSeesAPartlyReplacedFile) {
    std::string file = home.file("config.json");
    // 256 KiB per version, so a write that was not atomic would be likely to show a mix of a and
    // b.
    const std::string a(256 * 1024, 'a'), b(256 * 1024, 'b');
    ASSERT_TRUE(fs.writeAtomically(file, a));
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        // Starts with b (i is 0) and then alternates.
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(fs.writeAtomically(file, i % 2 ? a : b));
        writing = false;
    });
    int reads = 0, torn = 0;
    // The reader keeps reading until the writer is done and at least 10 reads have been made; torn
    // counts reads equal to neither version.
    while (writing || reads < 10) {
        auto text = fs.read(file);
        ASSERT_TRUE(text);
        ++reads;
        if (!(*text == a || *text == b))
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(entries(home.path()), std::vector<std::string>{"config.json"});
}

TEST_F(PosixFileSystemTest, TemporariesOfAKilledWriterAreSweptByTheNextWrite) {
    // A process that has ended, so its id names no one (until the system reuses it).
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    const std::string folder = home.file("swept");
    fsys::create_directories(folder);
    const std::string dead = ".config.json.tmp-" + std::to_string(gone) + "-0-123";
    // The parent of the test process is alive, so its temporary must survive.
    const std::string live = ".config.json.tmp-" + std::to_string(::getppid()) + "-0-123";
    const std::string other = ".other.json.tmp-" + std::to_string(gone) + "-0-123";
    const std::string notANumber = ".config.json.tmp-x-0-123";
    for (const auto& name : {dead, live, other, notANumber})
        ASSERT_TRUE(fs.write(folder + "/" + name, "partial"));

    ASSERT_TRUE(fs.writeAtomically(folder + "/config.json", "{}"));
    // Only dead is swept. Names with a live writer, another file's name or a pid that is not a
    // number stay. The list is in sort order, since '.' sorts before letters and digits before
    // 'x'.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{live, notANumber, other, "config.json"}));
}

TEST_F(PosixFileSystemTest, ABoundedReadRefusesALargerFileWithoutReadingIt) {
    const std::string sparse = home.file("huge");
    ASSERT_TRUE(fs.write(sparse, ""));
    // 64 GiB of nothing: reading it whole would take all memory.
    fsys::resize_file(sparse, 64ull << 30);
    platform::IoError error;
    EXPECT_EQ(fs.readAtMost(sparse, 1024, &error), std::nullopt);
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_EQ(fs.fileSize(sparse), 64ull << 30);

    const std::string small = home.file("small");
    ASSERT_TRUE(fs.write(small, "12345"));
    // The limit includes its bound: 5 bytes pass a limit of 5, while a limit of 4 gives EFBIG.
    EXPECT_EQ(fs.readAtMost(small, 5), "12345");
    EXPECT_EQ(fs.readAtMost(small, 4, &error), std::nullopt);
    EXPECT_EQ(error.code, EFBIG);
}

TEST_F(PosixFileSystemTest, ACopyNeverReplacesAnythingAndKeepsThePermissions) {
    const std::string original = home.file("config.json");
    ASSERT_TRUE(fs.write(original, "{\"mine\": true}"));
    ASSERT_EQ(::chmod(original.c_str(), 0640), 0);
    // The copy keeps the 0640 mode of its source.
    ASSERT_TRUE(fs.copyFile(original, home.file("kept")));
    EXPECT_EQ(fs.read(home.file("kept")), "{\"mine\": true}");
    EXPECT_EQ(mode(home.file("kept")), 0640u);

    ASSERT_TRUE(fs.write(home.file("earlier"), "earlier copy"));
    fsys::create_symlink(home.file("nowhere"), home.file("dangling"));
    ASSERT_TRUE(fs.createDirectories(home.file("folder")));
    struct Case {
        std::string from, to;
        int code;
    };
    // An existing file and a dangling link are both EEXIST. The copy does not follow the link, so
    // "nowhere" is never created. A missing source is ENOENT and a folder source is EISDIR.
    const Case cases[] = {
        {original, home.file("earlier"), EEXIST},
        {original, home.file("dangling"), EEXIST},
        {home.file("missing"), home.file("copy"), ENOENT},
        {home.file("folder"), home.file("copy"), EISDIR},
    };
    for (const auto& c : cases) {
        platform::IoError error;
        EXPECT_FALSE(fs.copyFile(c.from, c.to, &error)) << c.to;
        EXPECT_EQ(error.code, c.code) << c.to;
    }
    EXPECT_EQ(fs.read(home.file("earlier")), "earlier copy");
    EXPECT_FALSE(fsys::exists(home.file("nowhere")));
    // No failed case created "copy".
    EXPECT_FALSE(fs.exists(home.file("copy")));
}

// The check of a guarded replacement reads what is in place at the last moment, whether the file
// system swaps the two names in one step or not: a file moved in while the new one was written
// is what it sees, and what stays when it says no.
TEST_F(PosixFileSystemTest, ACheckedReplaceAsksAboutTheFileInPlaceAtTheLastMoment) {
    // Each of the four combinations gets its own folder, so leftovers from one cannot affect
    // another.
    int n = 0;
    for (const bool canSwap : {true, false}) {
        for (const bool allowed : {true, false}) {
            SCOPED_TRACE(std::string(canSwap ? "swapping" : "renaming") +
                         (allowed ? ", allowed" : ", refused"));
            const std::string folder = home.file("case-" + std::to_string(n++));
            ASSERT_TRUE(fs.createDirectories(folder));
            const std::string file = folder + "/config.json";
            ASSERT_TRUE(fs.write(file, "ours"));
            RacedFileSystem raced;
            raced.canSwap = canSwap;
            // Renames another file onto the target after the new text is synced but before it goes
            // in, so the check must look at the file in place at that moment, not at the file seen
            // at the start.
            raced.racer = [&](const std::string& target) {
                ASSERT_TRUE(fs.write(folder + "/theirs", "theirs"));
                ASSERT_EQ(::rename((folder + "/theirs").c_str(), target.c_str()), 0);
            };
            std::vector<std::string> seen;
            platform::IoError error;
            const bool written = raced.writeAtomicallyChecked(
                file, "new",
                [&](platform::FileSystem::ReplacedFile& replaced) {
                    seen.push_back(*fs.read(replaced.path()));
                    return allowed;
                },
                &error);
            EXPECT_EQ(written, allowed);
            EXPECT_EQ(seen, std::vector<std::string>{"theirs"});
            // A refusal puts back the file that was in place, "theirs", and reports ECANCELED; in
            // every case only config.json is left.
            EXPECT_EQ(fs.read(file), allowed ? "new" : "theirs");
            if (!allowed) {
                EXPECT_EQ(error.code, ECANCELED);
            }
            EXPECT_EQ(entries(folder), std::vector<std::string>{"config.json"});
        }
    }
    // With nothing in place the new file goes in, and a file made meanwhile is still asked about.
    RacedFileSystem raced;
    const std::string fresh = home.file("fresh.json");
    // The target does not exist at the start, so this creates it just before the replacement;
    // "(nothing)" would show if the check saw no file.
    raced.racer = [&](const std::string& target) { ASSERT_TRUE(fs.write(target, "made meanwhile")); };
    std::vector<std::string> seen;
    ASSERT_TRUE(raced.writeAtomicallyChecked(fresh, "new", [&](platform::FileSystem::ReplacedFile& replaced) {
        seen.push_back(fs.read(replaced.path()).value_or("(nothing)"));
        return true;
    }));
    EXPECT_EQ(seen, std::vector<std::string>{"made meanwhile"});
    EXPECT_EQ(fs.read(fresh), "new");
}

// An editor saving in place truncates the file and writes the first half of its text just as a
// save replaces it, and the rest a moment later: the check keeps the file it replaced, and what
// is kept is that file itself (or, where the file system cannot swap, a second name for it), so
// the rest lands there too.
TEST_F(PosixFileSystemTest, AFileKeptByTheCheckGetsWhatIsStillWrittenIntoIt) {
    const std::string text = "{\"options\": {\"hud-display-delay-ms\": 450, \"always-show-switcher\": true}}";
    // The editor writes first into the old file during the race and rest after the replacement, so
    // rest reaches kept only if kept is that same file.
    const std::string first = text.substr(0, text.size() / 2), rest = text.substr(text.size() / 2);
    int n = 0;
    for (const bool canSwap : {true, false}) {
        SCOPED_TRACE(canSwap ? "swapping" : "renaming");
        const std::string folder = home.file("editor-" + std::to_string(n++));
        ASSERT_TRUE(fs.createDirectories(folder));
        const std::string file = folder + "/config.json", kept = folder + "/config.json.bak";
        ASSERT_TRUE(fs.write(file, "{}"));
        InPlaceWriter editor;
        RacedFileSystem raced;
        raced.canSwap = canSwap;
        // Opens "{}" with truncation before the new file goes in, so the check sees just the first
        // half.
        raced.racer = [&](const std::string& target) { editor.truncateAndWrite(target, first); };
        std::vector<std::string> seen;
        ASSERT_TRUE(
            raced.writeAtomicallyChecked(file, "new", [&](platform::FileSystem::ReplacedFile& replaced) {
                seen.push_back(*fs.read(replaced.path()));
                // The check allows the replacement only if keeping the replaced file worked.
                return replaced.keep(kept);
            }));
        editor.append(rest);
        EXPECT_EQ(seen, std::vector<std::string>{first});
        EXPECT_EQ(fs.read(file), "new");
        // The text is whole because the editor's descriptor still points at the kept file.
        EXPECT_EQ(fs.read(kept), text);
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"config.json", "config.json.bak"}));
    }
}

// Nothing but the new file is ever removed: when the check refuses, a file another program put
// in place meanwhile (an editor saving by rename) survives, whether it came before the look that
// precedes the swap back or between that look and the swap; the error names where the other
// file is.
TEST_F(PosixFileSystemTest, ARefusedReplacementRemovesNoFileButItsOwn) {
    struct Case {
        const char* what;
        // Swap 0 puts the new file in and swap 1 swaps it back. Case 0 races inside the check
        // instead, because beforeSwap acts only on swaps after the first.
        int raceBeforeSwap; // the swap before which the other program renames its file in
        const char* inPlace;
        const char* elsewhere;
    };
    const Case cases[] = {
        {"while the check looks", 0, "theirs", "was there"},
        {"right before the swap back", 1, "was there", "theirs"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = home.file("refused-" + std::to_string(n++));
        ASSERT_TRUE(fs.createDirectories(folder));
        const std::string file = folder + "/config.json";
        ASSERT_TRUE(fs.write(file, "was there"));
        RacedFileSystem raced;
        const auto renameTheirsIn = [&] {
            ASSERT_TRUE(fs.write(folder + "/theirs.tmp", "theirs"));
            ASSERT_EQ(::rename((folder + "/theirs.tmp").c_str(), file.c_str()), 0);
        };
        raced.beforeSwap = [&](int swap, const std::string&) {
            if (swap == c.raceBeforeSwap && swap > 0)
                renameTheirsIn();
        };
        platform::IoError error;
        EXPECT_FALSE(raced.writeAtomicallyChecked(
            file, "new",
            [&](platform::FileSystem::ReplacedFile&) {
                if (c.raceBeforeSwap == 0)
                    renameTheirsIn();
                return false;
            },
            &error));
        // In case 0 the other program's file is in place and the earlier file sits under a
        // temporary name; in case 1 it is the other way round. Either way the new file is gone and
        // nothing else is.
        EXPECT_EQ(fs.read(file), c.inPlace);
        const auto names = entries(folder);
        ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
        const std::string other = folder + "/" + names[0];
        // names[0] is the temporary because '.' sorts before 'c'.
        EXPECT_TRUE(names[0].starts_with(".config.json.tmp-")) << names[0];
        EXPECT_EQ(fs.read(other), c.elsewhere);
        // A refusal that leaves a second file behind reports EBUSY, not ECANCELED, and the message
        // ends with that file's path.
        EXPECT_EQ(error.code, EBUSY);
        EXPECT_TRUE(error.message.ends_with(" " + other)) << error.message;
    }
}

// A writer that stopped between swapping the user's file out and cleaning up left that file under
// its temporary name: a checked replacement leaves such files for its caller, which asks for
// them, where a plain one removes what it left.
TEST_F(PosixFileSystemTest, LeftoversOfCheckedReplacementsAreLeftForTheirCaller) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    const std::string folder = home.file("left");
    fsys::create_directories(folder);
    // Both names hold the user's previous file; only the one with a dead process id counts as a
    // leftover.
    const std::string dead = ".config.json.tmp-" + std::to_string(gone) + "-3-99";
    const std::string live = ".config.json.tmp-" + std::to_string(::getppid()) + "-0-123";
    for (const auto& name : {dead, live})
        ASSERT_TRUE(fs.write(folder + "/" + name, "the user's previous file"));
    ASSERT_TRUE(fs.write(folder + "/config.json", "{}"));
    ASSERT_TRUE(fs.writeAtomicallyChecked(folder + "/config.json", "new",
                                          [](platform::FileSystem::ReplacedFile&) { return true; }));
    std::vector<std::string> all{dead, live, "config.json"};
    std::sort(all.begin(), all.end());
    // The checked replacement removes neither name, not even the dead writer's.
    EXPECT_EQ(entries(folder), all);
    // Paths come back in full, and only for a dead writer.
    EXPECT_EQ(fs.leftoverTemporaries(folder + "/config.json"), std::vector<std::string>{folder + "/" + dead});
    // Through a link, they are looked for beside the file it leads to.
    ASSERT_EQ(::symlink((folder + "/config.json").c_str(), home.file("linked.json").c_str()), 0);
    EXPECT_EQ(fs.leftoverTemporaries(home.file("linked.json")),
              std::vector<std::string>{folder + "/" + dead});
}

TEST_F(PosixFileSystemTest, AFileMovedAsideKeepsItsIdentityAndNeverReplacesAnything) {
    ASSERT_TRUE(fs.write(home.file("from"), "mine"));
    ASSERT_TRUE(fs.write(home.file("taken"), "theirs"));
    struct stat before {};
    ASSERT_EQ(::stat(home.file("from").c_str(), &before), 0);
    platform::IoError error;
    // A taken name gives EEXIST and its file is untouched.
    EXPECT_FALSE(fs.moveAside(home.file("from"), home.file("taken"), &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(fs.read(home.file("taken")), "theirs");
    ASSERT_TRUE(fs.moveAside(home.file("from"), home.file("kept")));
    struct stat after {};
    ASSERT_EQ(::stat(home.file("kept").c_str(), &after), 0);
    // The same inode shows the file was renamed, not copied.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs.exists(home.file("from")));
    // The source is gone after the move, so a second move fails with ENOENT.
    EXPECT_FALSE(fs.moveAside(home.file("from"), home.file("again"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

// Where pointing a link elsewhere changes what a path leads to: the folders holding the links
// met on the way, each given through no link.
TEST_F(PosixFileSystemTest, TheFoldersHoldingLinksOnTheWayAreNamed) {
    const std::string h = home.path();
    for (const char* folder : {"real/ovrik", "dotfiles/config/ovrik", "plain/ovrik"})
        ASSERT_TRUE(fs.createDirectories(home.file(folder)));
    ASSERT_TRUE(fs.createDirectories(home.file("links")));
    // links/ovrik and links/dangling are links inside links; config is a link in home; hop is a
    // link inside the real dotfiles/config folder.
    fsys::create_directory_symlink("../real/ovrik", home.file("links/ovrik"));
    fsys::create_directory_symlink(home.file("dotfiles/config"), home.file("config"));
    fsys::create_directory_symlink("ovrik", home.file("dotfiles/config/hop"));
    fsys::create_directory_symlink("../nowhere", home.file("links/dangling"));
    struct Case {
        std::string path;
        std::vector<std::string> folders;
    };
    // Each link on the way names the folder that holds it, reached without links and in walk
    // order. config/hop gives home (for config) and then dotfiles/config (for hop). A dangling
    // link still counts, and the path with ".." and "." gives the same result as config/hop.
    const Case cases[] = {
        {h + "/plain/ovrik", {}},
        {h + "/links/ovrik", {h + "/links"}},
        {h + "/config/ovrik", {h}},
        {h + "/config/hop", {h, h + "/dotfiles/config"}},
        {h + "/links/dangling", {h + "/links"}},
        {h + "/links/../config/./hop", {h, h + "/dotfiles/config"}},
        {h + "/missing/ovrik", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs.linkFolders(c.path), c.folders) << c.path;
}
