#pragma once

#include "core/config/Config.h"
#include "core/settings/SettingsServices.h"
#include "core/support/Signal.h"
#include "core/theming/Theme.h"
#include "platform/Runtime.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// Which overlay an appearance pane edits.
enum class AppearanceSurface { switcher, searchSwitch };

// A slider on a grid of steps: positions are whole units, `unitsPerOne` of them make 1.0, so
// every value it writes is an exact decimal of the grid.
struct StepSlider {
    int minimum;
    int maximum;
    int unitsPerOne;
    // The knob's position for a stored value: the nearest step, the nearest end outside the range.
    int position(double value) const;
    double value(int position) const;
};

// The appearance pane's logic for one surface: what it shows, read afresh from the settings
// store on every call, and every edit, written through the store at once. Also the two states
// that live only while the pane does: the "Copied" flag and the last paste's error. Create with
// create(); the delayed reset holds it weakly. Main thread.
class AppearancePresenter : public std::enable_shared_from_this<AppearancePresenter> {
public:
    static constexpr platform::Duration kCopiedFeedback = platform::millis(1400);
    static constexpr const char* kPasteError = "Clipboard isn't a valid theme code.";
    static constexpr const char* kColorsFooter =
        "Edit any of the eight roles. \u201CAuto-derive\u201D rebuilds text, secondary, border and gradient "
        "from your background and selection.";
    static constexpr const char* kSelectionFooter =
        "Fill paints the selected row with the accent gradient. Off draws a gradient ring around a "
        "brightened row, the outlined look. Glow adds a soft accent halo. These apply to any theme "
        "without creating a custom one.";
    static constexpr const char* kShareCodeFooter =
        "Copy this theme's code to share it, or paste one you've received.";

    static constexpr StepSlider kSizeSlider{8, 15, 10};    // 0.8 ... 1.5 by 0.1
    static constexpr StepSlider kOpacitySlider{8, 20, 20}; // 0.4 ... 1.0 by 0.05
    static constexpr StepSlider kBorderSlider{0, 6, 2};    // 0 ... 3 by 0.5
    static constexpr double kMaxTransparency = 0.6;

    struct ColorRole {
        const char* label;
        Color Theme::*field;
    };

    static std::shared_ptr<AppearancePresenter> create(const SettingsServices& services,
                                                       AppearanceSurface surface);
    AppearancePresenter(const AppearancePresenter&) = delete;
    AppearancePresenter& operator=(const AppearancePresenter&) = delete;

    // The colour rows of the custom theme, in display order; the current-window marker only
    // where there is one (the switcher).
    static std::vector<ColorRole> colorRoles(AppearanceSurface surface);
    // A slider's value as a whole percentage, halves away from zero: 1.2 is "120%".
    static std::string percentText(double value);
    // "None" for no border, else the width in points ("0.5pt", "1pt", "2.5pt").
    static std::string borderWidthLabel(double width);

    AppearanceSurface surface() const { return surface_; }
    const Appearance& appearance() const;
    bool isCustom() const;
    bool isFollowSystem() const;

    // Which cards and rows the pane shows.
    bool showsFollowSystemCard() const { return isFollowSystem(); }
    bool showsColorsCard() const { return isCustom(); }
    bool showsThemeCards() const { return !isFollowSystem(); } // Selection, Card and Share Code
    bool showsOpacity() const { return !isFollowSystem(); }
    bool showsTruncateTitles() const { return surface_ == AppearanceSurface::switcher; }
    bool showsAutoDerive() const { return isCustom(); }
    bool showsLowContrast() const;

    // The swatch grid. Selecting the custom theme for the first time starts it as a copy of the
    // theme shown until then; every other choice writes only the preset.
    void selectPreset(ThemePreset preset);
    // The theme a preset's swatch is painted with; none for following the desktop.
    std::optional<Theme> swatchTheme(ThemePreset preset) const;

    void setColorScheme(HUDTheme theme);
    void setSelectionColor(HUDTint tint);
    void setScale(double scale);
    void setTruncateTitles(bool truncate);
    // What the user sees as opacity is the complement of the stored transparency.
    double opacity() const;
    void setOpacity(double opacity);

    // The custom theme.
    Color roleColor(Color Theme::*field) const;
    void setRoleColor(Color Theme::*field, const Color& color);
    // Stores `theme` as the surface's custom theme, in its shortest code, and selects it.
    void setCustomTheme(const Theme& theme);
    void fixContrast();
    void autoDerive();

    // Overrides of any theme: the stored value when there is one, else the theme's own.
    bool overrideValue(std::optional<bool> Appearance::*field, bool Theme::*themeDefault) const;
    void setOverride(std::optional<bool> Appearance::*field, bool value);
    double cardBorderWidth() const;
    void setCardBorderWidth(double width);

    // Share codes.
    std::string currentThemeCode() const;
    bool justCopied() const { return justCopied_; }
    const std::optional<std::string>& pasteError() const { return pasteError_; }
    void copyCurrentCode();
    void applyClipboardCode();

    // After the configuration or one of the pane's own states changed.
    Signal<> changed;

private:
    AppearancePresenter(const SettingsServices& services, AppearanceSurface surface);
    void start();
    void update(const std::function<void(Appearance&)>& change);
    Appearance& in(Config& config) const;

    SettingsServices services_;
    AppearanceSurface surface_;
    bool justCopied_ = false;
    std::optional<std::string> pasteError_;
    Connection configChanged_;
};

} // namespace ovrik
