// Feeds arbitrary bytes to the configuration reader, as a hand edit or an imported backup would,
// and checks that whatever it accepts survives writing and reading back unchanged and whole.
#include "core/config/ConfigCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "config round trip broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto decoded = ovrik::ConfigCodec::decode(input);
    if (!decoded)
        return 0;
    auto first = ovrik::ConfigCodec::encode(*decoded);
    if (!first)
        fail("a decoded configuration could not be encoded");
    ovrik::ConfigReadReport report;
    auto again = ovrik::ConfigCodec::decode(*first, &report);
    if (!again)
        fail("the encoding of a decoded configuration does not decode");
    // Otherwise every save of the program would look like a file to keep a copy of.
    if (!report.repairs.empty())
        fail("the encoding of a decoded configuration reads with repairs");
    if (!(*again == *decoded))
        fail("decode(encode(x)) differs from x");
    auto second = ovrik::ConfigCodec::encode(*again);
    if (!second || *second != *first)
        fail("re-encoding is not byte-identical");
    return 0;
}
