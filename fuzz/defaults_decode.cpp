// Feeds arbitrary bytes to the reading of the user defaults file, which anything on the disk may
// have written, and checks that whatever it keeps reads back unchanged once written out again:
// the program must never write a file it would later refuse to read.
#include "core/config/JsonParser.h"
#include "platform/linux/JsonUserDefaults.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "defaults round trip broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ovrik::linux_::JsonUserDefaults;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto decoded = JsonUserDefaults::decode(input, ovrik::JsonParser::parse);
    if (!decoded)
        return 0;
    if (!decoded->is_object())
        fail("kept something other than an object");
    const std::string written = decoded->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    auto again = JsonUserDefaults::decode(written, ovrik::JsonParser::parse);
    if (!again)
        fail("what was written does not read back");
    if (*again != *decoded && written.find("\xEF\xBF\xBD") == std::string::npos)
        fail("what was written reads back different");
    return 0;
}
