#pragma once

// Window titles of the kinds a desktop shows (documents, browser pages, terminals, chats), 20 to
// 150 characters long, some with accented letters, other scripts or emoji. The same seed gives
// the same titles, so runs compare.

#include <random>
#include <string>
#include <vector>

namespace ovrik::bench {

inline std::vector<std::string> sampleTitles(size_t count, unsigned seed = 42) {
    static const std::vector<std::string> words = {
        "main.cpp",
        "README.md",
        "Inbox",
        "Drafts",
        "Quarterly report",
        "budget-2026.xlsx",
        "notes",
        "Pull request #4812",
        "src/core/palette",
        "CMakeLists.txt",
        "Meeting notes",
        "release",
        "Settings",
        "Preferences",
        "Downloads",
        "invoice_0423.pdf",
        "Weekly sync",
        "design review",
        "kitchen",
        "holiday photos",
        "Projects",
        "ovrik",
        "terminal",
        "build",
        "tests",
        "docs",
        "caf\xC3\xA9",
        "\xC3\x9C"
        "berblick",
        "r\xC3\xA9sum\xC3\xA9",
        "Stra\xC3\x9F"
        "e",
        "na\xC3\xAF"
        "ve",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
        "\xF0\x9F\x9A\x80 launch",
        "Fix flaky test",
        "TODO",
        "Calendar",
        "Spotify",
        "index.html",
        "styles.css",
        "api_client.py",
        "Dockerfile",
        "journal",
    };
    static const std::vector<std::string> tails = {
        " \xE2\x80\x94 Mozilla Firefox",
        " - Visual Studio Code",
        " \xE2\x80\x94 Thunderbird",
        " - LibreOffice Calc",
        ": ~/src/ovrik",
        " (Private Browsing)",
        " \xE2\x80\x94 Slack",
        "",
        "",
        " | Notion",
        " - GIMP",
    };
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pickWord(0, words.size() - 1), pickTail(0, tails.size() - 1);
    std::uniform_int_distribution<int> pickLength(20, 150), pickSep(0, 4);
    static const char* seps[] = {" ", " - ", " / ", "_", " \xC2\xB7 "};
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        size_t target = static_cast<size_t>(pickLength(rng));
        std::string tail = tails[pickTail(rng)];
        std::string title = words[pickWord(rng)];
        while (title.size() + tail.size() < target) {
            std::string next = std::string(seps[pickSep(rng)]) + words[pickWord(rng)];
            if (title.size() + next.size() + tail.size() > 150)
                break;
            title += next;
        }
        title += tail;
        while (title.size() < 20)
            title += " notes";
        out.push_back(std::move(title));
    }
    return out;
}

inline std::vector<std::string> sampleAppNames() {
    return {"Firefox", "Code", "Thunderbird", "LibreOffice Calc", "xterm",    "Slack",
            "Notion",  "GIMP", "Files",       "Spotify",          "Calendar", "Zoom"};
}

// Queries as typed: every prefix that ends on a whole code point is one keystroke.
inline std::vector<std::string> typedQueries() {
    std::vector<std::string> out;
    // Besides ASCII: an accent precomposed and one typed as a combining mark after its letter
    // (which changes the character before it), a capital umlaut's small form, and Cyrillic.
    for (std::string q : {std::string("ovrik pal"), std::string("inbox"), std::string("caf\xC3\xA9"),
                          std::string("readme"), std::string("qzx"), std::string("cafe\xCC\x81"),
                          std::string("\xC3\xBC"
                                      "ber"),
                          std::string("\xD0\xBF\xD1\x80\xD0\xB8")})
        for (size_t n = 1; n <= q.size(); ++n)
            // A prefix ends on a whole code point where the next byte starts one (a
            // continuation byte is 10xxxxxx), whatever its own last byte is.
            if (n == q.size() || (static_cast<unsigned char>(q[n]) & 0xC0) != 0x80)
                out.push_back(q.substr(0, n));
    return out;
}

} // namespace ovrik::bench
