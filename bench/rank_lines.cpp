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
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace ovrik;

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
    std::ios::sync_with_stdio(false);
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);)
        lines.push_back(std::move(line));
    auto t1 = Clock::now();
    std::vector<FuzzyText> prepared;
    prepared.reserve(lines.size());
    for (const auto& l : lines)
        prepared.emplace_back(l);
    auto t2 = Clock::now();
    FuzzyText query(args[0]);
    std::vector<std::pair<int, int>> hits; // (-score, line)
    for (size_t i = 0; i < prepared.size(); ++i)
        if (auto s = FuzzyMatcher::score(query, prepared[i]))
            hits.emplace_back(-*s, static_cast<int>(i));
    std::sort(hits.begin(), hits.end());
    auto t3 = Clock::now();
    std::string out;
    for (const auto& h : hits) {
        out += lines[static_cast<size_t>(h.second)];
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (timing) {
        auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::fprintf(stderr, "read %.2f ms, prepare %.2f ms, rank %.2f ms, %zu of %zu lines match\n",
                     ms(t1 - t0), ms(t2 - t1), ms(t3 - t2), hits.size(), lines.size());
    }
    return 0;
}
