#include "platform/linux/RegularFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using ovrik::linux_::readRegularFile;
namespace fsys = std::filesystem;

namespace {

struct Outcome {
    std::optional<std::string> bytes;
    int code = 0;
};

// The read, on a thread of its own: one that blocks fails the test instead of hanging it, and is
// let go by opening the pipe it waits on for writing.
Outcome readWithin(const std::string& path, size_t limit, const std::string& pipeToRelease = {}) {
    auto reading = std::async(std::launch::async, [path, limit] {
        ovrik::platform::IoError error;
        auto bytes = readRegularFile(path, limit, &error);
        return Outcome{bytes, error.code};
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << path << " blocked";
        if (!pipeToRelease.empty())
            ::close(::open(pipeToRelease.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return reading.get();
}

} // namespace

// Whatever the path leads to, the read returns at once: a pipe (straight or through a link), a
// folder, a device that never ends or a file past the limit is refused with the reason; a
// regular file, straight or through a link, is read whole.
TEST(RegularFile, OnlyARegularFileWithinTheLimitIsReadAndNothingBlocks) {
    ovrik::test::TempHome home;
    const std::string fifo = home.file("icon.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fsys::create_symlink(fifo, home.file("icon.png"));
    fsys::create_directory(home.file("folder.png"));
    std::ofstream(home.file("small.png"), std::ios::binary) << "PNG bytes";
    fsys::create_symlink(home.file("small.png"), home.file("link.png"));
    const std::string huge = home.file("huge.svg");
    std::ofstream(huge).close();
    fsys::resize_file(huge, 64ull << 30); // sparse: reading it whole would take all memory

    struct Case {
        const char* what;
        std::string path;
        size_t limit;
        std::optional<std::string> bytes;
        int code;
    };
    const Case cases[] = {
        {"pipe", fifo, 1024, std::nullopt, EINVAL},
        {"link to a pipe", home.file("icon.png"), 1024, std::nullopt, EINVAL},
        {"folder", home.file("folder.png"), 1024, std::nullopt, EISDIR},
        {"device without end", "/dev/zero", 1024, std::nullopt, EINVAL},
        {"past the limit", huge, 1 << 20, std::nullopt, EFBIG},
        {"one byte past the limit", home.file("small.png"), 8, std::nullopt, EFBIG},
        {"missing", home.file("none.png"), 1024, std::nullopt, ENOENT},
        {"regular file", home.file("small.png"), 9, "PNG bytes", 0},
        {"link to a regular file", home.file("link.png"), 1024, "PNG bytes", 0},
    };
    for (const auto& c : cases) {
        const Outcome got = readWithin(c.path, c.limit, fifo);
        EXPECT_EQ(got.bytes, c.bytes) << c.what;
        EXPECT_EQ(got.code, c.code) << c.what;
    }
}
