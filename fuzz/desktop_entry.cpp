// Feeds arbitrary bytes as an installed application's desktop entry, which anything installed
// may have written, through the reading the application index does: the entry, its escapes and
// its Exec line.
#include "platform/linux/DesktopEntryIndex.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "desktop entry reading broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ovrik::linux_::DesktopEntryIndex;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto app = DesktopEntryIndex::parseEntry(input, "fuzz", "/usr/share/applications/fuzz.desktop",
                                             "de_DE.UTF-8@euro");
    if (app && app->name.empty())
        fail("an application without a name was accepted");
    if (app && app->bundleId != "fuzz")
        fail("the entry's id was not kept");
    if (app && !app->exec.empty() && !app->execProblem.empty())
        fail("an Exec line both split and refused");
    auto split = DesktopEntryIndex::splitExec(DesktopEntryIndex::unescapeValue(input));
    if (!split && split.error().empty())
        fail("an Exec line refused without a reason");
    if (split)
        for (const auto& argument : *split)
            if (argument.size() > input.size())
                fail("an Exec argument longer than its line");
    return 0;
}
