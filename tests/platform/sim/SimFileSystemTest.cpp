/*
 * Checks the simulated file system against behaviour expected of a real disk: paths through
 * relative, absolute, looping and dangling links, errno codes for failing calls, permission
 * checks, counted or lasting injected failures, files moved aside, and lookups along links. It
 * also checks the directory watcher, which queues change callbacks on the virtual runtime's main
 * queue, follows a watched folder when it is renamed and drops queued deliveries on cancel.
 */
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimRuntime.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace ovrik;
using Op = sim::SimFileSystem::Operation;

TEST(SimFileSystem, FilesFoldersAndLinksBehaveAsOnDisk) {
    sim::SimFileSystem fs;
    EXPECT_EQ(fs.homeDirectory(), "/home/user");
    EXPECT_TRUE(fs.isDirectory("/home/user"));
    ASSERT_TRUE(fs.createDirectories("/home/user/a/b"));
    ASSERT_TRUE(fs.write("/home/user/a/b/f", "data"));
    // rel is relative and resolves against its own folder, so it leads to /home/user/a/b/f.
    ASSERT_TRUE(fs.symlink("b/f", "/home/user/a/rel"));
    ASSERT_TRUE(fs.symlink("/home/user/a", "/home/user/abs"));
    ASSERT_TRUE(fs.symlink("/home/user/loop", "/home/user/loop"));
    ASSERT_TRUE(fs.symlink("/nowhere", "/home/user/dangling"));
    EXPECT_EQ(fs.read("/home/user/a/rel"), "data");
    // abs leads to /home/user/a, then b and .. cancel out, leaving /home/user/a/rel, which reads
    // the file's data.
    EXPECT_EQ(fs.read("/home/user/abs/b/../rel"), "data");
    EXPECT_TRUE(fs.isDirectory("/home/user/abs"));
    // A dangling link exists as an entry even though nothing lies at its target.
    EXPECT_TRUE(fs.exists("/home/user/dangling"));
    EXPECT_FALSE(fs.isDirectory("/home/user/dangling"));
    // list gives bare entry names, with the link rel listed alongside the folder b.
    EXPECT_EQ(fs.list("/home/user/a"), (std::vector<std::string>{"b", "rel"}));
    // Copying through a link copies the target's contents into a regular file, not another link.
    ASSERT_TRUE(fs.copyFile("/home/user/a/rel", "/home/user/a/copy"));
    EXPECT_EQ(fs.read("/home/user/a/copy"), "data");
    EXPECT_FALSE(fs.isSymlink("/home/user/a/copy"));
    EXPECT_EQ(fs.fileSize("/home/user/a/rel"), 4u);

    // Each case calls one operation with an error out-parameter and names the errno that the
    // failure must put in error.code.
    struct Case {
        std::function<bool(platform::IoError*)> call;
        int code;
    };
    const Case cases[] = {
        {[&](auto e) { return fs.read("/home/user/loop", e).has_value(); }, ELOOP},
        {[&](auto e) { return fs.read("/home/user/a", e).has_value(); }, EISDIR},
        {[&](auto e) { return fs.read("/home/user/missing", e).has_value(); }, ENOENT},
        {[&](auto e) { return fs.read("/home/user/a/b/f/g", e).has_value(); }, ENOTDIR},
        {[&](auto e) { return fs.createDirectories("/home/user/a/b/f/g", e); }, ENOTDIR},
        {[&](auto e) { return fs.remove("/home/user/a", e); }, ENOTEMPTY},
        {[&](auto e) { return fs.writeAtomically("/home/user/a", "x", e); }, EISDIR},
        {[&](auto e) { return fs.copyFile("/home/user/a/rel", "/home/user/a/b/f", e); }, EEXIST},
        {[&](auto e) { return fs.copyFile("/home/user/a/rel", "/home/user/dangling", e); }, EEXIST},
        {[&](auto e) { return fs.copyFile("/home/user/missing", "/home/user/copy", e); }, ENOENT},
        {[&](auto e) { return fs.copyFile("/home/user/a", "/home/user/copy", e); }, EISDIR},
        {[&](auto e) { return fs.fileSize("/home/user/a", e).has_value(); }, EISDIR},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        platform::IoError error;
        EXPECT_FALSE(cases[i].call(&error)) << i;
        EXPECT_EQ(error.code, cases[i].code) << i;
    }
    // None of the failed calls changed the original file or left a copy behind.
    EXPECT_EQ(fs.read("/home/user/a/b/f"), "data");
    EXPECT_FALSE(fs.exists("/home/user/copy"));
}

TEST(SimFileSystem, PermissionsAndInjectedFailures) {
    sim::SimFileSystem fs;
    ASSERT_TRUE(fs.createDirectories("/home/user/c"));
    ASSERT_TRUE(fs.write("/home/user/c/f", "one"));
    ASSERT_TRUE(fs.setPermissions("/home/user/c/f", 0600));
    // The atomic write keeps the file's 0600 mode, and the list that follows shows no temporary
    // left beside it.
    ASSERT_TRUE(fs.writeAtomically("/home/user/c/f", "two"));
    EXPECT_EQ(fs.permissions("/home/user/c/f"), 0600u);
    EXPECT_EQ(fs.list("/home/user/c"), std::vector<std::string>{"f"});

    ASSERT_TRUE(fs.setPermissions("/home/user/c", 0555));
    platform::IoError error;
    // With the folder at 0555 no new entry can be made in it, so the atomic write fails with
    // EACCES while an in-place write still succeeds.
    EXPECT_FALSE(fs.writeAtomically("/home/user/c/f", "three", &error));
    EXPECT_EQ(error.code, EACCES);
    EXPECT_TRUE(fs.write("/home/user/c/f", "in place")); // the file itself is still writable
    ASSERT_TRUE(fs.setPermissions("/home/user/c/f", 0200));
    // Mode 0200 allows writing only, so reading fails with EACCES.
    EXPECT_FALSE(fs.read("/home/user/c/f", &error));
    EXPECT_EQ(error.code, EACCES);
    ASSERT_TRUE(fs.setPermissions("/home/user/c", 0755));
    ASSERT_TRUE(fs.setPermissions("/home/user/c/f", 0644));

    // The count 2 fails the next two atomic writes and lets the third succeed; the message is the
    // standard text for ENOSPC.
    fs.injectFailure(Op::writeAtomically, ENOSPC, 2);
    EXPECT_FALSE(fs.writeAtomically("/home/user/c/f", "x", &error));
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_EQ(error.message, "No space left on device");
    EXPECT_FALSE(fs.writeAtomically("/home/user/c/f", "x"));
    EXPECT_TRUE(fs.writeAtomically("/home/user/c/f", "x"));
    // A count of -1 fails every read until clearFailure removes the failure.
    fs.injectFailure(Op::read, EIO, -1);
    EXPECT_FALSE(fs.read("/home/user/c/f"));
    EXPECT_FALSE(fs.read("/home/user/c/f"));
    fs.clearFailure(Op::read);
    EXPECT_EQ(fs.read("/home/user/c/f"), "x");
}

TEST(SimDirectoryWatcher, DeliversOnTheMainQueueAndStaysWithItsFolder) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    sim::SimDirectoryWatcher watcher(*rt, fs);
    ASSERT_TRUE(fs->createDirectories("/home/user/w"));
    int events = 0;
    auto watch = watcher.watch("/home/user/w", [&] {
        EXPECT_TRUE(rt->main().isCurrent());
        ++events;
    });
    ASSERT_TRUE(watch);
    EXPECT_EQ(watcher.activeWatches(), 1u);

    ASSERT_TRUE(fs->write("/home/user/w/f", "x"));
    ASSERT_TRUE(fs->write("/home/user/elsewhere", "x"));
    // The change inside the watched folder is only queued, and the write elsewhere is never
    // delivered.
    EXPECT_EQ(events, 0);
    rt->runDue();
    EXPECT_EQ(events, 1);
    ASSERT_TRUE(fs->writeAtomically("/home/user/w/f", "y"));
    rt->runDue();
    // One atomic write produces two callbacks: one for the temporary appearing and one for the
    // rename over the file.
    EXPECT_EQ(events, 3); // the temporary appearing and the rename over the file

    // Moved away: the folder still reports, under its new name.
    ASSERT_TRUE(fs->rename("/home/user/w", "/home/user/moved"));
    // Flushes the event caused by the rename itself before the counter is reset.
    rt->runDue();
    events = 0;
    ASSERT_TRUE(fs->write("/home/user/moved/g", "x"));
    rt->runDue();
    EXPECT_EQ(events, 1);
    // A new folder at the old path is another folder.
    ASSERT_TRUE(fs->createDirectories("/home/user/w"));
    ASSERT_TRUE(fs->write("/home/user/w/f", "x"));
    rt->runDue();
    // Still 1: the new folder at the old path is not the watched one, so writing into it is not
    // heard.
    EXPECT_EQ(events, 1);

    // Deliveries already queued are dropped by cancel.
    ASSERT_TRUE(fs->write("/home/user/moved/g", "again"));
    // The write's delivery is already queued, and cancel drops it before runDue can run it.
    watch->cancel();
    rt->runDue();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(watcher.activeWatches(), 0u);
}

TEST(SimDirectoryWatcher, NeedsAReadableFolder) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    sim::SimDirectoryWatcher watcher(*rt, fs);
    ASSERT_TRUE(fs->createDirectories("/home/user/locked"));
    // Mode 0300 grants the owner write and search but no read, which is enough to refuse a watch.
    ASSERT_TRUE(fs->setPermissions("/home/user/locked", 0300));
    ASSERT_TRUE(fs->write("/home/user/file", "x"));
    EXPECT_FALSE(watcher.watch("/home/user/missing", [] {}));
    EXPECT_FALSE(watcher.watch("/home/user/file", [] {}));
    EXPECT_FALSE(watcher.watch("/home/user/locked", [] {}));
    ASSERT_TRUE(fs->symlink("/home/user", "/home/user/link"));
    // A link to a readable folder is accepted; resetting the returned watch releases it, taking
    // the active count back to 0.
    auto watch = watcher.watch("/home/user/link", [] {});
    EXPECT_TRUE(watch);
    watch.reset();
    EXPECT_EQ(watcher.activeWatches(), 0u);
}

// The pieces the configuration store's saves and watches rely on, as the real file system has
// them: a file moved aside keeps its identity (what is written through an open file lands there)
// and never replaces anything; leftovers are looked for beside the file a link leads to; the
// folders holding links on the way are named; a change of permissions is heard by the folder
// that holds the entry.
TEST(SimFileSystem, FilesMovedAsideLinksOnTheWayAndPermissionsBehaveAsOnDisk) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    sim::SimDirectoryWatcher watcher(*rt, fs);
    ASSERT_TRUE(fs->createDirectories("/home/user/dot/ovrik") && fs->createDirectories("/home/user/c"));
    ASSERT_TRUE(fs->write("/home/user/c/a", "mine") && fs->write("/home/user/c/taken", "theirs"));
    auto open = fs->open("/home/user/c/a");
    ASSERT_TRUE(open);
    platform::IoError error;
    // moveAside refuses to replace an existing entry, leaving both files untouched.
    EXPECT_FALSE(fs->moveAside("/home/user/c/a", "/home/user/c/taken", &error));
    EXPECT_EQ(error.code, EEXIST);
    ASSERT_TRUE(fs->moveAside("/home/user/c/a", "/home/user/c/kept"));
    // The handle opened before the move still writes to the moved file, which now lives at kept.
    open->append(", and more");
    EXPECT_EQ(fs->read("/home/user/c/kept"), "mine, and more");
    EXPECT_EQ(fs->read("/home/user/c/taken"), "theirs");
    // Once moved away, the old path is gone, so a second move fails with ENOENT.
    EXPECT_FALSE(fs->moveAside("/home/user/c/a", "/home/user/c/again", &error));
    EXPECT_EQ(error.code, ENOENT);

    ASSERT_TRUE(fs->write("/home/user/dot/ovrik/.config.json.tmp-7-0-1", "left"));
    ASSERT_TRUE(fs->symlink("/home/user/dot/ovrik", "/home/user/linked"));
    ASSERT_TRUE(fs->symlink("linked", "/home/user/hop"));
    // The search looks beside the file the link path leads to, so linked/config.json finds the
    // temporary in /home/user/dot/ovrik.
    EXPECT_EQ(fs->leftoverTemporaries("/home/user/linked/config.json"),
              std::vector<std::string>{"/home/user/dot/ovrik/.config.json.tmp-7-0-1"});
    EXPECT_EQ(fs->linkFolders("/home/user/dot/ovrik"), std::vector<std::string>{});
    // hop leads to linked, which leads to /home/user/dot/ovrik; both links sit in /home/user, the
    // folder that gets reported.
    EXPECT_EQ(fs->linkFolders("/home/user/hop/config.json"), std::vector<std::string>{"/home/user"});
    EXPECT_EQ(fs->linkTarget("/home/user/c/kept"), std::nullopt);

    int events = 0;
    auto watch = watcher.watch("/home/user/c", [&] { ++events; });
    ASSERT_TRUE(watch);
    // Changing only the entry's mode, here to 0, is heard by the watch on the folder that holds
    // it.
    ASSERT_TRUE(fs->setPermissions("/home/user/c/kept", 0));
    rt->runDue();
    EXPECT_EQ(events, 1);
}
