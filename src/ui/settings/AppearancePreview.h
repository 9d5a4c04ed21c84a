#pragma once

#include "core/config/Appearance.h"
#include "core/theming/ColorScheme.h"
#include "platform/Runtime.h"
#include "platform/SystemAppearance.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace ovrik {

class PaletteView;
class PaletteViewModel;
class SwitcherView;
class SwitcherViewModel;

// The stage under a preview: a checkerboard of 22-point grey squares, the darker one at the
// top-left, under a blue, purple and teal wash.
struct PreviewBackdrop {
    static constexpr double kSquare = 22;
    static QColor squareColor(int row, int column);
    static void paint(QPainter& painter, const QRectF& rect);
};

// The desktop's look with the light or dark scheme of the theme being edited laid over it, so
// that the preview, and nothing else of the settings window, takes the theme's scheme.
class SchemedAppearance : public platform::SystemAppearance {
public:
    explicit SchemedAppearance(std::shared_ptr<platform::SystemAppearance> desktop)
        : desktop_(std::move(desktop)) {}
    void setScheme(std::optional<ColorScheme> scheme) { scheme_ = scheme; }
    const std::optional<ColorScheme>& scheme() const { return scheme_; }

    bool isDark() const override;
    platform::Rgba accentColor() const override { return desktop_->accentColor(); }
    platform::Rgba primaryTextColor() const override;
    platform::Rgba secondaryTextColor() const override;
    bool reduceMotion() const override { return desktop_->reduceMotion(); }
    bool reduceTransparency() const override { return desktop_->reduceTransparency(); }
    bool increaseContrast() const override { return desktop_->increaseContrast(); }
    bool differentiateWithoutColor() const override { return desktop_->differentiateWithoutColor(); }
    platform::SystemVersion systemVersion() const override { return desktop_->systemVersion(); }
    std::unique_ptr<Observation> observe(std::function<void()> onChange) override {
        return desktop_->observe(std::move(onChange));
    }

private:
    std::shared_ptr<platform::SystemAppearance> desktop_;
    std::optional<ColorScheme> scheme_;
};

// A live preview of one overlay: the real overlay view over a sample model, laid out at the
// preview's scale (what fits its size at scale 1 into the stage) with its fonts at the sizes they
// are seen at, drawn on the checkerboard of a stage of fixed height. It takes no clicks, no keys
// and is not announced: only its picture is drawn, the view itself is never shown.
class OverlayPreview : public QWidget {
public:
    ~OverlayPreview() override;
    // Shows `appearance` at the preview's scale; the stage never grows with the size setting.
    void setAppearance(const Appearance& appearance);
    double stageHeight() const { return stageHeight_; }
    // A lower stage, where the window is too low for the one it was made with and the cards below.
    void setStageHeight(double height);
    double stagePadding() const { return stagePadding_; }
    virtual double fitScale() const = 0;
    // The scheme the preview is drawn in; none follows the settings window.
    const std::optional<ColorScheme>& scheme() const { return system_->scheme(); }
    virtual QWidget* overlay() const = 0;
    // Where the overlay is drawn, in this widget.
    QRectF overlayRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    OverlayPreview(double stageHeight, double stagePadding,
                   std::shared_ptr<platform::SystemAppearance> desktop, QWidget* parent);
    void paintEvent(QPaintEvent*) override;
    virtual void applyAppearance(const Appearance& previewAppearance) = 0;
    // What the overlay's window draws behind the view (the switcher's material).
    virtual void paintUnderlay(QPainter&, const QRectF&) const {}

    std::shared_ptr<SchemedAppearance> system_;
    std::unique_ptr<platform::SystemAppearance::Observation> observation_;

private:
    double stageHeight_;
    double stagePadding_;
    std::optional<Appearance> appearance_;
};

class SwitcherPreview : public OverlayPreview {
public:
    SwitcherPreview(const Appearance& appearance, double stageHeight, double stagePadding,
                    platform::Runtime& runtime, std::shared_ptr<platform::SystemAppearance> desktop,
                    QWidget* parent = nullptr);
    ~SwitcherPreview() override;
    // The sample: three windows of one application, the second selected, the first current.
    static std::shared_ptr<SwitcherViewModel> makeModel();
    // The overlay's height at scale 1 fills the stage inside its padding, and its width (with
    // the panel's margin) stays within 440 points.
    static double fitScale(double stageHeight, double stagePadding);
    double fitScale() const override { return fitScale(stageHeight(), stagePadding()); }
    QWidget* overlay() const override;
    SwitcherView* view() const { return view_.get(); }
    const std::shared_ptr<SwitcherViewModel>& model() const { return model_; }

protected:
    void applyAppearance(const Appearance& previewAppearance) override;
    void paintUnderlay(QPainter& painter, const QRectF& rect) const override;

private:
    std::shared_ptr<SwitcherViewModel> model_;
    std::unique_ptr<SwitcherView> view_;
};

class PalettePreview : public OverlayPreview {
public:
    PalettePreview(const Appearance& appearance, double stageHeight, double stagePadding,
                   platform::Runtime& runtime, std::shared_ptr<platform::SystemAppearance> desktop,
                   QWidget* parent = nullptr);
    ~PalettePreview() override;
    // The sample: eight windows of eight applications, the first selected, an empty query.
    static std::shared_ptr<PaletteViewModel> makeModel();
    static double fitScale(double stageHeight, double stagePadding);
    double fitScale() const override { return fitScale(stageHeight(), stagePadding()); }
    QWidget* overlay() const override;
    PaletteView* view() const { return view_.get(); }
    const std::shared_ptr<PaletteViewModel>& model() const { return model_; }

protected:
    void applyAppearance(const Appearance& previewAppearance) override;

private:
    std::shared_ptr<PaletteViewModel> model_;
    std::unique_ptr<PaletteView> view_;
};

} // namespace ovrik
