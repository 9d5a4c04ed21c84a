#pragma once

#include "core/design/DesignMetrics.h"

#include <QPushButton>

class QVariantAnimation;

namespace ovrik {

// A push button in one of the kit's gradient styles: primary (filled with the control gradient,
// white text) or secondary (lightly tinted and outlined). Pressing fades over 0.12 s.
class GradientButton : public QPushButton {
public:
    enum class Style { primary, secondary };

    explicit GradientButton(const QString& text, Style style = Style::primary, QWidget* parent = nullptr);

    Style style() const { return style_; }
    // A symbol of the catalog before the title, in the title's colour; empty for none.
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    void setControlSize(DesignMetrics::ControlSize size);
    DesignMetrics::ControlSize controlSize() const { return size_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont labelFont() const;

    double symbolSide() const;
    // The room between the symbol and the title.
    double symbolGap() const;

    Style style_;
    QString symbol_;
    DesignMetrics::ControlSize size_ = DesignMetrics::ControlSize::regular;
    QVariantAnimation* press_; // 0 released ... 1 pressed
};

} // namespace ovrik
