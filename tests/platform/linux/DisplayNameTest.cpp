/*
 * Checks that DisplayName::parse keeps only the server of an X display string, dropping the screen
 * and any unix or tcp prefix and replacing unsafe characters with underscores, and rejects
 * malformed input; fileKey then turns the final colon into a dash.
 */
#include "platform/linux/DisplayName.h"

#include <gtest/gtest.h>

using ovrik::linux_::DisplayName;

TEST(DisplayName, NamesTheServerAndNeverAPath) {
    struct Case {
        const char* value;
        const char* text;    // nullptr: not a display name
        const char* fileKey; // as it goes into a file name
    };
    // For example "localhost:10.0" drops ".0" to give text "localhost:10", whose key is
    // "localhost-10".
    const Case cases[] = {
        {":0", ":0", "0"},
        {":1.0", ":1", "1"}, // screens of one server are one session
        {"unix:1", ":1", "1"},
        {"unix/:3", ":3", "3"},
        {"localhost:10.0", "localhost:10", "localhost-10"},
        {"tcp/example.org:2", "example.org:2", "example.org-2"},
        {"decnet::4", "decnet:4", "decnet-4"},
        {"[::1]:5", "___1_:5", "___1_-5"},
        {"../../etc:7", "etc:7", "etc-7"},
        {"..:7", "..:7", "..-7"},
        {"a b;$(x):8", "a_b___x_:8", "a_b___x_-8"},
        {"", nullptr, nullptr},
        {"0", nullptr, nullptr},
        {":", nullptr, nullptr},
        {":x", nullptr, nullptr},
        {":1.", nullptr, nullptr},
        {":1.x", nullptr, nullptr},
        {":-1", nullptr, nullptr},
        {":1234567890", nullptr, nullptr},
        {"host:1/", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto name = DisplayName::parse(c.value);
        if (!c.text) {
            EXPECT_FALSE(name.has_value());
            continue;
        }
        // ASSERT stops this case before the dereferences below when nothing was parsed.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->text(), c.text);
        EXPECT_EQ(name->fileKey(), c.fileKey);
        // A slash in a key would make it name a subfolder once used in a file name.
        EXPECT_EQ(name->fileKey().find('/'), std::string::npos);
    }

    // However long the host, the key stays short enough for a socket's path.
    auto longHost = DisplayName::parse(std::string(500, 'h') + ":1");
    ASSERT_TRUE(longHost.has_value());
    // The 500-character host is cut to 64 before "-1".
    EXPECT_EQ(longHost->fileKey(), std::string(64, 'h') + "-1");
}
