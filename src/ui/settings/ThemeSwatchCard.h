#pragma once

#include "core/settings/AppearancePresenter.h"
#include "core/switcher/TimingCurve.h"
#include "core/theming/Theme.h"
#include "platform/Runtime.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace ovrik {

// One preset of the appearance pane's theme grid: a miniature of the overlay being edited,
// painted in the preset's colours, over the preset's name. The selected card has an accent ring
// and a check badge; a hovered card lifts a little. Ring, badge, lift and title weight ease in
// over 0.14 s on the runtime's clock (at once without one). It changes nothing itself: the
// pane acts on its click. One accessible button, named by the title.
class ThemeSwatchCard : public QAbstractButton {
public:
    static constexpr double kSwatchHeight = 74;
    static constexpr double kSpacing = 7;
    static constexpr double kHoverScale = 1.025;
    static constexpr platform::Duration kAnimation = platform::millis(140);

    // The miniature's colours: the theme's, or the desktop's without one.
    struct Ink {
        QColor text, textSecondary, accent, accentText, marker;
    };

    ThemeSwatchCard(const QString& title, std::optional<Theme> theme, bool selected,
                    AppearanceSurface surface, double radius, platform::Runtime* runtime,
                    QWidget* parent = nullptr);
    ~ThemeSwatchCard() override;

    void setTheme(std::optional<Theme> theme);
    void setSelected(bool selected, bool animated = true);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    const std::optional<Theme>& theme() const { return theme_; }
    Ink ink() const;

    // As drawn right now: the swatch's scale, the shadow's blur, the badge's size (0...1).
    double swatchScale() const;
    double shadowBlur() const;
    double badgeProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    // A click asks the pane; the selection follows the configuration, not the click.
    void nextCheckState() override {}

private:
    void setHovering(bool hovering);
    void animate(Tween& tween, double to, bool animated = true);
    double progress(const Tween& tween) const;
    void paintBackground(QPainter& p, const QRectF& r) const;
    void paintMiniSwitcher(QPainter& p, const QRectF& r, const Ink& ink) const;
    void paintMiniPalette(QPainter& p, const QRectF& r, const Ink& ink) const;
    void paintBadge(QPainter& p, const QRectF& swatch) const;

    std::optional<Theme> theme_;
    bool selected_;
    bool hovering_ = false;
    AppearanceSurface surface_;
    double radius_;
    platform::Runtime* runtime_;
    Tween hover_;
    Tween selection_;
    platform::TimerPtr frames_;
};

} // namespace ovrik
