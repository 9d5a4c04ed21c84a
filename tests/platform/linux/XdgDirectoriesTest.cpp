#include "platform/linux/XdgDirectories.h"

#include <gtest/gtest.h>

#include <map>

using ovrik::linux_::XdgDirectories;

namespace {

XdgDirectories resolveIn(const std::map<std::string, std::string>& env,
                         const std::string& accountHome = "/account") {
    return XdgDirectories::resolve(
        [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        accountHome);
}

} // namespace

TEST(XdgDirectories, EachBaseFolderIgnoresAnEmptyOrRelativeValue) {
    struct Folder {
        const char* variable;
        std::string XdgDirectories::*member;
        const char* fallback; // under the home folder
    };
    const Folder folders[] = {
        {"XDG_CONFIG_HOME", &XdgDirectories::configHome, "/home/u/.config"},
        {"XDG_STATE_HOME", &XdgDirectories::stateHome, "/home/u/.local/state"},
        {"XDG_DATA_HOME", &XdgDirectories::dataHome, "/home/u/.local/share"},
        {"XDG_CACHE_HOME", &XdgDirectories::cacheHome, "/home/u/.cache"},
    };
    struct Case {
        const char* value;    // nullptr: unset
        const char* expected; // nullptr: the fallback
    };
    const Case cases[] = {
        {nullptr, nullptr},
        {"", nullptr},
        {"relative/dir", nullptr},
        {"./dot", nullptr},
        {"/srv/base", "/srv/base"},
        {"/srv/base//", "/srv/base"},
        {"/", "/"},
    };
    for (const auto& folder : folders)
        for (const auto& c : cases) {
            std::map<std::string, std::string> env{{"HOME", "/home/u"}};
            if (c.value)
                env[folder.variable] = c.value;
            EXPECT_EQ(resolveIn(env).*folder.member, c.expected ? c.expected : folder.fallback)
                << folder.variable << "=" << (c.value ? c.value : "(unset)");
        }
}

TEST(XdgDirectories, TheHomeFolderComesFromHomeThenTheAccount) {
    struct Case {
        const char* home; // nullptr: unset
        std::string accountHome;
        std::string expectedHome;
        std::string expectedConfig;
    };
    const Case cases[] = {
        {"/home/u", "/account", "/home/u", "/home/u/.config"},
        {"/home/u/", "/account", "/home/u", "/home/u/.config"},
        {"", "/account", "/account", "/account/.config"},
        {nullptr, "/account", "/account", "/account/.config"},
        {"/", "/account", "/", "/.config"},
        // Nowhere to fall back to: the folders say so by being empty.
        {nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env;
        if (c.home)
            env["HOME"] = c.home;
        const auto xdg = resolveIn(env, c.accountHome);
        EXPECT_EQ(xdg.home, c.expectedHome) << (c.home ? c.home : "(unset)");
        EXPECT_EQ(xdg.configHome, c.expectedConfig) << (c.home ? c.home : "(unset)");
    }
    EXPECT_EQ(resolveIn({{"XDG_CACHE_HOME", "/c"}}, "").cacheHome, "/c");
}

TEST(XdgDirectories, DataDirsKeepTheirAbsoluteEntriesInOrder) {
    struct Case {
        const char* value; // nullptr: unset
        std::vector<std::string> expected;
    };
    const std::vector<std::string> defaults{"/usr/local/share", "/usr/share"};
    const Case cases[] = {
        {nullptr, defaults},
        {"", defaults},
        {"relative:also/relative", defaults},
        {"/d/one:/d/two/", {"/d/one", "/d/two"}},
        {"relative::/d/one:", {"/d/one"}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env{{"HOME", "/home/u"}};
        if (c.value)
            env["XDG_DATA_DIRS"] = c.value;
        EXPECT_EQ(resolveIn(env).dataDirs, c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(XdgDirectories, TheRuntimeFolderHasNoFallback) {
    EXPECT_EQ(resolveIn({{"HOME", "/home/u"}}).runtimeDir, std::nullopt);
    EXPECT_EQ(resolveIn({{"XDG_RUNTIME_DIR", ""}}).runtimeDir, std::nullopt);
    EXPECT_EQ(resolveIn({{"XDG_RUNTIME_DIR", "run/user"}}).runtimeDir, std::nullopt);
    EXPECT_EQ(resolveIn({{"XDG_RUNTIME_DIR", "/run/user/1000/"}}).runtimeDir, "/run/user/1000");
}

TEST(XdgDirectories, CurrentReadsThisProcesssEnvironment) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_STATE_HOME", "/srv/state-of-this-process", 1);
    EXPECT_EQ(XdgDirectories::current().stateHome, "/srv/state-of-this-process");
    if (saved)
        setenv("XDG_STATE_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
