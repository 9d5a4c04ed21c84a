#include "platform/linux/JsonUserDefaults.h"
#include "core/config/JsonParser.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/PumpedRuntime.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimRuntime.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using nlohmann::json;
using ovrik::linux_::JsonUserDefaults;
using namespace std::chrono_literals;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<JsonUserDefaults> open(ovrik::platform::Runtime& runtime,
                                       std::shared_ptr<ovrik::platform::LogSink> log = nullptr,
                                       std::shared_ptr<ovrik::platform::FileSystem> files = nullptr) {
    return std::make_unique<JsonUserDefaults>(runtime, ovrik::JsonParser::parse, std::move(log),
                                              JsonUserDefaults::Options{.files = std::move(files)});
}

json onDisk(const std::string& path) {
    const std::string text = readFile(path);
    return text.empty() ? json() : json::parse(text);
}

// The real file system, counting the files written; its writes fail while the test says so, as
// in a read-only folder or on a full disk.
class FailingFileSystem : public ovrik::linux_::PosixFileSystem {
public:
    bool writeAtomically(const std::string& path, std::string_view data,
                         ovrik::platform::IoError* error = nullptr) override {
        std::lock_guard lock(mutex_);
        if (failing_) {
            if (error)
                *error = {ENOSPC, "No space left on device"};
            return false;
        }
        ++writes_;
        return PosixFileSystem::writeAtomically(path, data, error);
    }
    void fail(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    int writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    bool failing_ = false;
    int writes_ = 0;
};

} // namespace

TEST(JsonUserDefaults, LivesInTheStateFolderAndSurvivesARestart) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    const std::string expected = home.file(".local/state/ovrik/defaults.json");
    {
        auto defaults = open(runtime);
        EXPECT_EQ(defaults->path(), expected);
        defaults->setValue("ovrik.switchCounts", json{{"org.example.Mail", 3}});
        defaults->setValue("ovrik.switchTotal", 7);
        defaults->setValue("ovrik.skippedUpdateVersion", "1.2.0");
        defaults->setValue("gone", true);
        defaults->remove("gone");
    }
    ASSERT_TRUE(std::filesystem::exists(expected));
    EXPECT_FALSE(std::filesystem::exists(home.file(".config/ovrik")));
    // Only the file itself and the lock its writers share: the temporary files were renamed into
    // place.
    EXPECT_EQ(namesIn(home.file(".local/state/ovrik")),
              (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));

    auto reopened = open(runtime);
    EXPECT_EQ(reopened->value("ovrik.switchCounts"), (json{{"org.example.Mail", 3}}));
    EXPECT_EQ(reopened->integer("ovrik.switchTotal"), 7);
    EXPECT_EQ(reopened->string("ovrik.skippedUpdateVersion"), "1.2.0");
    EXPECT_EQ(reopened->value("gone"), std::nullopt);
    EXPECT_EQ(reopened->string("ovrik.switchTotal"), std::nullopt);
}

TEST(JsonUserDefaults, DefaultPathFollowsTheStateHome) {
    ovrik::test::TempHome home;
    struct Case {
        const char* stateHome; // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/state", "/srv/state/ovrik/defaults.json"},
        {nullptr, home.path() + "/.local/state/ovrik/defaults.json"},
        {"", home.path() + "/.local/state/ovrik/defaults.json"},
        {"relative/state", home.path() + "/.local/state/ovrik/defaults.json"},
    };
    for (const auto& c : cases) {
        if (c.stateHome)
            setenv("XDG_STATE_HOME", c.stateHome, 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(JsonUserDefaults::defaultPath(), c.expected) << (c.stateHome ? c.stateHome : "(unset)");
    }
}

TEST(JsonUserDefaults, AnUnreadableFileIsKeptAsideAndReported) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string contents[] = {
        "not json",
        "[1, 2]",
        "",
        "{\"k\": 1e400}",
        "{\"ovrik.switchTotal\": 500,}",
        "\"text\"",
        "{\"k\": " + deep + "}",
        deep,
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content.substr(0, 40));
        ovrik::test::TempHome home;
        ovrik::sim::SimRuntime runtime;
        const std::string path = JsonUserDefaults::defaultPath();
        writeFile(path, content);
        auto sink = std::make_shared<ovrik::sim::CapturingLogSink>();

        auto defaults = open(runtime, sink);
        EXPECT_EQ(defaults->value("ovrik.switchTotal"), std::nullopt);
        defaults->setValue("ovrik.switchTotal", 1);
        EXPECT_TRUE(defaults->flush());
        EXPECT_EQ(json::parse(readFile(path)), (json{{"ovrik.switchTotal", 1}}));

        const auto names = namesIn(home.file(".local/state/ovrik"));
        ASSERT_EQ(names.size(), 3u); // the file, its lock and the one kept aside
        const std::string aside = home.file(".local/state/ovrik/" + names[2]);
        EXPECT_TRUE(names[2].starts_with("defaults.json.unreadable-")) << names[2];
        EXPECT_EQ(readFile(aside), content);
        const auto records = sink->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, ovrik::platform::LogLevel::Error);
        EXPECT_NE(records[0].message.find(aside), std::string::npos) << records[0].message;
    }
}

TEST(JsonUserDefaults, AFileKeptAsideNeverReplacesAnEarlierOne) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    const std::string path = JsonUserDefaults::defaultPath();
    // Unreadable files found by starts within the same second.
    for (const char* content : {"first,", "second,", "third,"}) {
        writeFile(path, content);
        open(runtime);
    }
    std::vector<std::string> kept;
    for (const auto& name : namesIn(home.file(".local/state/ovrik")))
        kept.push_back(readFile(home.file(".local/state/ovrik/" + name)));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first,", "second,", "third,"}));
}

TEST(JsonUserDefaults, NestingUpToTheLimitIsKept) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    const int depth = JsonUserDefaults::kMaxDepth;
    const std::string content = "{\"k\": " + std::string(static_cast<size_t>(depth), '[') +
                                std::string(static_cast<size_t>(depth), ']') + "}";
    writeFile(JsonUserDefaults::defaultPath(), content);
    auto defaults = open(runtime);
    EXPECT_EQ(defaults->value("k"), json::parse(content)["k"]);
}

// A switch stores its count and the total; both are on disk 100 ms after it, in one write, and
// a crash later than that loses nothing of it. Changes that come later go out in a write of
// their own; what changes nothing on disk writes nothing.
TEST(JsonUserDefaults, OneSwitchIsOnDiskWithinATenthOfASecondInOneWrite) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    auto files = std::make_shared<FailingFileSystem>();
    auto defaults = open(runtime, nullptr, files);
    defaults->add("counts", "mail", 1);
    runtime.advance(50ms);
    defaults->add("total", std::nullopt, 1);
    EXPECT_EQ(files->writes(), 0);
    runtime.advance(50ms);
    EXPECT_EQ(files->writes(), 1);
    EXPECT_EQ(onDisk(defaults->path()), (json{{"counts", {{"mail", 1}}}, {"total", 1}}));

    for (int i = 0; i < 10; ++i)
        defaults->setValue("k" + std::to_string(i), i);
    runtime.advance(100ms);
    EXPECT_EQ(files->writes(), 2);
    EXPECT_EQ(onDisk(defaults->path()).size(), 12u);

    defaults->remove("absent");
    defaults->setValue("k0", 0);
    runtime.advanceUntilIdle();
    EXPECT_EQ(files->writes(), 2) << "a change to nothing rewrote the file";
}

// A read-only state folder or a full disk for a moment: the switches made meanwhile are written
// with the first write that succeeds (or by a retry, when no switch follows), and the trouble is
// logged once, and its end once.
TEST(JsonUserDefaults, ChangesWhoseWriteFailedAreKeptUntilOneSucceeds) {
    ovrik::test::TempHome home;
    writeFile(JsonUserDefaults::defaultPath(), R"({"counts": {"mail": 5}, "total": 5})");
    ovrik::sim::SimRuntime runtime;
    auto files = std::make_shared<FailingFileSystem>();
    auto sink = std::make_shared<ovrik::sim::CapturingLogSink>();
    auto defaults = open(runtime, sink, files);
    auto oneSwitch = [&] {
        defaults->add("counts", "mail", 1);
        defaults->add("total", std::nullopt, 1);
        runtime.advance(JsonUserDefaults::kSettle);
    };
    files->fail(true);
    for (int i = 0; i < 3; ++i)
        oneSwitch();
    EXPECT_FALSE(defaults->flush());
    EXPECT_EQ(onDisk(defaults->path())["total"], 5);
    files->fail(false);
    oneSwitch();
    EXPECT_EQ(onDisk(defaults->path()), (json{{"counts", {{"mail", 9}}}, {"total", 9}}));

    // With no switch after the trouble, a retry writes them.
    files->fail(true);
    oneSwitch();
    oneSwitch();
    runtime.advance(JsonUserDefaults::kLastRetry);
    files->fail(false);
    runtime.advance(JsonUserDefaults::kLastRetry);
    EXPECT_EQ(onDisk(defaults->path()), (json{{"counts", {{"mail", 11}}}, {"total", 11}}));
    EXPECT_EQ(defaults->integer("total"), 11);
    EXPECT_EQ(runtime.pendingCount(), 0u) << "retries go on once everything is written";

    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "failed to save the defaults to " + defaults->path() +
                               ": No space left on device; the changes are kept until they can be saved");
    EXPECT_EQ(messages[1], "saved the defaults to " + defaults->path() + " again");
    EXPECT_EQ(messages[2], messages[0]);
    EXPECT_EQ(messages[3], messages[1]);
}

// A reset is the removal of the keys as they are stored: one made while writes fail is not undone
// by the next write that succeeds.
TEST(JsonUserDefaults, ARemovalWhoseWriteFailedStaysRemoved) {
    ovrik::test::TempHome home;
    writeFile(JsonUserDefaults::defaultPath(), R"({"counts": {"mail": 5}, "total": 5, "kept": true})");
    ovrik::sim::SimRuntime runtime;
    auto files = std::make_shared<FailingFileSystem>();
    auto defaults = open(runtime, nullptr, files);
    files->fail(true);
    defaults->remove("counts");
    defaults->remove("total");
    runtime.advance(JsonUserDefaults::kSettle);
    files->fail(false);
    defaults->add("counts", "term", 1);
    defaults->add("total", std::nullopt, 1);
    runtime.advance(JsonUserDefaults::kSettle);
    EXPECT_EQ(onDisk(defaults->path()), (json{{"counts", {{"term", 1}}}, {"total", 1}, {"kept", true}}));
    EXPECT_EQ(defaults->value("counts"), (json{{"term", 1}}));
}

TEST(JsonUserDefaults, AFailedWriteIsLoggedWithItsReason) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    // A file where the folder should be.
    auto sink = std::make_shared<ovrik::sim::CapturingLogSink>();
    const std::string blocked = home.file("blocked/defaults.json");
    writeFile(home.file("blocked"), "a file");
    {
        JsonUserDefaults failing(runtime, ovrik::JsonParser::parse, sink, {.path = blocked});
        failing.setValue("k", 1);
        EXPECT_FALSE(failing.flush());
        EXPECT_EQ(failing.integer("k"), 1);
    }
    const auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, ovrik::platform::LogLevel::Error);
    EXPECT_TRUE(records[0].message.starts_with("failed to save the defaults to " + blocked + ": "))
        << records[0].message;
    EXPECT_EQ(records[1].message,
              "could not save the defaults to " + blocked + " before the end: 1 change is lost");
}

TEST(JsonUserDefaults, ConcurrentWritersLoseNothing) {
    ovrik::test::TempHome home;
    ovrik::test::PumpedRuntime runtime;
    {
        auto defaults = open(runtime);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 10; ++i)
                    defaults->setValue("k" + std::to_string(t) + "-" + std::to_string(i), i);
            });
        for (auto& th : threads)
            th.join();
    }
    auto reopened = open(runtime);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reopened->integer("k" + std::to_string(t) + "-" + std::to_string(i)), i);
}

TEST(JsonUserDefaults, WhatIsPendingAtTheEndIsWritten) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    auto defaults = open(runtime);
    defaults->add("total", std::nullopt, 5);
    defaults->setValue("seen", true);
    defaults.reset(); // as the program quits
    EXPECT_EQ(onDisk(JsonUserDefaults::defaultPath()), (json{{"total", 5}, {"seen", true}}));
    runtime.advanceUntilIdle(); // what was queued for the write finds nothing to do
}

// Two instances (two displays, one home) share the file: each write adds this one's counts to
// what is on disk then, and keys either one set or removed stay as it left them.
TEST(JsonUserDefaults, InstancesSharingTheFileAddUpAndKeepEachOthersKeys) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    auto one = open(runtime);
    auto two = open(runtime);
    for (int i = 0; i < 5; ++i) {
        one->add("counts", "mail", 1);
        two->add("counts", i % 2 ? "mail" : "term", 1);
        one->add("total", std::nullopt, 1);
        two->add("total", std::nullopt, 1);
    }
    one->setValue("fromOne", 1);
    two->setValue("fromTwo", 2);
    one->flush();
    two->flush();
    const json both = {{"counts", {{"mail", 7}, {"term", 3}}}, {"total", 10}, {"fromOne", 1}, {"fromTwo", 2}};
    EXPECT_EQ(json::parse(readFile(one->path())), both);
    // What the other wrote is read once this one has written.
    EXPECT_EQ(two->value("counts"), both["counts"]);
    one->add("total", std::nullopt, 1);
    one->flush();
    EXPECT_EQ(one->value("fromTwo"), 2);
    // A reset in one instance (its keys removed) is a reset for both; counting starts again.
    two->remove("counts");
    two->remove("total");
    two->flush();
    one->add("counts", "mail", 1);
    one->flush();
    EXPECT_EQ(json::parse(readFile(one->path())),
              (json{{"counts", {{"mail", 1}}}, {"fromOne", 1}, {"fromTwo", 2}}));

    // Writing at the same moment, over and over, neither loses the other's counts.
    ovrik::test::PumpedRuntime pumped;
    auto count = [](JsonUserDefaults& defaults) {
        for (int i = 0; i < 100; ++i) {
            defaults.add("race", std::nullopt, 1);
            if (i % 3 == 0)
                defaults.flush();
        }
        defaults.flush();
    };
    auto first = open(pumped);
    auto second = open(pumped);
    std::thread a([&] { count(*first); });
    std::thread b([&] { count(*second); });
    a.join();
    b.join();
    EXPECT_EQ(json::parse(readFile(first->path()))["race"], 200);
}

// A reset in an instance that never read the keys the other one stored (it started, and last
// wrote, before they were there) still removes them from the file.
TEST(JsonUserDefaults, ARemovalRemovesWhatAnotherInstanceStoredSince) {
    ovrik::test::TempHome home;
    ovrik::sim::SimRuntime runtime;
    auto one = open(runtime);
    auto two = open(runtime);
    one->add("counts", "mail", 3);
    one->add("total", std::nullopt, 3);
    ASSERT_TRUE(one->flush());
    EXPECT_EQ(two->value("counts"), std::nullopt);
    two->remove("counts");
    two->remove("total");
    ASSERT_TRUE(two->flush());
    EXPECT_EQ(onDisk(one->path()), json::object());
    one->add("total", std::nullopt, 1);
    ASSERT_TRUE(one->flush());
    EXPECT_EQ(onDisk(one->path()), (json{{"total", 1}}));
}

// With a watcher, what another instance writes is read as it lands, and the observers hear of
// it: a reset made on another display empties this one's values too. Its own changes are not
// reported.
TEST(JsonUserDefaults, WhatAnotherInstanceWritesIsReadAndObserversAreTold) {
    ovrik::test::TempHome home;
    ovrik::test::PumpedRuntime runtime;
    auto watcher = std::make_shared<ovrik::linux_::InotifyDirectoryWatcher>(runtime);
    auto followed = std::make_unique<JsonUserDefaults>(runtime, ovrik::JsonParser::parse, nullptr,
                                                       JsonUserDefaults::Options{.watcher = watcher});
    int told = 0;
    auto observation = followed->observe([&] { ++told; });
    auto other = open(runtime);

    other->add("counts", "mail", 4);
    other->add("total", std::nullopt, 4);
    ASSERT_TRUE(other->flush());
    ASSERT_TRUE(runtime.pumpUntil([&] { return followed->integer("total") == 4; }));
    EXPECT_EQ(followed->value("counts"), (json{{"mail", 4}}));
    EXPECT_TRUE(runtime.pumpUntil([&] { return told > 0; }));

    followed->add("total", std::nullopt, 1);
    ASSERT_TRUE(followed->flush());
    EXPECT_EQ(followed->integer("total"), 5);

    const int before = told;
    other->remove("counts");
    other->remove("total");
    ASSERT_TRUE(other->flush());
    ASSERT_TRUE(runtime.pumpUntil([&] { return !followed->value("total"); }));
    EXPECT_EQ(followed->value("counts"), std::nullopt);
    EXPECT_TRUE(runtime.pumpUntil([&] { return told > before; }));

    // Its own changes are not reported; an observation that ended hears nothing more.
    int stillTold = 0;
    auto still = followed->observe([&] { ++stillTold; });
    observation.reset();
    const int atEnd = told;
    followed->add("total", std::nullopt, 1);
    ASSERT_TRUE(followed->flush());
    other->setValue("later", true);
    ASSERT_TRUE(other->flush());
    ASSERT_TRUE(runtime.pumpUntil([&] { return stillTold > 0; }));
    ASSERT_TRUE(runtime.pumpUntil([&] { return runtime.pendingCount() == 0; }));
    EXPECT_EQ(followed->boolean("later"), true);
    EXPECT_EQ(stillTold, 1);
    EXPECT_EQ(told, atEnd);
}
