/*
 * Checks formatLogMessage, which renders a printf-style format with its arguments, hiding values
 * marked private or left unmarked unless reveal is set. Also checks that each Log logger sends
 * records under its own category to the sink set with Log::setSink, all under one subsystem; a
 * cleared sink drops records.
 */
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(LogFormat, PrivacyAndConversions) {
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        bool reveal;
        const char* expected;
    };
    // Unmarked %s and %@ are hidden like %{private}, but unmarked numbers are shown. %{bool}d
    // turns true or 0 into a word, %% gives one percent sign, and a missing argument renders as
    // nothing.
    const Case cases[] = {
        {"invalid shortcut for %{private}s: %{public}s",
         {"Terminal", "[\"cmd\", \"x\"]"},
         false,
         "invalid shortcut for <private>: [\"cmd\", \"x\"]"},
        {"invalid shortcut for %{private}s: %{public}s",
         {"Terminal", "[]"},
         true,
         "invalid shortcut for Terminal: []"},
        {"plain %s and %@", {"a", "b"}, false, "plain <private> and <private>"},
        {"space %ld of %d", {3, -1}, false, "space 3 of -1"},
        {"pid %{private}d", {42}, false, "pid <private>"},
        {"took %.2f s, %u%%", {0.1234, 7u}, false, "took 0.12 s, 7%"},
        {"flag %{public}@", {true}, false, "flag true"},
        {"ok=%{bool}d, %{bool}d", {true, 0}, false, "ok=true, false"},
        {"missing %{public}s", {}, false, "missing "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLogMessage(c.format, c.args, c.reveal), c.expected) << c.format;
}

TEST(Log, CategoriesReachTheSinkUnderOneSubsystem) {
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    Log::config.error("failed to decode config: %{public}s; keeping current config", "bad");
    Log::hud.info("shown %{public}s", "x");
    Log::setSink(nullptr);
    // Logged after the sink is cleared, so only two records arrive.
    Log::tap.error("dropped");
    auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].subsystem, "com.fennmoor.ovrik");
    EXPECT_EQ(records[0].category, "config");
    EXPECT_EQ(records[0].level, platform::LogLevel::Error);
    EXPECT_EQ(records[0].message, "failed to decode config: bad; keeping current config");
    EXPECT_EQ(records[1].category, "hud");
    // category() of each logger, taken in this order, must give the names below.
    const Logger* all[] = {&Log::hud,      &Log::tap,     &Log::space,  &Log::activate,
                           &Log::registry, &Log::windows, &Log::config, &Log::app};
    std::vector<std::string> names;
    for (auto* l : all)
        names.push_back(l->category());
    EXPECT_EQ(names, (std::vector<std::string>{"hud", "tap", "space", "activate", "registry", "windows",
                                               "config", "app"}));
}
