/*
 * Turns the configuration file's bytes into a Config and back. Decoding parses with JsonParser,
 * which also collects keys written twice. A Reader then walks the object section by section. An
 * unreadable value keeps its default, a bad nested record falls back as a whole, and a broken
 * applications or spaces entry is left out. Each of these steps is recorded as a ConfigRepair
 * instead of failing the load. Only a parse error or a top level that is not an object makes
 * decode return nothing. Encoding builds the JSON through a Writer that sanitises texts and
 * refuses non-finite numbers, then dumps it indented.
 */
#include "core/config/ConfigCodec.h"

#include "core/config/JsonParser.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace ovrik {

namespace {

using json = nlohmann::json;

// ---- reading ----

// A member that is missing or null.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    // An explicit null is treated like an absent key, so "scale": null keeps the default and makes
    // no repair note.
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Integral values only, within the signed 64-bit range. A double is compared against the open
// range so that a literal just below -2^63, which rounds to exactly -2^63, is not taken for it.
std::optional<int64_t> asInt(const json& v) {
    // is_number_integer also holds for unsigned values, so those are excluded here and
    // range-checked in the next branch.
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        // Example: 9223372036854775808 (2^63) is one past the int64 maximum and is refused, not
        // wrapped to a negative.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The negated comparison also rejects NaN and the infinities. Example: 3.0 passes as 3,
        // while 2.5 fails the trunc test.
        if (!(d > -limit && d < limit) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// ---- how values read in messages ----

// Names and texts from the file are cut short so that one line of the log stays one line.
std::string cutShort(const std::string& s, size_t most = 60) {
    if (s.size() <= most)
        return s;
    size_t n = most;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut falls before a character's
    // lead byte and never inside it. Example with most = 60: a two-byte character at bytes 59 and
    // 60 is dropped whole and 59 bytes are kept.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    // The result can be up to three bytes longer than `most`, because the ellipsis itself takes
    // three bytes in UTF-8.
    return s.substr(0, n) + "\u2026";
}

std::string jsonQuoted(const std::string& s) {
    // Dumping through the library gives JSON escaping for the message, and the replace handler
    // turns invalid UTF-8 into a replacement character instead of throwing.
    return json(cutShort(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string entryName(const std::string& name) {
    // Entry names are member names shown to a person, so they get typographic quotes and
    // sanitising instead of JSON escaping.
    return "\u201c" + text::sanitizeUtf8(cutShort(name)) + "\u201d";
}

std::string describeValue(const json& v) {
    // This check runs before is_number, so such a value is not printed as if it were an ordinary
    // number.
    if (JsonParser::isUnrepresentableNumber(v))
        return "a number too large to hold";
    if (v.is_string())
        return "the text " + jsonQuoted(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_number())
        return "the number " + v.dump();
    if (v.is_array())
        return "a list";
    if (v.is_object())
        return "an object";
    return "null";
}

std::string found(const json& v) {
    return ", found " + describeValue(v);
}

std::string numberText(double d) {
    return json(d).dump();
}

std::string quotedKey(const char* key) {
    return std::string("\"") + key + "\"";
}

// ---- typed readers: the value, or nothing with the reason in `why` ----

std::optional<bool> readBool(const json& v, std::string& why) {
    if (v.is_boolean())
        return v.get<bool>();
    // `why` is written only on failure, and callers read it only when the optional is empty.
    why = "must be true or false" + found(v);
    return std::nullopt;
}

std::optional<int64_t> readInt(const json& v, std::string& why) {
    if (auto i = asInt(v))
        return i;
    why = "must be a whole number" + found(v);
    return std::nullopt;
}

std::optional<double> readDouble(const json& v, std::string& why) {
    if (v.is_number())
        return v.get<double>();
    why = "must be a number" + found(v);
    return std::nullopt;
}

std::optional<std::string> readText(const json& v, std::string& why) {
    if (v.is_string())
        return v.get<std::string>();
    why = "must be a text" + found(v);
    return std::nullopt;
}

std::optional<std::vector<std::string>> readTextList(const json& v, std::string& why) {
    if (!v.is_array()) {
        why = "must be a list of texts" + found(v);
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        if (!e.is_string()) {
            // Items are counted from 1. out.size() is how many items were read before this one, so
            // a bad third item gives "at item 3".
            why = "must be a list of texts, found " + describeValue(e) + " at item " +
                  std::to_string(out.size() + 1);
            return std::nullopt;
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

template <class E> std::optional<E> readEnum(const json& v, std::string& why) {
    // A text that names no case falls through to the same message as a value that is not a text at
    // all.
    if (v.is_string())
        if (auto e = fromRawValue<E>(v.get<std::string>()))
            return e;
    why = "must be one of ";
    bool first = true;
    // Names every raw spelling in the enum's table, in table order, so the message lists all
    // accepted values before saying what was found.
    for (const auto& [value, raw] : EnumCases<E>::table) {
        why += (first ? "\"" : ", \"") + std::string(raw) + "\"";
        first = false;
    }
    why += found(v);
    return std::nullopt;
}

double clamped(double v, double low, double high) {
    // A value equal to low comes back as low, and one above high becomes high; anything between is
    // returned unchanged.
    return v <= low ? low : (v > high ? high : v);
}

int64_t normalisedMaxResults(int64_t n) {
    // Example: -3 and 0 become 0 (no limit), 2 becomes 5, 250 becomes 100, and 40 stays 40.
    if (n < 1)
        return 0;
    if (n < 5)
        return 5;
    if (n > 100)
        return 100;
    return n;
}

// Reads the document leniently and notes every repair on the way.
class Reader {
public:
    std::vector<ConfigRepair> repairs;

    Config config(const json& document) {
        // Starts from the defaults, so every section or key the document lacks keeps its default
        // value.
        Config c;
        record(document, "options", "options", c.options, &Reader::options);
        // Entries are read one at a time. A bad entry is left out with its reason, and the others
        // still load.
        if (const json* apps = member(document, "applications")) {
            if (!apps->is_object()) {
                note(ConfigRepair::Kind::resetSection, "applications", "must be an object" + found(*apps));
            } else {
                for (const auto& [name, value] : apps->items()) {
                    std::string why;
                    // entryName is used only in messages; the map key stays the raw member name.
                    if (auto app = application(value, entryName(name), why))
                        c.applications.emplace(name, std::move(*app));
                    else
                        note(ConfigRepair::Kind::leftOutEntry, "applications entry " + entryName(name), why);
                }
            }
        }
        if (const json* spaces = member(document, "spaces")) {
            if (!spaces->is_array()) {
                note(ConfigRepair::Kind::resetSection, "spaces", "must be a list" + found(*spaces));
            } else {
                size_t index = 0;
                for (const auto& value : *spaces) {
                    // Spaces have no names, so each entry is named by its 1-based place in the
                    // list, e.g. "spaces entry 2".
                    const std::string subject = "spaces entry " + std::to_string(++index);
                    std::string why;
                    if (auto space = this->space(value, subject, why))
                        c.spaces.push_back(std::move(*space));
                    else
                        note(ConfigRepair::Kind::leftOutEntry, subject, why);
                }
            }
        }
        record(document, "palette", "palette", c.palette, &Reader::palette);
        // Runs after the sections, so the top-level ignored-key notes follow the notes from inside
        // the sections.
        unknownKeys(document, {"options", "applications", "spaces", "palette"}, "");
        return c;
    }

private:
    using Kind = ConfigRepair::Kind;

    void note(Kind kind, std::string subject, std::string problem, std::string changedTo = {}) {
        repairs.push_back({kind, std::move(subject), std::move(problem), std::move(changedTo)});
    }

    void unknownKeys(const json& object, std::initializer_list<std::string_view> known,
                     const std::string& where) {
        // An empty `where` marks the top level; otherwise the note names the section path the key
        // was found under.
        for (const auto& [key, value] : object.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                note(Kind::ignoredKey,
                     jsonQuoted(key) + (where.empty() ? " at the top level" : " in " + where), {});
    }

    // A key that keeps its default when it is missing or cannot be read.
    template <class T, class Read>
    void key(const json& object, const char* name, const std::string& where, T& field, Read read) {
        const json* m = member(object, name);
        if (!m)
            return;
        std::string why;
        // On failure the field is left untouched, and the reason goes into a resetValue note whose
        // subject is the section path and key joined by ›.
        if (auto v = read(*m, why))
            field = std::move(*v);
        else
            note(Kind::resetValue, where + " \u203a " + name, why);
    }

    // A nested record that falls back to its defaults as a whole.
    template <class T>
    void record(const json& object, const char* name, const std::string& subject, T& field,
                std::optional<T> (Reader::*read)(const json&, const std::string&, std::string&)) {
        const json* m = member(object, name);
        if (!m)
            return;
        std::string why;
        // A nested reader that fails sets `why` for the whole record, so one resetSection note
        // covers it and the field keeps every default.
        if (auto v = (this->*read)(*m, subject, why))
            field = std::move(*v);
        else
            note(Kind::resetSection, subject, why);
    }

    // A number read from the file, moved into its range; the move is noted.
    void keepInRange(const json& object, const char* name, const std::string& where, double& field,
                     double low, double high) {
        const json* m = member(object, name);
        const double before = field;
        field = clamped(field, low, high);
        // The clamp runs even when the key was missing or unreadable, but a note is made only when
        // a number from the file was moved. Example: transparency 0.9 becomes 0.7, noted as "found
        // 0.9" and changed to 0.7.
        if (m && m->is_number() && field != before)
            note(Kind::changedValue, where + " \u203a " + name,
                 "must be from " + numberText(low) + " to " + numberText(high) + ", found " +
                     numberText(before),
                 numberText(field));
    }

    std::optional<Appearance> appearance(const json& v, const std::string& where, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        Appearance a;
        key(v, "scale", where, a.scale, readDouble);
        // Also the default: the range holds whatever was read.
        a.scale = a.scale < 0.5 ? 0.5 : (a.scale > 3.0 ? 3.0 : a.scale);
        // Example: scale 5 becomes 3 and is noted as "must be from 0.5 to 3, found 5". A
        // non-number was already reset by key and gets no second note here.
        if (const json* m = member(v, "scale"); m && m->is_number() && a.scale != m->get<double>())
            note(Kind::changedValue, where + " \u203a scale",
                 "must be from 0.5 to 3, found " + numberText(m->get<double>()), numberText(a.scale));
        key(v, "theme", where, a.theme, readEnum<HUDTheme>);
        key(v, "truncate-titles", where, a.truncateTitles, readBool);
        key(v, "accent", where, a.accent, readEnum<HUDTint>);
        key(v, "theme-preset", where, a.themePreset, readEnum<ThemePreset>);
        key(v, "custom-theme-code", where, a.customThemeCode, readText);
        key(v, "transparency", where, a.transparency, readDouble);
        // Placed after key so that it clamps the value just read, or else the default.
        keepInRange(v, "transparency", where, a.transparency, 0.0, 0.7);
        key(v, "selection-filled", where, a.selectionFilled, readBool);
        key(v, "selection-glow", where, a.selectionGlow, readBool);
        key(v, "card-translucent", where, a.cardTranslucent, readBool);
        key(v, "card-border-width", where, a.cardBorderWidth, readDouble);
        // Clamped only when present. An absent width stays absent, so the Writer leaves the key
        // out again.
        if (a.cardBorderWidth)
            keepInRange(v, "card-border-width", where, *a.cardBorderWidth, 0.0, 3.0);
        unknownKeys(v,
                    {"scale", "theme", "truncate-titles", "accent", "theme-preset", "custom-theme-code",
                     "transparency", "selection-filled", "selection-glow", "card-translucent",
                     "card-border-width"},
                    where);
        return a;
    }

    // Strict: one member that is neither missing nor text loses all three.
    std::optional<HUDActions> actions(const json& v, const std::string& where, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        HUDActions a;
        // Pointers into the local `a` let one loop fill all three optional texts.
        for (auto [name, field] :
             {std::pair{"close-window", &a.closeWindow}, std::pair{"minimize-window", &a.minimizeWindow},
              std::pair{"quit-app", &a.quitApp}}) {
            const json* m = member(v, name);
            if (!m)
                continue;
            auto text = readText(*m, why);
            if (!text) {
                // Puts the key name in front of the reason, so the section note says which member
                // failed, e.g. "quit-app" must be a text.
                why = quotedKey(name) + " " + why;
                return std::nullopt;
            }
            *field = std::move(*text);
        }
        unknownKeys(v, {"close-window", "minimize-window", "quit-app"}, where);
        return a;
    }

    std::optional<Options> options(const json& v, const std::string& where, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        Options o;
        // Every boolean option goes through the same key reader, so an unreadable one resets alone
        // and the others still load.
        for (auto [name, field] : {
                 std::pair{"center-mouse-cursor", &o.centerMouseCursor},
                 std::pair{"launch-application", &o.launchApplication},
                 std::pair{"hot-reload-config", &o.hotReloadConfig},
                 std::pair{"launch-at-login", &o.launchAtLogin},
                 std::pair{"include-minimized-windows", &o.includeMinimizedWindows},
                 std::pair{"reverse-cycle-with-shift", &o.reverseCycleWithShift},
                 std::pair{"always-show-switcher", &o.alwaysShowSwitcher},
                 std::pair{"check-for-updates", &o.checkForUpdates},
                 std::pair{"analytics-enabled", &o.analyticsEnabled},
             })
            key(v, name, where, *field, readBool);
        // Any whole number is accepted here; no range is applied to the delay.
        key(v, "hud-display-delay-ms", where, o.hudDisplayDelayMs, readInt);
        key(v, "hud-placement", where, o.hudPlacement, readEnum<HUDPlacement>);
        // Nested records get a path built with ›, e.g. "options › appearance", and that path also
        // prefixes their own notes.
        record(v, "appearance", where + " \u203a appearance", o.appearance, &Reader::appearance);
        record(v, "actions", where + " \u203a actions", o.actions, &Reader::actions);
        unknownKeys(v,
                    {"center-mouse-cursor", "launch-application", "hot-reload-config", "launch-at-login",
                     "include-minimized-windows", "reverse-cycle-with-shift", "always-show-switcher",
                     "hud-display-delay-ms", "hud-placement", "appearance", "actions", "check-for-updates",
                     "analytics-enabled"},
                    where);
        return o;
    }

    // A required key of an entry: missing (or null) and unreadable both break the entry.
    template <class Read>
    static auto required(const json& object, const char* name, Read read, std::string& why)
        -> decltype(read(object, why)) {
        const json* m = member(object, name);
        if (!m) {
            // Missing and null are treated the same: both break the entry, unlike the lenient keys
            // of the sections.
            why = quotedKey(name) + " is missing";
            return std::nullopt;
        }
        auto v = read(*m, why);
        if (!v)
            why = quotedKey(name) + " " + why;
        return v;
    }

    // "enabled" of an entry: true when missing, a failure when present but not a boolean.
    static std::optional<bool> strictEnabled(const json& object, std::string& why) {
        const json* m = member(object, "enabled");
        // A missing "enabled" makes the entry enabled, matching the default of the structs it
        // fills.
        if (!m)
            return true;
        auto v = readBool(*m, why);
        if (!v)
            why = "\"enabled\" " + why;
        return v;
    }

    std::optional<ApplicationConfig> application(const json& v, const std::string& name, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        // The checks run in order and stop at the first failure, so `why` names only the first
        // problem of an entry.
        auto bundleId = required(v, "bundle-id", readText, why);
        if (!bundleId)
            return std::nullopt;
        auto shortcut = required(v, "shortcut", readTextList, why);
        if (!shortcut)
            return std::nullopt;
        auto enabled = strictEnabled(v, why);
        if (!enabled)
            return std::nullopt;
        // Unknown keys are noted only for entries that are kept; a left-out entry gets a single
        // note.
        unknownKeys(v, {"bundle-id", "shortcut", "enabled"}, "applications entry " + name);
        return ApplicationConfig{std::move(*bundleId), std::move(*shortcut), *enabled};
    }

    // Desktops are numbered from 1; the engine holds a position in a 32-bit int.
    static std::optional<int64_t> readPosition(const json& v, std::string& why) {
        auto i = asInt(v);
        // Example: 0 and 2147483648 are refused, while 1.0 in the file counts as 1 through asInt.
        if (i && *i >= 1 && *i <= std::numeric_limits<int32_t>::max())
            return i;
        why = "must be a whole number from 1 to " + std::to_string(std::numeric_limits<int32_t>::max()) +
              found(v);
        return std::nullopt;
    }

    std::optional<SpaceBinding> space(const json& v, const std::string& subject, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        auto position = required(v, "position", readPosition, why);
        if (!position)
            return std::nullopt;
        auto shortcut = required(v, "shortcut", readTextList, why);
        if (!shortcut)
            return std::nullopt;
        auto enabled = strictEnabled(v, why);
        if (!enabled)
            return std::nullopt;
        unknownKeys(v, {"position", "shortcut", "enabled"}, subject);
        return SpaceBinding{*position, std::move(*shortcut), *enabled};
    }

    std::optional<CommandPaletteConfig> palette(const json& v, const std::string& where, std::string& why) {
        if (!v.is_object()) {
            why = "must be an object" + found(v);
            return std::nullopt;
        }
        CommandPaletteConfig p;
        // Strict: either of these unreadable loses the whole section.
        if (const json* m = member(v, "enabled")) {
            auto enabled = readBool(*m, why);
            if (!enabled) {
                why = "\"enabled\" " + why;
                return std::nullopt;
            }
            p.enabled = *enabled;
        }
        if (const json* m = member(v, "shortcut")) {
            auto shortcut = readTextList(*m, why);
            if (!shortcut) {
                why = "\"shortcut\" " + why;
                return std::nullopt;
            }
            p.shortcut = std::move(*shortcut);
        }
        // The remaining keys are lenient, as in options: each one falls back alone.
        key(v, "placement", where, p.placement, readEnum<HUDPlacement>);
        record(v, "appearance", where + " \u203a appearance", p.appearance, &Reader::appearance);
        key(v, "excluded-bundle-ids", where, p.excludedBundleIds, readTextList);
        key(v, "sort-order", where, p.sortOrder, readEnum<PaletteSortOrder>);
        key(v, "match-scope", where, p.matchScope, readEnum<PaletteMatchScope>);
        key(v, "max-results", where, p.maxResults, readInt);
        // Normalised even when the key was missing. The default 0 stays 0 with no note, while 3
        // becomes 5 and is noted as changed.
        const int64_t read = p.maxResults;
        p.maxResults = normalisedMaxResults(read);
        if (p.maxResults != read)
            note(Kind::changedValue, where + " \u203a max-results",
                 "must be 0 (no limit) or from 5 to 100, found " + std::to_string(read),
                 std::to_string(p.maxResults));
        unknownKeys(v,
                    {"enabled", "shortcut", "placement", "appearance", "excluded-bundle-ids", "sort-order",
                     "match-scope", "max-results"},
                    where);
        return p;
    }
};

// ---- writing ----

struct Writer {
    // Keeps only the first non-finite number's message; later ones leave it as it is.
    std::string error;

    // Every text goes through sanitizeUtf8 before it enters the JSON, so the dump does not meet
    // invalid UTF-8 coming from the config.
    std::string text(const std::string& s) { return text::sanitizeUtf8(s); }

    json list(const std::vector<std::string>& items) {
        json out = json::array();
        for (const auto& s : items)
            out.push_back(text(s));
        return out;
    }

    json number(double d, const char* key) {
        if (!std::isfinite(d) && error.empty())
            error = std::string("cannot write the non-finite number of \"") + key + "\"";
        // The value is still returned so building can go on; encode checks `error` afterwards and
        // writes nothing when it is set.
        return d;
    }

    json appearance(const Appearance& a) {
        json out = json::object();
        out["scale"] = number(a.scale, "scale");
        out["theme"] = rawValue(a.theme);
        out["truncate-titles"] = a.truncateTitles;
        out["accent"] = rawValue(a.accent);
        out["theme-preset"] = rawValue(a.themePreset);
        // Optional fields are left out when empty, so reading the file back gives them empty
        // again.
        if (a.customThemeCode)
            out["custom-theme-code"] = text(*a.customThemeCode);
        out["transparency"] = number(a.transparency, "transparency");
        if (a.selectionFilled)
            out["selection-filled"] = *a.selectionFilled;
        if (a.selectionGlow)
            out["selection-glow"] = *a.selectionGlow;
        if (a.cardTranslucent)
            out["card-translucent"] = *a.cardTranslucent;
        if (a.cardBorderWidth)
            out["card-border-width"] = number(*a.cardBorderWidth, "card-border-width");
        return out;
    }

    json actions(const HUDActions& a) {
        json out = json::object();
        if (a.closeWindow)
            out["close-window"] = text(*a.closeWindow);
        if (a.minimizeWindow)
            out["minimize-window"] = text(*a.minimizeWindow);
        if (a.quitApp)
            out["quit-app"] = text(*a.quitApp);
        return out;
    }

    // Options are written in full, defaults included, so the saved file shows every setting.
    json options(const Options& o) {
        return {
            {"center-mouse-cursor", o.centerMouseCursor},
            {"launch-application", o.launchApplication},
            {"hot-reload-config", o.hotReloadConfig},
            {"launch-at-login", o.launchAtLogin},
            {"include-minimized-windows", o.includeMinimizedWindows},
            {"reverse-cycle-with-shift", o.reverseCycleWithShift},
            {"always-show-switcher", o.alwaysShowSwitcher},
            {"hud-display-delay-ms", o.hudDisplayDelayMs},
            {"hud-placement", rawValue(o.hudPlacement)},
            {"appearance", appearance(o.appearance)},
            {"actions", actions(o.actions)},
            {"check-for-updates", o.checkForUpdates},
            {"analytics-enabled", o.analyticsEnabled},
        };
    }

    json palette(const CommandPaletteConfig& p) {
        return {
            {"enabled", p.enabled},
            {"shortcut", list(p.shortcut)},
            {"placement", rawValue(p.placement)},
            {"appearance", appearance(p.appearance)},
            {"excluded-bundle-ids", list(p.excludedBundleIds)},
            {"sort-order", rawValue(p.sortOrder)},
            {"match-scope", rawValue(p.matchScope)},
            {"max-results", p.maxResults},
        };
    }

    json config(const Config& c) {
        json applications = json::object();
        // Two names that differ only in broken bytes collapse into one member; the later wins.
        for (const auto& [name, app] : c.applications)
            applications[text(name)] = {{"bundle-id", text(app.bundleId)},
                                        {"shortcut", list(app.shortcut)},
                                        {"enabled", app.enabled}};
        json spaces = json::array();
        // Spaces keep their list order, which is also the order the Reader numbers them in its
        // messages.
        for (const auto& s : c.spaces)
            spaces.push_back(
                {{"position", s.position}, {"shortcut", list(s.shortcut)}, {"enabled", s.enabled}});
        // Only the four section names the Reader knows are written, so encode's output decodes
        // with no ignored-key notes at the top level.
        return {{"options", options(c.options)},
                {"applications", std::move(applications)},
                {"spaces", std::move(spaces)},
                {"palette", palette(c.palette)}};
    }
};

} // namespace

std::string ConfigRepair::describe() const {
    // Only changedValue uses changedTo; the other kinds build their sentence from subject and
    // problem.
    switch (kind) {
    case Kind::leftOutEntry:
        return "left out " + subject + ": " + problem;
    case Kind::resetSection:
        return "reset " + subject + " to its defaults: " + problem;
    case Kind::resetValue:
        return "reset " + subject + " to its default: " + problem;
    case Kind::changedValue:
        return "changed " + subject + " to " + changedTo + ": " + problem;
    case Kind::ignoredKey:
        return "ignored unknown key " + subject;
    case Kind::duplicateKey:
        return "kept only the last " + subject + ": the key is written more than once";
    }
    // Reached only for a kind outside the enumerators; the subject alone is returned.
    return subject;
}

std::optional<Config> ConfigCodec::decode(std::string_view bytes, std::string* error) {
    ConfigReadReport report;
    // Keeps only the error text of the full report; repairs and positions are dropped for this
    // caller.
    auto config = decode(bytes, &report);
    if (!config && error)
        *error = report.error;
    return config;
}

std::optional<Config> ConfigCodec::decode(std::string_view bytes, ConfigReadReport* report) {
    ConfigReadReport local;
    // When the caller passes null, a local report is used, so the rest of the function writes
    // through one reference either way.
    ConfigReadReport& out = report ? *report : local;
    // Cleared first, so a reused report carries nothing over from an earlier decode.
    out = {};
    JsonParser::Failure failure;
    std::vector<std::string> duplicates;
    auto document = JsonParser::tryParse(bytes, &failure, &duplicates);
    if (!document) {
        out.error = failure.describe();
        // Line and column are set only for parse failures; a top level that is not an object
        // leaves them as just cleared.
        out.line = failure.line;
        out.column = failure.column;
        return std::nullopt;
    }
    if (!document->is_object()) {
        out.error = "the top-level value is not a JSON object";
        return std::nullopt;
    }
    // True when any known section is present and not null. For {} it stays false, while decode
    // still succeeds with the defaults.
    for (const char* section : {"options", "applications", "spaces", "palette"})
        out.hasSections = out.hasSections || member(*document, section) != nullptr;
    Reader reader;
    Config c = reader.config(*document);
    // What was written twice comes first: it explains what the rest may say about the key.
    for (auto& key : duplicates)
        out.repairs.push_back({ConfigRepair::Kind::duplicateKey, std::move(key), {}, {}});
    // Reader repairs follow the duplicate-key notes, keeping the order in which they were found
    // while reading.
    out.repairs.insert(out.repairs.end(), reader.repairs.begin(), reader.repairs.end());
    return c;
}

std::optional<std::string> ConfigCodec::encode(const Config& config, std::string* error) {
    Writer writer;
    json document = writer.config(config);
    // The whole document is built first. Any non-finite number then makes encode fail with no text
    // at all.
    if (!writer.error.empty()) {
        if (error)
            *error = writer.error;
        return std::nullopt;
    }
    // Every string is already UTF-8; replacing is only the last guard against a throw.
    std::string out = document.dump(2, ' ', false, json::error_handler_t::replace);
    // A trailing newline, so the file ends with a complete line.
    out += '\n';
    return out;
}

} // namespace ovrik
