#include "core/config/ConfigCodec.h"

#include "core/config/JsonParser.h"
#include "core/text/Text.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace ovrik {

namespace {

using json = nlohmann::json;

// ---- reading ----

// A member that is missing or null.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<bool> asBool(const json* v) {
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

// Integral values only, within the signed 64-bit range. A double is compared against the open
// range so that a literal just below -2^63, which rounds to exactly -2^63, is not taken for it.
std::optional<int64_t> asInt(const json* v) {
    if (!v)
        return std::nullopt;
    if (v->is_number_integer() && !v->is_number_unsigned())
        return v->get<int64_t>();
    if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (!(d > -limit && d < limit) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> asDouble(const json* v) {
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> asString(const json* v) {
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::vector<std::string>> asStringList(const json* v) {
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        if (!e.is_string())
            return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

template <class E> std::optional<E> asEnum(const json* v) {
    auto s = asString(v);
    return s ? fromRawValue<E>(*s) : std::nullopt;
}

template <class T> void keep(T& field, std::optional<T> read) {
    if (read)
        field = std::move(*read);
}

double clamped(double v, double low, double high) {
    return v <= low ? low : (v > high ? high : v);
}

std::optional<Appearance> decodeAppearance(const json* v) {
    if (!v || !v->is_object())
        return std::nullopt;
    Appearance a;
    keep(a.scale, asDouble(member(*v, "scale")));
    a.scale = a.scale < 0.5 ? 0.5 : (a.scale > 3.0 ? 3.0 : a.scale);
    keep(a.theme, asEnum<HUDTheme>(member(*v, "theme")));
    keep(a.truncateTitles, asBool(member(*v, "truncate-titles")));
    keep(a.accent, asEnum<HUDTint>(member(*v, "accent")));
    keep(a.themePreset, asEnum<ThemePreset>(member(*v, "theme-preset")));
    a.customThemeCode = asString(member(*v, "custom-theme-code"));
    keep(a.transparency, asDouble(member(*v, "transparency")));
    a.transparency = clamped(a.transparency, 0.0, 0.7);
    a.selectionFilled = asBool(member(*v, "selection-filled"));
    a.selectionGlow = asBool(member(*v, "selection-glow"));
    a.cardTranslucent = asBool(member(*v, "card-translucent"));
    if (auto width = asDouble(member(*v, "card-border-width")))
        a.cardBorderWidth = clamped(*width, 0.0, 3.0);
    return a;
}

// Strict: one member that is neither missing nor text loses all three.
std::optional<HUDActions> decodeActions(const json* v) {
    if (!v || !v->is_object())
        return std::nullopt;
    HUDActions a;
    for (auto [key, field] :
         {std::pair{"close-window", &a.closeWindow}, std::pair{"minimize-window", &a.minimizeWindow},
          std::pair{"quit-app", &a.quitApp}}) {
        const json* m = member(*v, key);
        if (!m)
            continue;
        if (!m->is_string())
            return std::nullopt;
        *field = m->get<std::string>();
    }
    return a;
}

std::optional<Options> decodeOptions(const json* v) {
    if (!v || !v->is_object())
        return std::nullopt;
    Options o;
    for (auto [key, field] : {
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
        keep(*field, asBool(member(*v, key)));
    keep(o.hudDisplayDelayMs, asInt(member(*v, "hud-display-delay-ms")));
    keep(o.hudPlacement, asEnum<HUDPlacement>(member(*v, "hud-placement")));
    keep(o.appearance, decodeAppearance(member(*v, "appearance")));
    keep(o.actions, decodeActions(member(*v, "actions")));
    return o;
}

// "enabled" of an entry: true when missing, a failure when present but not a boolean.
std::optional<bool> strictEnabled(const json& object) {
    const json* m = member(object, "enabled");
    if (!m)
        return true;
    return asBool(m);
}

std::optional<ApplicationConfig> decodeApplication(const json& v) {
    if (!v.is_object())
        return std::nullopt;
    auto bundleId = asString(member(v, "bundle-id"));
    auto shortcut = asStringList(member(v, "shortcut"));
    auto enabled = strictEnabled(v);
    if (!bundleId || !shortcut || !enabled)
        return std::nullopt;
    return ApplicationConfig{std::move(*bundleId), std::move(*shortcut), *enabled};
}

std::optional<SpaceBinding> decodeSpace(const json& v) {
    if (!v.is_object())
        return std::nullopt;
    auto position = asInt(member(v, "position"));
    auto shortcut = asStringList(member(v, "shortcut"));
    auto enabled = strictEnabled(v);
    if (!position || !shortcut || !enabled)
        return std::nullopt;
    return SpaceBinding{*position, std::move(*shortcut), *enabled};
}

int64_t normalisedMaxResults(int64_t n) {
    if (n < 1)
        return 0;
    if (n < 5)
        return 5;
    if (n > 100)
        return 100;
    return n;
}

std::optional<CommandPaletteConfig> decodePalette(const json* v) {
    if (!v || !v->is_object())
        return std::nullopt;
    CommandPaletteConfig p;
    if (const json* m = member(*v, "enabled")) {
        auto enabled = asBool(m);
        if (!enabled)
            return std::nullopt;
        p.enabled = *enabled;
    }
    if (const json* m = member(*v, "shortcut")) {
        auto shortcut = asStringList(m);
        if (!shortcut)
            return std::nullopt;
        p.shortcut = std::move(*shortcut);
    }
    keep(p.placement, asEnum<HUDPlacement>(member(*v, "placement")));
    keep(p.appearance, decodeAppearance(member(*v, "appearance")));
    keep(p.excludedBundleIds, asStringList(member(*v, "excluded-bundle-ids")));
    keep(p.sortOrder, asEnum<PaletteSortOrder>(member(*v, "sort-order")));
    keep(p.matchScope, asEnum<PaletteMatchScope>(member(*v, "match-scope")));
    keep(p.maxResults, asInt(member(*v, "max-results")));
    p.maxResults = normalisedMaxResults(p.maxResults);
    return p;
}

// ---- writing ----

struct Writer {
    std::string error;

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
        return d;
    }

    json appearance(const Appearance& a) {
        json out = json::object();
        out["scale"] = number(a.scale, "scale");
        out["theme"] = rawValue(a.theme);
        out["truncate-titles"] = a.truncateTitles;
        out["accent"] = rawValue(a.accent);
        out["theme-preset"] = rawValue(a.themePreset);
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
        for (const auto& s : c.spaces)
            spaces.push_back(
                {{"position", s.position}, {"shortcut", list(s.shortcut)}, {"enabled", s.enabled}});
        return {{"options", options(c.options)},
                {"applications", std::move(applications)},
                {"spaces", std::move(spaces)},
                {"palette", palette(c.palette)}};
    }
};

} // namespace

std::optional<Config> ConfigCodec::decode(std::string_view bytes, std::string* error) {
    auto document = JsonParser::parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->is_object()) {
        if (error)
            *error = "the top-level value is not a JSON object";
        return std::nullopt;
    }
    Config c;
    keep(c.options, decodeOptions(member(*document, "options")));
    if (const json* apps = member(*document, "applications"); apps && apps->is_object())
        for (const auto& [name, value] : apps->items())
            if (auto app = decodeApplication(value))
                c.applications.emplace(name, std::move(*app));
    if (const json* spaces = member(*document, "spaces"); spaces && spaces->is_array())
        for (const auto& value : *spaces)
            if (auto space = decodeSpace(value))
                c.spaces.push_back(std::move(*space));
    keep(c.palette, decodePalette(member(*document, "palette")));
    return c;
}

std::optional<std::string> ConfigCodec::encode(const Config& config, std::string* error) {
    Writer writer;
    json document = writer.config(config);
    if (!writer.error.empty()) {
        if (error)
            *error = writer.error;
        return std::nullopt;
    }
    // Every string is already UTF-8; replacing is only the last guard against a throw.
    std::string out = document.dump(2, ' ', false, json::error_handler_t::replace);
    out += '\n';
    return out;
}

} // namespace ovrik
