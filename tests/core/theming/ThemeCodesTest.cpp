/*
 * Checks the theme share codes. There are three formats. The compact "ctd1_" seed code and the
 * full "ctd2_" code each carry a base64url payload. The legacy format is a plain list of colour
 * tokens. Helpers build codes from raw payload bytes, so each byte layout can be tested directly,
 * including short, long and malformed payloads. Pasting tries the full, compact and legacy parsers
 * in that order.
 */
#include "core/theming/ColorPrinting.h"
#include "core/theming/Theme.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

using Bytes = std::vector<std::uint8_t>;

Color hex(const char* text) {
    return *Color::fromHex(text);
}

// These two helpers wrap raw bytes in each prefix. This lets tests build payloads that the
// encoders would never produce.
std::string compactOf(const Bytes& b) {
    return "ctd1_" + ThemeSeed::base64url(b);
}
std::string fullOf(const Bytes& b) {
    return "ctd2_" + ThemeSeed::base64url(b);
}

// Strips the five-character prefix and decodes the rest. It assumes that the code is well formed.
Bytes payloadOf(const std::string& code) {
    return *ThemeSeed::base64urlDecode(std::string_view(code).substr(5));
}

TEST(ThemeCodes, Base64urlIsUnpaddedUrlSafeBase64) {
    struct Case {
        Bytes bytes;
        const char* text;
    };
    // The worked vectors show that one byte becomes two characters and two bytes become three,
    // with no padding. The last two vectors show '-' and '_' in place of '+' and '/'.
    for (const auto& c :
         {Case{{}, ""}, Case{{'f'}, "Zg"}, Case{{'f', 'o'}, "Zm8"}, Case{{'f', 'o', 'o'}, "Zm9v"},
          Case{{0xFB, 0xFF, 0xFE}, "-__-"}, Case{{0xFB, 0xEF}, "--8"}}) {
        EXPECT_EQ(ThemeSeed::base64url(c.bytes), c.text);
        EXPECT_EQ(ThemeSeed::base64urlDecode(c.text), c.bytes) << c.text;
    }
    // The decoder also accepts trailing padding and the standard '+' and '/' alphabet, so ordinary
    // base64 text still decodes.
    EXPECT_EQ(ThemeSeed::base64urlDecode("Zg=="), Bytes{'f'}); // padding already there is fine
    EXPECT_EQ(ThemeSeed::base64urlDecode("+/8"), (Bytes{0xFB, 0xFF}));
    // These are rejected: a length leaving one character over, inner whitespace, misplaced or
    // partial padding, a newline and non-ASCII bytes.
    for (const char* bad : {"Z", "Zm9vZ", "Zm9v Zg", "Zm9v=", "Z=g", "Zg=A", "Zm9\n", "Zm9v\xC3\xA9"})
        EXPECT_FALSE(ThemeSeed::base64urlDecode(bad)) << bad;
}

TEST(ThemeCodes, CompactCodeLayout) {
    // The plain seed has an 8-byte payload, which is 11 base64 characters after the 5-character
    // prefix. Byte 0 is the flags, and 16 is the glow bit that seeds have on by default. Byte 1 is
    // the border width in quarter points, so 4 means 1. Then come three bytes of background and
    // three of accent.
    ThemeSeed plain{.background = hex("#1A1B26"), .accent = hex("#7AA2F7")};
    std::string code = plain.compactCode();
    EXPECT_EQ(code.size(), 5u + 11u);
    EXPECT_EQ(payloadOf(code), (Bytes{16, 4, 0x1A, 0x1B, 0x26, 0x7A, 0xA2, 0xF7}));

    ThemeSeed full = plain;
    full.marker = hex("#010203");
    full.accentEnd = hex("#040506");
    full.translucent = true;
    full.selectionFilled = true;
    full.selectionGlow = false;
    full.borderWidth = 2;
    // The flags are 1 for marker, 2 for translucent, 4 for accent end and 8 for filled selection.
    // Glow (16) is now clear. A width of 2 is 8 quarter points, and the marker bytes come before
    // the end bytes.
    EXPECT_EQ(payloadOf(full.compactCode()),
              (Bytes{1 | 2 | 4 | 8, 8, 0x1A, 0x1B, 0x26, 0x7A, 0xA2, 0xF7, 1, 2, 3, 4, 5, 6}));

    for (const ThemeSeed& s : {plain, full})
        EXPECT_EQ(ThemeSeed::fromCompactCode(s.compactCode()), s);
}

TEST(ThemeCodes, CompactCodeReadsOnlyTheBytesThatAreThere) {
    const Bytes head{0, 4, 10, 20, 30, 40, 50, 60};
    auto with = [&](std::uint8_t flags, Bytes tail) {
        Bytes b = head;
        b[0] = flags;
        b.insert(b.end(), tail.begin(), tail.end());
        return ThemeSeed::fromCompactCode(compactOf(b));
    };
    struct Case {
        const char* name;
        std::optional<ThemeSeed> seed;
        std::optional<Color> marker, accentEnd;
    };
    // The marker takes offset 8 only when bit 0 is set and at least 11 bytes exist. The end then
    // follows at 11, or at 8 if there is no marker, and needs three whole bytes. Shorter tails are
    // ignored rather than rejected, and so are extra trailing bytes and unknown flag bits.
    const Case cases[] = {
        {"end only, from offset 8", with(4, {1, 2, 3, 7, 8, 9}), std::nullopt, Color::fromBytes(1, 2, 3)},
        {"marker flag on 8 bytes", with(1, {}), std::nullopt, std::nullopt},
        {"marker flag on 10 bytes", with(1 | 4, {1, 2}), std::nullopt, std::nullopt},
        {"marker flag short, end read at 8", with(1 | 4, {}), std::nullopt, std::nullopt},
        {"marker short of 11 bytes, end at 8", with(1 | 4, {1, 2, 3}), Color::fromBytes(1, 2, 3),
         std::nullopt},
        {"marker then end", with(1 | 4, {1, 2, 3, 4, 5, 6, 99}), Color::fromBytes(1, 2, 3),
         Color::fromBytes(4, 5, 6)},
        {"unknown bits ignored", with(0xE0, {1, 2, 3}), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.seed);
        EXPECT_EQ(c.seed->background, Color::fromBytes(10, 20, 30));
        EXPECT_EQ(c.seed->accent, Color::fromBytes(40, 50, 60));
        EXPECT_EQ(c.seed->marker, c.marker);
        EXPECT_EQ(c.seed->accentEnd, c.accentEnd);
    }
    // Bit 0 set on exactly 11 bytes with bit 2: the three bytes are the marker, no end is left.
    auto eleven = with(1 | 4, {7, 8, 9});
    // With 11 bytes and bits 0 and 2 both set, the marker takes bytes 8 to 10, so the end would
    // need bytes 11 to 13, which are missing.
    EXPECT_EQ(eleven->marker, Color::fromBytes(7, 8, 9));
    EXPECT_FALSE(eleven->accentEnd);
    // Bit 2 on a 9-byte payload without a marker: no end.
    EXPECT_FALSE(with(4, {1})->accentEnd);
    // With no marker, one or two bytes after offset 8 are not enough for an end. Three bytes are.
    EXPECT_FALSE(with(4, {1, 2})->accentEnd);
    EXPECT_EQ(with(4, {1, 2, 3})->accentEnd, Color::fromBytes(1, 2, 3));
    // Flag bits 2, 8 and 16 map to translucent, filled selection and glow. Glow is off when bit 16
    // is clear.
    auto flags = with(2 | 8 | 16, {});
    EXPECT_TRUE(flags->translucent);
    EXPECT_TRUE(flags->selectionFilled);
    EXPECT_TRUE(flags->selectionGlow);
    EXPECT_FALSE(with(0, {})->selectionGlow);
}

TEST(ThemeCodes, BorderWidthIsQuarterPointsCappedAtThree) {
    struct Case {
        double width;
        std::uint8_t byte;
    };
    // Width becomes round(width × 4) capped at 12: 0.1 gives 0.4, which rounds to 0, and 0.125
    // gives 0.5, which rounds up to 1. Negative and NaN widths give 0, and 2.9 and 10 hit the cap.
    // The full code writes the same byte.
    for (const auto& c : {Case{0.1, 0}, Case{0.125, 1}, Case{1, 4}, Case{2.9, 12}, Case{10, 12}, Case{-1, 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
        ThemeSeed s{.background = Color::black(), .accent = Color::white(), .borderWidth = c.width};
        EXPECT_EQ(payloadOf(s.compactCode())[1], c.byte) << c.width;
        Theme t = Theme::fromSeed(s);
        EXPECT_EQ(payloadOf(t.fullCode())[1], c.byte) << c.width;
    }
    Bytes b{0, 200, 0, 0, 0, 0, 0, 0};
    // Decoding caps too: byte 200 reads back as 3.0, not 50, and byte 5 reads as 1.25.
    EXPECT_EQ(ThemeSeed::fromCompactCode(compactOf(b))->borderWidth, 3.0);
    b[1] = 5;
    EXPECT_EQ(ThemeSeed::fromCompactCode(compactOf(b))->borderWidth, 1.25);
    // The full payload is 29 bytes: flags, width, then nine three-byte colours. Width byte 13 also
    // reads as the 3.0 cap.
    Bytes full(29, 0);
    full[1] = 13;
    EXPECT_EQ(Theme::fromFullCode(fullOf(full))->borderWidth, 3.0);
}

TEST(ThemeCodes, FullCodeCarriesEveryColourToEightBits) {
    Theme t = Theme::gruvbox();
    // Out-of-range components (1.2), translucent colours and a width that is not a quarter
    // multiple (1.3) show what the full code loses. Components are clamped to bytes, opacity is
    // dropped and the width is rounded.
    t.text = Color::srgb(0.5, 0.25, 1.2, 0.3);
    t.marker = hex("#11223380");
    t.borderWidth = 1.3;
    t.translucent = true;
    t.selectionFilled = true;
    t.selectionGlow = false;
    std::string code = t.fullCode();
    Bytes p = payloadOf(code);
    ASSERT_EQ(p.size(), 29u);
    // In the full code, byte 0 carries only translucency and filled selection (1 | 2). There is no
    // marker or end bit, because the full layout always has every colour.
    EXPECT_EQ(p[0], 1 | 2);
    auto end = t.accentEnd.sRGBBytes();
    // The accent end sits in the last three bytes, 26 to 28, even though it is fourth in the field
    // list below.
    EXPECT_EQ((Bytes{p.begin() + 26, p.end()}), (Bytes{end.begin(), end.end()}));

    auto back = Theme::fromFullCode(code);
    ASSERT_TRUE(back);
    const Color Theme::*fields[] = {&Theme::background,    &Theme::backgroundSecondary,
                                    &Theme::accent,        &Theme::accentEnd,
                                    &Theme::accentText,    &Theme::text,
                                    &Theme::textSecondary, &Theme::border,
                                    &Theme::marker};
    for (auto f : fields) {
        auto bytes = (t.*f).sRGBBytes();
        EXPECT_EQ((*back).*f, Color::fromBytes(bytes[0], bytes[1], bytes[2]));
    }
    EXPECT_EQ(back->text.hexString(), "#8040FF");
    // The marker's 0x80 opacity comes back as 1, and 1.3 comes back as 5 quarter points, which is
    // 1.25.
    EXPECT_EQ(back->marker.opacity(), 1.0);
    EXPECT_EQ(back->borderWidth, 1.25);
    EXPECT_TRUE(back->translucent);
    EXPECT_TRUE(back->selectionFilled);
    EXPECT_FALSE(back->selectionGlow);

    // 26 to 28 bytes derive the accent end; fewer give nothing; more are ignored.
    Bytes b26(p.begin(), p.begin() + 26);
    // A 26-byte payload has no end bytes, so the end is derived from the decoded accent. At 25
    // bytes a colour is cut short and the code fails.
    EXPECT_EQ(Theme::fromFullCode(fullOf(b26))->accentEnd, Theme::defaultAccentEnd(back->accent));
    EXPECT_FALSE(Theme::fromFullCode(fullOf(Bytes(p.begin(), p.begin() + 25))));
    Bytes b30 = p;
    b30.push_back(0xAB);
    // A trailing byte past 29 does not change the decoded theme.
    EXPECT_EQ(Theme::fromFullCode(fullOf(b30)), back);
}

TEST(ThemeCodes, MalformedCodesGiveNothing) {
    const std::string compact = Theme::tokyoNight().seed().compactCode();
    const std::string plain = ThemeSeed{.background = Color::black(), .accent = Color::white()}.compactCode();
    ASSERT_EQ(plain.size() - 5, 11u);
    const std::string full = Theme::tokyoNight().fullCode();
    // Leading and trailing whitespace, including a CR LF, is trimmed before the prefix is checked.
    EXPECT_EQ(ThemeSeed::fromCompactCode("  " + compact + "\n"), Theme::tokyoNight().seed());
    EXPECT_TRUE(Theme::fromFullCode("\t" + full + " \r\n"));
    // Each is rejected by both parsers: inner spaces, an uppercase or missing prefix, an empty
    // payload, truncated or invalid base64, the other format's prefix and a leading stray
    // character.
    for (const std::string& bad :
         {compact.substr(0, 8) + " " + compact.substr(8), plain + "AA",
          std::string("CTD1_") + compact.substr(5), std::string("ctd1"), std::string("ctd1_"),
          compact.substr(0, 15), std::string("ctd2_") + compact.substr(5), std::string("ctd1_!!!!!!!!!!!"),
          std::string("x") + compact}) {
        EXPECT_FALSE(ThemeSeed::fromCompactCode(bad)) << bad;
        EXPECT_FALSE(Theme::fromFullCode(bad)) << bad;
    }
    for (const std::string& bad : {std::string("CTD2_") + full.substr(5), full.substr(0, 39),
                                   std::string("ctd2_"), full.substr(0, 20) + " " + full.substr(20)})
        EXPECT_FALSE(Theme::fromFullCode(bad)) << bad;
}

TEST(ThemeCodes, ShareCodeIsCompactExactlyWhenTheThemeIsDerived) {
    for (const Theme* t :
         {&Theme::tokyoNight(), &Theme::catppuccinMocha(), &Theme::gruvbox(), &Theme::everforest(),
          &Theme::kanagawa(), &Theme::monokaiPro(), &Theme::solarizedDark(), &Theme::synthwave(),
          &Theme::frostglass(), &Theme::emberglass(), &Theme::nightglass(), &Theme::catppuccinLatte(),
          &Theme::rosePineDawn(), &Theme::solarizedLight(), &Theme::gruvboxLight()}) {
        // Every built-in theme equals fromSeed of its own seed, so it shares as a compact code and
        // pastes back to the same theme. Any edit outside the seed, such as the text colour, needs
        // the full code.
        EXPECT_TRUE(t->shareCode().starts_with("ctd1_")) << t->background.hexString();
        EXPECT_EQ(Theme::fromPasteCode(t->shareCode()), *t);
        Theme edited = *t;
        edited.text = hex("#808080");
        EXPECT_TRUE(edited.shareCode().starts_with("ctd2_"));
    }
    Theme accentOnly = Theme::tokyoNight();
    // A one-step accent change still derives the same black accent text, so the theme is still
    // fully described by its seed.
    accentOnly.accent = hex("#7AA2F8"); // the derived accent text stays black
    EXPECT_TRUE(accentOnly.shareCode().starts_with("ctd1_"));
    // This dark accent derives white text, which differs from the stored black, so only a full
    // code keeps the theme exact.
    accentOnly.accent = hex("#101080"); // now the derivation gives white, the theme keeps black
    EXPECT_TRUE(accentOnly.shareCode().starts_with("ctd2_"));
}

TEST(ThemeCodes, LegacyColourLists) {
    const Theme& m = Theme::midnight();
    struct Case {
        const char* text;
        std::optional<double> width; // nothing: no theme
        const char* background = "#1A1B26";
        const char* text5 = nullptr;
    };
    // Tokens are split on commas and whitespace, and at least four colours are needed. A token
    // that reads as a colour is one; for example, "100" is the short form of #110000 and becomes
    // the fifth colour. A numeric token after the fourth colour sets the width, clamped to 0..3:
    // -1 gives 0 and 7 gives 3. Non-finite, overflowing or suffixed numbers leave the default 1.0,
    // and the hex float +0x1p1 gives 2.0.
    const Case cases[] = {
        {"1A1B26, 13131B, 7AA2F7, 000000", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, 2.5", 2.5},
        {"1A1B26,13131B,7AA2F7,000000,7", 3.0},
        {"1A1B26\n13131B 7AA2F7,,000000 100", 1.0, "#1A1B26", "#110000"},
        {"1A1B26, 13131B, 7AA2F7, 000000, -1", 0.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, nan", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, inf", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, -infinity", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, 1e999", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, 2.5px", 1.0},
        {"1A1B26, 13131B, 7AA2F7, 000000, +0x1p1", 2.0},
        {"1A1B26, hello, 13131B, 7AA2F7, 000000", 1.0},
        {"\t1A1B26\t, 13131B, 7AA2F7, 000000, 2.5\t", 2.5},
        {"1A1B26, 13131B, 7AA2F7", std::nullopt},
        {"1A1B26\r\n13131B, 7AA2F7, 000000, FFFFFF", std::nullopt},
        {"FFFFFF, 1A1B26\r\n13131B, 7AA2F7, 000000, 222222", 1.0, "#FFFFFF"},
        {"", std::nullopt},
        {"ctd2_AAAA, 1A1B26", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Fields missing from the list come from the midnight theme, and the accent end is always
        // derived. The flags are the defaults: opaque, outlined selection, glow on.
        auto t = Theme::fromLegacyShareCode(c.text);
        ASSERT_EQ(t.has_value(), c.width.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->borderWidth, *c.width);
        EXPECT_EQ(t->background, hex(c.background));
        EXPECT_EQ(t->text, c.text5 ? hex(c.text5) : m.text);
        EXPECT_EQ(t->accentEnd, Theme::defaultAccentEnd(t->accent));
        EXPECT_FALSE(t->translucent);
        EXPECT_FALSE(t->selectionFilled);
        EXPECT_TRUE(t->selectionGlow);
    }
    auto t = Theme::fromLegacyShareCode("1A1B26, 13131B, 7AA2F7, 000000");
    EXPECT_EQ(t->backgroundSecondary, hex("13131B"));
    EXPECT_EQ(t->accent, hex("7AA2F7"));
    EXPECT_EQ(t->accentText, Color::fromBytes(0, 0, 0));
    EXPECT_EQ(t->textSecondary, m.textSecondary);
    EXPECT_EQ(t->border, m.border);
    EXPECT_EQ(t->marker, m.marker);

    // In a nine-colour list the seventh colour is the border and the eighth is the marker. A
    // marker with an alpha byte keeps its opacity here, unlike in the full code.
    auto nine = Theme::fromLegacyShareCode("001 002 003 004 005 006 007 0A0B0C80 009");
    EXPECT_EQ(nine->marker, hex("0A0B0C80")); // translucent colours keep their opacity
    EXPECT_EQ(nine->border, hex("007"));
}

TEST(ThemeCodes, PasteTriesFullThenCompactThenLegacy) {
    Theme edited = Theme::kanagawa();
    edited.border = hex("#FF00FF");
    // The full code wins when it parses. A compact code is expanded through fromSeed.
    EXPECT_EQ(Theme::fromPasteCode(edited.fullCode()), Theme::fromFullCode(edited.fullCode()));
    std::string compact = Theme::kanagawa().seed().compactCode();
    EXPECT_EQ(Theme::fromPasteCode(compact), Theme::fromSeed(*ThemeSeed::fromCompactCode(compact)));
    EXPECT_EQ(Theme::fromPasteCode("1A1B26,13131B,7AA2F7,000000"),
              Theme::fromLegacyShareCode("1A1B26,13131B,7AA2F7,000000"));
    // A broken full code still gets the other two tries.
    EXPECT_FALSE(Theme::fromPasteCode("ctd2_AAAAA"));
    // The broken ctd2 token is not a colour, so it is skipped. The four colours after it still
    // make a legacy theme.
    auto legacy = Theme::fromPasteCode("ctd2_AAAAA 1A1B26 13131B 7AA2F7 000000");
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->background, hex("1A1B26"));
    EXPECT_FALSE(Theme::fromPasteCode(""));
}

} // namespace
