#include "core/support/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(PercentEncoding, KeepsUnreservedAndAllowedBytesAndEscapesTheRest) {
    struct Case {
        std::string_view text;
        std::string_view alsoAllowed;
        const char* expected;
    };
    const Case cases[] = {
        {"AZaz09-._~", "", "AZaz09-._~"},
        {"a b/c", "", "a%20b%2Fc"},
        {"/home/me/my notes.json", "/", "/home/me/my%20notes.json"},
        // A literal percent sign is escaped too, so an escape in the input cannot pass as one.
        {"100%", "", "100%25"},
        // UTF-8 byte by byte; the high bytes are never taken as letters.
        {"caf\xC3\xA9", "", "caf%C3%A9"},
        {std::string_view("a\0b", 3), "", "a%00b"},
        {"", "/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncode(c.text, c.alsoAllowed), c.expected) << c.text;
}
