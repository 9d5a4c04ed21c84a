#include "platform/linux/JsonUserDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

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

size_t entriesIn(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

} // namespace

TEST(JsonUserDefaults, LivesInTheStateFolderAndSurvivesARestart) {
    ovrik::test::TempHome home;
    const std::string expected = home.file(".local/state/ovrik/defaults.json");
    {
        JsonUserDefaults defaults;
        EXPECT_EQ(defaults.path(), expected);
        defaults.setValue("ovrik.switchCounts", json{{"org.example.Mail", 3}});
        defaults.setValue("ovrik.switchTotal", 7);
        defaults.setValue("ovrik.skippedUpdateVersion", "1.2.0");
        defaults.setValue("gone", true);
        defaults.remove("gone");
    }
    ASSERT_TRUE(std::filesystem::exists(expected));
    EXPECT_FALSE(std::filesystem::exists(home.file(".config/ovrik")));
    // Only the file itself: the temporary files were renamed into place.
    EXPECT_EQ(entriesIn(home.file(".local/state/ovrik")), 1u);

    JsonUserDefaults reopened;
    EXPECT_EQ(reopened.value("ovrik.switchCounts"), (json{{"org.example.Mail", 3}}));
    EXPECT_EQ(reopened.integer("ovrik.switchTotal"), 7);
    EXPECT_EQ(reopened.string("ovrik.skippedUpdateVersion"), "1.2.0");
    EXPECT_EQ(reopened.value("gone"), std::nullopt);
    EXPECT_EQ(reopened.string("ovrik.switchTotal"), std::nullopt);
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

TEST(JsonUserDefaults, UnreadableContentReadsAsEmptyAndIsKeptUntilTheNextSet) {
    const char* contents[] = {"not json", "[1, 2]", "", "{\"ovrik.switchTotal\": 4", "\"text\""};
    for (const char* content : contents) {
        ovrik::test::TempHome home;
        const std::string path = JsonUserDefaults::defaultPath();
        writeFile(path, content);

        JsonUserDefaults defaults;
        EXPECT_EQ(defaults.value("ovrik.switchTotal"), std::nullopt) << content;
        defaults.remove("ovrik.switchTotal");
        EXPECT_EQ(readFile(path), content) << "a removal of nothing rewrote it";

        defaults.setValue("ovrik.switchTotal", 1);
        EXPECT_EQ(json::parse(readFile(path)), (json{{"ovrik.switchTotal", 1}})) << content;
    }
}

TEST(JsonUserDefaults, ConcurrentWritersLoseNothing) {
    ovrik::test::TempHome home;
    {
        JsonUserDefaults defaults;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 10; ++i)
                    defaults.setValue("k" + std::to_string(t) + "-" + std::to_string(i), i);
            });
        for (auto& th : threads) th.join();
    }
    JsonUserDefaults reopened;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reopened.integer("k" + std::to_string(t) + "-" + std::to_string(i)), i);
}
