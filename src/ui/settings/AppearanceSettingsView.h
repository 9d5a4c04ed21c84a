/*
 * Declares the appearance pane's widget tree and the handles to it. The pane owns its presenter
 * through a shared pointer. Every other member is a raw pointer to a child widget that the build
 * methods fill in and the getters hand out without passing ownership. The build methods each
 * construct one card, and `refresh` rereads the store into all of those widgets.
 */
#pragma once

#include "core/settings/AppearancePresenter.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <map>
#include <memory>
#include <vector>

// Forward declarations keep the toolkit headers out of every file that includes this one; only
// pointers to these types appear here.
class QAbstractButton;
class QComboBox;
class QLabel;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace ovrik {

class ColorRow;
class GradientButton;
class GradientSwitch;
class OverlayPreview;
class SettingsCard;
class SymbolLabel;
class ThemeSwatchCard;

// The appearance pane of one overlay: a live preview pinned above a scrolling column of cards
// (the theme grid, the follow-system pickers, the custom colours, the selection and card
// overrides, size and opacity, and the theme's share code). Which cards show depends on the
// preset; every control writes through the settings store at once, and the pane redraws from
// the store whenever the configuration changes.
class AppearanceSettingsView : public SettingsPaneView {
public:
    // `surface` selects which appearance the presenter edits; the context carries the shared
    // services the cards write through.
    AppearanceSettingsView(const PaneContext& context, AppearanceSurface surface, QWidget* parent = nullptr);
    ~AppearanceSettingsView() override;

    // Overrides the base pane's inset so the cards and the pinned preview can follow the window's
    // horizontal margin.
    void setHorizontalInset(int inset) override;
    // Dereferences the shared pointer without a check, so it relies on `presenter_` being set
    // whenever the view exists.
    AppearancePresenter& presenter() const { return *presenter_; }

    OverlayPreview* preview() const { return preview_; }
    QWidget* previewStage() const { return stage_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const std::vector<ThemeSwatchCard*>& swatches() const { return swatches_; }
    // Looks up the swatch card for one preset among `swatches_`.
    ThemeSwatchCard* swatch(ThemePreset preset) const;
    SettingsCard* themeCard() const { return themeCard_; }
    SettingsCard* followSystemCard() const { return followCard_; }
    SettingsCard* colorsCard() const { return colorsCard_; }
    SettingsCard* selectionCard() const { return selectionCard_; }
    SettingsCard* cardCard() const { return cardCard_; }
    SettingsCard* sizeCard() const { return sizeCard_; }
    SettingsCard* shareCodeCard() const { return shareCard_; }
    // The cards shown right now, top to bottom, by header.
    QStringList visibleCards() const;

    QComboBox* schemePicker() const { return schemePicker_; }
    QComboBox* tintPicker() const { return tintPicker_; }
    QSlider* sizeSlider() const { return sizeSlider_; }
    QLabel* sizeText() const { return sizeText_; }
    QWidget* opacityRow() const { return opacityRow_; }
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* opacityText() const { return opacityText_; }
    QWidget* truncateRow() const { return truncateRow_; }
    GradientSwitch* truncateSwitch() const { return truncate_; }

    const std::vector<ColorRow*>& colorRows() const { return colorRows_; }
    QWidget* lowContrastRow() const { return lowContrastRow_; }
    GradientButton* fixContrastButton() const { return fixContrast_; }
    GradientSwitch* fillSwitch() const { return fill_; }
    GradientSwitch* glowSwitch() const { return glow_; }
    GradientSwitch* translucentSwitch() const { return translucent_; }
    QSlider* borderSlider() const { return borderSlider_; }
    QLabel* borderText() const { return borderText_; }
    QWidget* autoDeriveRow() const { return autoDeriveRow_; }
    GradientButton* autoDeriveButton() const { return autoDerive_; }

    QLabel* codeText() const { return codeText_; }
    QAbstractButton* copyButton() const { return copy_; }
    GradientButton* pasteButton() const { return paste_; }
    SymbolLabel* pasteError() const { return pasteError_; }

protected:
    // Resizing has to re-apply layout that depends on width, which is why the event is overridden.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Pushes the current horizontal inset into the stage and the column layouts.
    void applyMargins();
    QWidget* buildStage(const PaneContext& context);
    void addStageLabel();
    void buildThemeCard();
    void buildFollowSystemCard();
    void buildColorsCard();
    void buildSelectionCards();
    void buildSizeCard();
    void buildShareCard();
    // Adds a labelled slider to `card` and returns it. The value label is written out through
    // `text`, and the whole row through `row` when that pointer is given. Each slider change calls
    // `write` with the stepped value.
    QSlider* addSliderRow(SettingsCard* card, const QString& label, const StepSlider& steps, QLabel*& text,
                          QWidget** row, std::function<void(double)> write);
    // Reads the store and updates every control, card visibility and the preview to match it.
    void refresh();

    // Shared rather than unique, so others holding the presenter keep it alive as long as they
    // need it.
    std::shared_ptr<AppearancePresenter> presenter_;
    platform::Runtime* runtime_ = nullptr;
    bool refreshing_ = false;
    bool shown_ = false; // after the first refresh, changes animate

    QWidget* stage_ = nullptr;
    QVBoxLayout* stageLayout_ = nullptr;
    QWidget* stageLabel_ = nullptr;
    OverlayPreview* preview_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;

    SettingsCard* themeCard_ = nullptr;
    SettingsCard* followCard_ = nullptr;
    SettingsCard* colorsCard_ = nullptr;
    SettingsCard* selectionCard_ = nullptr;
    SettingsCard* cardCard_ = nullptr;
    SettingsCard* sizeCard_ = nullptr;
    SettingsCard* shareCard_ = nullptr;
    // All the cards in column order, the list that `visibleCards` reports from.
    std::vector<SettingsCard*> cards_;

    std::vector<ThemeSwatchCard*> swatches_;
    QComboBox* schemePicker_ = nullptr;
    QComboBox* tintPicker_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLabel* sizeText_ = nullptr;
    QWidget* opacityRow_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* opacityText_ = nullptr;
    QWidget* truncateRow_ = nullptr;
    GradientSwitch* truncate_ = nullptr;

    std::vector<ColorRow*> colorRows_;
    std::vector<AppearancePresenter::ColorRole> roles_;
    QWidget* lowContrastRow_ = nullptr;
    GradientButton* fixContrast_ = nullptr;
    GradientSwitch* fill_ = nullptr;
    GradientSwitch* glow_ = nullptr;
    GradientSwitch* translucent_ = nullptr;
    QSlider* borderSlider_ = nullptr;
    QLabel* borderText_ = nullptr;
    QWidget* autoDeriveRow_ = nullptr;
    GradientButton* autoDerive_ = nullptr;

    QLabel* codeText_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    GradientButton* paste_ = nullptr;
    SymbolLabel* pasteError_ = nullptr;

    // The subscription to configuration changes through which the pane redraws from the store.
    Connection changed_;
};

} // namespace ovrik
