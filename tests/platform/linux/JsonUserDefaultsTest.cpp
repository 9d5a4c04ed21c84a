#include "platform/linux/JsonUserDefaults.h"
#include "core/config/JsonParser.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/sim/CapturingLogSink.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using nlohmann::json;
using ovrik::linux_::JsonUserDefaults;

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

std::unique_ptr<JsonUserDefaults> open(std::shared_ptr<ovrik::platform::LogSink> log = nullptr,
                                       std::shared_ptr<ovrik::platform::FileSystem> files = nullptr,
                                       std::chrono::milliseconds settle = JsonUserDefaults::kSettle) {
    return std::make_unique<JsonUserDefaults>(ovrik::JsonParser::parse, std::move(log), "", std::move(files),
                                              settle);
}

// The real file system, counting writes; the first write can be held until the test lets it go.
class GatedFileSystem : public ovrik::linux_::PosixFileSystem {
public:
    bool writeAtomically(const std::string& path, std::string_view data,
                         ovrik::platform::IoError* error = nullptr) override {
        {
            std::unique_lock lock(mutex_);
            ++writes_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
        }
        return PosixFileSystem::writeAtomically(path, data, error);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void waitForWrites(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return writes_ >= n; });
    }
    int writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int writes_ = 0;
};

} // namespace

TEST(JsonUserDefaults, LivesInTheStateFolderAndSurvivesARestart) {
    ovrik::test::TempHome home;
    const std::string expected = home.file(".local/state/ovrik/defaults.json");
    {
        auto defaults = open();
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

    auto reopened = open();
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
        const std::string path = JsonUserDefaults::defaultPath();
        writeFile(path, content);
        auto sink = std::make_shared<ovrik::sim::CapturingLogSink>();

        auto defaults = open(sink);
        EXPECT_EQ(defaults->value("ovrik.switchTotal"), std::nullopt);
        defaults->setValue("ovrik.switchTotal", 1);
        defaults->flush();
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
    const std::string path = JsonUserDefaults::defaultPath();
    // Unreadable files found by starts within the same second.
    for (const char* content : {"first,", "second,", "third,"}) {
        writeFile(path, content);
        open();
    }
    std::vector<std::string> kept;
    for (const auto& name : namesIn(home.file(".local/state/ovrik")))
        kept.push_back(readFile(home.file(".local/state/ovrik/" + name)));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first,", "second,", "third,"}));
}

TEST(JsonUserDefaults, NestingUpToTheLimitIsKept) {
    ovrik::test::TempHome home;
    const int depth = JsonUserDefaults::kMaxDepth;
    const std::string content = "{\"k\": " + std::string(static_cast<size_t>(depth), '[') +
                                std::string(static_cast<size_t>(depth), ']') + "}";
    writeFile(JsonUserDefaults::defaultPath(), content);
    auto defaults = open();
    EXPECT_EQ(defaults->value("k"), json::parse(content)["k"]);
}

TEST(JsonUserDefaults, ABurstOfChangesIsOneWriteAndAFailedWriteIsLogged) {
    ovrik::test::TempHome home;
    auto files = std::make_shared<GatedFileSystem>();
    auto defaults = open(nullptr, files);
    files->hold();
    defaults->setValue("first", 0);
    files->waitForWrites(1);
    // Everything that arrives while a write runs goes out together in the next one.
    for (int i = 0; i < 10; ++i)
        defaults->setValue("k" + std::to_string(i), i);
    files->release();
    defaults->flush();
    EXPECT_EQ(files->writes(), 2);
    EXPECT_EQ(json::parse(readFile(defaults->path())).size(), 11u);
    defaults->remove("absent");
    defaults->flush();
    EXPECT_EQ(files->writes(), 2) << "removing nothing rewrote the file";

    // A file where the folder should be: the write fails and says so.
    auto sink = std::make_shared<ovrik::sim::CapturingLogSink>();
    const std::string blocked = home.file("blocked/defaults.json");
    writeFile(home.file("blocked"), "a file");
    JsonUserDefaults failing(ovrik::JsonParser::parse, sink, blocked);
    failing.setValue("k", 1);
    failing.flush();
    const auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, ovrik::platform::LogLevel::Error);
    EXPECT_NE(records[0].message.find("failed to save the defaults to " + blocked), std::string::npos)
        << records[0].message;
}

TEST(JsonUserDefaults, ConcurrentWritersLoseNothing) {
    ovrik::test::TempHome home;
    {
        auto defaults = open();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 10; ++i)
                    defaults->setValue("k" + std::to_string(t) + "-" + std::to_string(i), i);
            });
        for (auto& th : threads)
            th.join();
    }
    auto reopened = open();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reopened->integer("k" + std::to_string(t) + "-" + std::to_string(i)), i);
}

// Changes are grouped: none reaches the disk while the settling time runs, all of them go in one
// write, and what is pending when the program ends is written before it does.
TEST(JsonUserDefaults, ChangesWaitForTheSettlingTimeAndNoneIsLostAtTheEnd) {
    ovrik::test::TempHome home;
    auto files = std::make_shared<GatedFileSystem>();
    auto defaults = open(nullptr, files, std::chrono::hours(1));
    for (int i = 0; i < 100; ++i) {
        defaults->add("counts", "app", 1);
        defaults->add("total", std::nullopt, 1);
    }
    EXPECT_EQ(files->writes(), 0);
    defaults->flush();
    EXPECT_EQ(files->writes(), 1);
    EXPECT_EQ(json::parse(readFile(defaults->path())), (json{{"counts", {{"app", 100}}}, {"total", 100}}));
    defaults->add("total", std::nullopt, 5);
    defaults->setValue("seen", true);
    defaults.reset(); // as the program quits
    EXPECT_EQ(files->writes(), 2);
    EXPECT_EQ(json::parse(readFile(JsonUserDefaults::defaultPath())),
              (json{{"counts", {{"app", 100}}}, {"total", 105}, {"seen", true}}));
}

// Two instances (two displays, one home) share the file: each write adds this one's counts to
// what is on disk then, and keys either one set or removed stay as it left them.
TEST(JsonUserDefaults, InstancesSharingTheFileAddUpAndKeepEachOthersKeys) {
    ovrik::test::TempHome home;
    auto one = open(nullptr, nullptr, std::chrono::hours(1));
    auto two = open(nullptr, nullptr, std::chrono::hours(1));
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
    auto count = [](JsonUserDefaults& defaults) {
        for (int i = 0; i < 100; ++i) {
            defaults.add("race", std::nullopt, 1);
            if (i % 3 == 0)
                defaults.flush();
        }
        defaults.flush();
    };
    auto fast = [] {
        return std::make_unique<JsonUserDefaults>(ovrik::JsonParser::parse, nullptr, "", nullptr,
                                                  std::chrono::milliseconds(0));
    };
    auto first = fast();
    auto second = fast();
    std::thread a([&] { count(*first); });
    std::thread b([&] { count(*second); });
    a.join();
    b.join();
    EXPECT_EQ(json::parse(readFile(first->path()))["race"], 200);
}
