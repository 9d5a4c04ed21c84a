// Ranks the lines of standard input by a query, best first, the way the palette ranks window
// titles; prints the matching lines. With --generate N it prints N sample window titles instead,
// so that other filters can be timed on the same input.
//
//   rank_lines [--time] QUERY < lines
//   rank_lines --generate N > lines

#include "SampleTitles.h"

#include "core/palette/FuzzyMatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ovrik;

namespace {

// All of standard input in one buffer.
bool readAll(std::string& out) {
    struct stat st {};
    size_t chunk = 1 << 20;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        chunk = static_cast<size_t>(st.st_size) + 1; // one read for a file
    out.resize(chunk);
    size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(used + std::max(chunk, used)); // grows geometrically for a pipe
        ssize_t got = read(STDIN_FILENO, out.data() + used, out.size() - used);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    out.resize(used);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--generate") {
        for (const auto& t :
             bench::sampleTitles(static_cast<size_t>(std::strtoul(args[1].c_str(), nullptr, 10))))
            std::cout << t << '\n';
        return 0;
    }
    bool timing = !args.empty() && args[0] == "--time";
    if (timing)
        args.erase(args.begin());
    if (args.size() != 1) {
        std::cerr << "usage: rank_lines [--time] QUERY < lines\n       rank_lines --generate N\n";
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    std::string input;
    if (!readAll(input)) {
        std::perror("rank_lines: read");
        return 1;
    }
    auto t1 = Clock::now();

    // Lines are prepared a batch at a time into the same arrays and scored at once, so that the
    // prepared texts stay in cache and memory holds little beyond the input.
    const FuzzyText query(args[0]);
    constexpr size_t kBatch = 2048;
    FuzzyTexts batch;
    std::vector<std::string_view> lines;
    lines.reserve(kBatch);
    // Each hit's key: the score's complement above, the hit's number (in input order) below.
    std::vector<uint64_t> hits;
    std::vector<size_t> hitStart;
    size_t total = 0;
    auto scoreBatch = [&] {
        for (size_t k = 0; k < lines.size(); ++k)
            if (auto s = FuzzyMatcher::score(query, batch[k])) {
                hits.push_back((static_cast<uint64_t>(static_cast<uint32_t>(int64_t{0x7FFFFFFF} - *s)) << 32) |
                               hitStart.size());
                hitStart.push_back(static_cast<size_t>(lines[k].data() - input.data()));
            }
        total += lines.size();
        lines.clear();
        batch.clear();
    };
    for (size_t at = 0; at < input.size();) {
        const void* nl = std::memchr(input.data() + at, '\n', input.size() - at);
        const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - input.data()) : input.size();
        lines.emplace_back(input.data() + at, end - at);
        batch.add(lines.back());
        at = end + 1;
        if (lines.size() == kBatch)
            scoreBatch();
    }
    scoreBatch();
    std::sort(hits.begin(), hits.end());
    auto t2 = Clock::now();

    std::string out;
    for (uint64_t h : hits) {
        const size_t start = hitStart[h & 0xFFFFFFFFu];
        const void* nl = std::memchr(input.data() + start, '\n', input.size() - start);
        const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - input.data()) : input.size();
        out.append(input, start, end - start);
        out += '\n';
        if (out.size() >= (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (timing) {
        auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::fprintf(stderr, "read %.2f ms, prepare and rank %.2f ms, %zu of %zu lines match\n", ms(t1 - t0),
                     ms(t2 - t1), hits.size(), total);
    }
    return 0;
}
