// Theme codes arrive as pasted or hand-edited text. Whatever the text, decoding must neither
// crash nor read out of bounds, and every theme it yields must survive its own codes unchanged.
#include "core/theming/Theme.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace ovrik;

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

void checkTheme(const Theme& t) {
    std::string full = t.fullCode();
    auto again = Theme::fromFullCode(full);
    require(again.has_value());
    require(again->fullCode() == full);
    auto seed = t.seed();
    std::string compact = seed.compactCode();
    auto seedAgain = ThemeSeed::fromCompactCode(compact);
    require(seedAgain.has_value());
    require(seedAgain->compactCode() == compact);
    require(Theme::fromPasteCode(t.shareCode()).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = ThemeSeed::base64urlDecode(text))
        require(ThemeSeed::base64urlDecode(ThemeSeed::base64url(*bytes)) == bytes);
    if (auto seed = ThemeSeed::fromCompactCode(text))
        checkTheme(Theme::fromSeed(*seed));
    if (auto t = Theme::fromFullCode(text))
        checkTheme(*t);
    if (auto t = Theme::fromLegacyShareCode(text)) {
        require(t->borderWidth >= 0 && t->borderWidth <= 3);
        checkTheme(*t);
    }
    if (auto t = Theme::fromPasteCode(text))
        checkTheme(*t);
    if (auto c = Color::fromHex(text))
        require(Color::fromHex(c->hexString()) ==
                Color::fromBytes(c->sRGBBytes()[0], c->sRGBBytes()[1], c->sRGBBytes()[2]));
    return 0;
}
