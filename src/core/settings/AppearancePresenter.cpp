/*
 * Backs one appearance settings pane, for the switcher or the palette as chosen at creation, by
 * reading and writing that surface's Appearance inside the settings store's config. Every edit
 * goes through update(), which changes the right Appearance within a store update. The store's
 * configChanged signal, connected in start(), is relayed as this presenter's changed signal, so
 * views refresh from the store. Custom themes are stored as share codes, and a colour edit starts
 * from the theme being edited. Only the copied-feedback flag and the paste error live here.
 */
#include "core/settings/AppearancePresenter.h"

#include "core/config/SettingsStore.h"
#include "core/theming/AppearanceTheme.h"
#include "core/theming/ThemePresets.h"
#include "platform/Clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovrik {

// Scales to slider units, rounds, then clamps. With unitsPerOne at 100, 0.856 gives 86, and values
// past either end stick to the bound.
int StepSlider::position(double value) const {
    const double units = std::round(value * unitsPerOne);
    return static_cast<int>(std::clamp(units, static_cast<double>(minimum), static_cast<double>(maximum)));
}

// The position is clamped first, so value(position(v)) gives v rounded to a step and kept within
// range.
double StepSlider::value(int position) const {
    return static_cast<double>(std::clamp(position, minimum, maximum)) / unitsPerOne;
}

std::shared_ptr<AppearancePresenter> AppearancePresenter::create(const SettingsServices& services,
                                                                 AppearanceSurface surface) {
    // start() has to run after a shared_ptr owns the presenter, because weak_from_this yields
    // nothing before that.
    std::shared_ptr<AppearancePresenter> presenter(new AppearancePresenter(services, surface));
    presenter->start();
    return presenter;
}

AppearancePresenter::AppearancePresenter(const SettingsServices& services, AppearanceSurface surface)
    : services_(services), surface_(surface) {}

void AppearancePresenter::start() {
    std::weak_ptr<AppearancePresenter> weak = weak_from_this();
    // Capturing only a weak pointer means the store's signal neither keeps the presenter alive nor
    // calls into one that is gone.
    configChanged_ = services_.settings->configChanged.connect([weak](const Config&) {
        if (auto self = weak.lock())
            self->changed.emit();
    });
}

std::vector<AppearancePresenter::ColorRole> AppearancePresenter::colorRoles(AppearanceSurface surface) {
    std::vector<ColorRole> roles{
        {"Background", &Theme::background},
        {"Background (gradient)", &Theme::backgroundSecondary},
        {"Border", &Theme::border},
        {"Selection", &Theme::accent},
        {"Selection (gradient end)", &Theme::accentEnd},
        {"Selection text", &Theme::accentText},
    };
    // The marker row appears only for the switcher, placed between the selection colours and the
    // text colours.
    if (surface == AppearanceSurface::switcher)
        roles.push_back({"Current-window marker", &Theme::marker});
    roles.push_back({"Primary text", &Theme::text});
    roles.push_back({"Secondary text", &Theme::textSecondary});
    return roles;
}

std::string AppearancePresenter::percentText(double value) {
    // For example, 0.4 gives "40%".
    return std::to_string(std::lround(value * 100)) + "%";
}

std::string AppearancePresenter::borderWidthLabel(double width) {
    // Zero reads "None". Otherwise %.2g keeps two significant digits, so 1 gives "1pt" and 1.5
    // gives "1.5pt".
    if (width == 0)
        return "None";
    char text[32];
    std::snprintf(text, sizeof text, "%.2gpt", width);
    return text;
}

Appearance& AppearancePresenter::in(Config& config) const {
    // This choice must match appearance()'s, since writes go through in() and reads through
    // appearance().
    return surface_ == AppearanceSurface::switcher ? config.options.appearance : config.palette.appearance;
}

const Appearance& AppearancePresenter::appearance() const {
    const Config& config = services_.settings->config();
    return surface_ == AppearanceSurface::switcher ? config.options.appearance : config.palette.appearance;
}

bool AppearancePresenter::isCustom() const {
    return appearance().themePreset == ThemePreset::custom;
}

bool AppearancePresenter::isFollowSystem() const {
    return appearance().themePreset == ThemePreset::followSystem;
}

bool AppearancePresenter::showsLowContrast() const {
    // Only a custom theme is checked for legibility, so presets never show the warning.
    return isCustom() && !editingTheme(appearance()).isLegible();
}

void AppearancePresenter::update(const std::function<void(Appearance&)>& change) {
    services_.settings->update([&](Config& config) { change(in(config)); });
}

void AppearancePresenter::selectPreset(ThemePreset preset) {
    // The code is taken before the update so that a first switch to custom starts from the theme
    // being edited. An existing custom code is kept.
    const std::string startingCode = editingTheme(appearance()).shareCode();
    update([&](Appearance& a) {
        a.themePreset = preset;
        if (preset == ThemePreset::custom && !a.customThemeCode)
            a.customThemeCode = startingCode;
    });
}

std::optional<Theme> AppearancePresenter::swatchTheme(ThemePreset preset) const {
    // The custom swatch shows the theme being edited; every other preset shows its built-in theme,
    // which may be absent.
    if (preset == ThemePreset::custom)
        return editingTheme(appearance());
    return builtIn(preset);
}

void AppearancePresenter::setColorScheme(HUDTheme theme) {
    update([&](Appearance& a) { a.theme = theme; });
}

void AppearancePresenter::setSelectionColor(HUDTint tint) {
    update([&](Appearance& a) { a.accent = tint; });
}

void AppearancePresenter::setScale(double scale) {
    update([&](Appearance& a) { a.scale = scale; });
}

void AppearancePresenter::setTruncateTitles(bool truncate) {
    update([&](Appearance& a) { a.truncateTitles = truncate; });
}

double AppearancePresenter::opacity() const {
    return 1 - appearance().transparency;
}

void AppearancePresenter::setOpacity(double opacity) {
    // Opacity moves in hundredths; the complement is rounded so that no binary noise
    // (1 - 0.85 = 0.15000000000000002) reaches the file.
    const double transparency = std::round((1 - opacity) * 1000) / 1000;
    // The stored transparency is clamped to between 0 and kMaxTransparency. For example, opacity
    // 0.85 stores 0.15.
    update([&](Appearance& a) { a.transparency = std::clamp(transparency, 0.0, kMaxTransparency); });
}

Color AppearancePresenter::roleColor(Color Theme::*field) const {
    return editingTheme(appearance()).*field;
}

void AppearancePresenter::setRoleColor(Color Theme::*field, const Color& color) {
    // Any colour edit makes the theme custom, starting from the one shown, so the other roles keep
    // their current colours.
    Theme theme = editingTheme(appearance());
    theme.*field = color;
    setCustomTheme(theme);
}

void AppearancePresenter::setCustomTheme(const Theme& theme) {
    const std::string code = theme.shareCode();
    update([&](Appearance& a) {
        a.customThemeCode = code;
        a.themePreset = ThemePreset::custom;
    });
}

void AppearancePresenter::fixContrast() {
    // The edited theme's legibilized form is stored as the custom theme.
    setCustomTheme(editingTheme(appearance()).legibilized());
}

void AppearancePresenter::autoDerive() {
    // The whole theme is rebuilt from the edited theme's seed, so colours set by hand are
    // replaced.
    setCustomTheme(Theme::fromSeed(editingTheme(appearance()).seed()));
}

bool AppearancePresenter::overrideValue(std::optional<bool> Appearance::*field,
                                        bool Theme::*themeDefault) const {
    const Appearance& a = appearance();
    // A stored override wins. Without one, the active theme's default is used, and with no active
    // theme the result is false.
    if (const auto& stored = a.*field)
        return *stored;
    if (auto theme = activeTheme(a))
        return (*theme).*themeDefault;
    return false;
}

void AppearancePresenter::setOverride(std::optional<bool> Appearance::*field, bool value) {
    update([&](Appearance& a) { a.*field = value; });
}

double AppearancePresenter::cardBorderWidth() const {
    const Appearance& a = appearance();
    // Same fallback chain as overrideValue: the stored width, then the active theme's, then 1.0.
    if (a.cardBorderWidth)
        return *a.cardBorderWidth;
    if (auto theme = activeTheme(a))
        return theme->borderWidth;
    return 1.0;
}

void AppearancePresenter::setCardBorderWidth(double width) {
    update([&](Appearance& a) { a.cardBorderWidth = width; });
}

std::string AppearancePresenter::currentThemeCode() const {
    auto theme = activeTheme(appearance());
    // Gives an empty string when no theme is active; copyCurrentCode then copies nothing but still
    // sets the copied flag.
    return theme ? theme->shareCode() : std::string();
}

void AppearancePresenter::copyCurrentCode() {
    const std::string code = currentThemeCode();
    if (!code.empty() && services_.clipboard)
        services_.clipboard->setText(code);
    justCopied_ = true;
    changed.emit();
    // Without a runtime the flag stays set.
    if (!services_.runtime)
        return;
    // Each copy clears the flag 1.4 s after itself; a later copy does not postpone an earlier
    // one's reset.
    std::weak_ptr<AppearancePresenter> weak = weak_from_this();
    // A presenter released during the delay makes the lock fail, so the reset is skipped.
    services_.runtime->main().asyncAfter(kCopiedFeedback, [weak] {
        if (auto self = weak.lock()) {
            self->justCopied_ = false;
            self->changed.emit();
        }
    });
}

void AppearancePresenter::applyClipboardCode() {
    std::string text;
    if (services_.clipboard)
        text = services_.clipboard->text().value_or(std::string());
    // A missing clipboard or empty clipboard text gives an empty string, which fromPasteCode
    // judges like any other input.
    auto theme = Theme::fromPasteCode(text);
    if (!theme) {
        // A failed paste only records the error; the stored theme is untouched.
        pasteError_ = kPasteError;
        changed.emit();
        return;
    }
    if (pasteError_) {
        // Told at once: a paste of the theme already stored saves nothing.
        pasteError_.reset();
        changed.emit();
    }
    // A valid code replaces the custom theme and selects the custom preset in one update.
    setCustomTheme(*theme);
}

} // namespace ovrik
