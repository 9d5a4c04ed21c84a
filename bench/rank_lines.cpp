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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ovrik;

namespace {

// All of standard input in one buffer: a file is mapped as it lies in the page cache, anything
// else read into memory.
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (mapped_)
            munmap(mapped_, size_);
    }

    bool read() {
        struct stat st {};
        if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size_ = static_cast<size_t>(st.st_size);
            void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, STDIN_FILENO, 0);
            if (p != MAP_FAILED) {
                mapped_ = p;
                return true;
            }
        }
        size_t used = 0;
        buffer_.resize(1 << 20);
        for (;;) {
            if (used == buffer_.size())
                buffer_.resize(2 * used);
            ssize_t got = ::read(STDIN_FILENO, buffer_.data() + used, buffer_.size() - used);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            used += static_cast<size_t>(got);
        }
        buffer_.resize(used);
        size_ = used;
        return true;
    }

    std::string_view text() const {
        return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_)
                       : std::string_view(buffer_);
    }

private:
    void* mapped_ = nullptr;
    size_t size_ = 0;
    std::string buffer_;
};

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
    Input in;
    if (!in.read()) {
        std::perror("rank_lines: read");
        return 1;
    }
    const std::string_view input = in.text();
    auto t1 = Clock::now();

    // Lines that may match are prepared a batch at a time into the same arrays and scored at
    // once, so that the prepared texts stay in cache and memory holds little beyond the input.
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
                hits.push_back(
                    (static_cast<uint64_t>(static_cast<uint32_t>(int64_t{0x7FFFFFFF} - *s)) << 32) |
                    hitStart.size());
                hitStart.push_back(static_cast<size_t>(lines[k].data() - input.data()));
            }
        lines.clear();
        batch.clear();
    };
    for (size_t at = 0; at < input.size();) {
        const void* nl = std::memchr(input.data() + at, '\n', input.size() - at);
        const size_t end =
            nl ? static_cast<size_t>(static_cast<const char*>(nl) - input.data()) : input.size();
        const std::string_view line(input.data() + at, end - at);
        at = end + 1;
        ++total;
        if (!FuzzyMatcher::mayMatch(query, line))
            continue;
        lines.push_back(line);
        batch.add(line);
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
        const size_t end =
            nl ? static_cast<size_t>(static_cast<const char*>(nl) - input.data()) : input.size();
        out.append(input.substr(start, end - start));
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
