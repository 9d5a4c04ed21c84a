#include "ui/design/KeyCapView.h"

#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ovrik {

namespace {

QColor textColor(KeyCaps::Tint tint) {
    switch (tint) {
    case KeyCaps::Tint::neutral:
        return TextStyles::primary();
    case KeyCaps::Tint::disabled:
        return TextStyles::secondary();
    case KeyCaps::Tint::warning:
        return toQColor(DesignSystem::Colors::warning());
    case KeyCaps::Tint::accent:
        return TextStyles::link();
    }
    return TextStyles::primary();
}

QColor fillColor(KeyCaps::Tint tint) {
    switch (tint) {
    case KeyCaps::Tint::accent:
        return toQColor(DesignSystem::Colors::accentFill());
    case KeyCaps::Tint::warning:
        return toQColor(DesignSystem::Colors::warningFill());
    case KeyCaps::Tint::neutral:
    case KeyCaps::Tint::disabled:
        return toQColor(DesignSystem::Colors::fill());
    }
    return toQColor(DesignSystem::Colors::fill());
}

} // namespace

KeyCapView::KeyCapView(const std::vector<std::string>& tokens, double scale, bool isEnabled, bool accent,
                       QWidget* parent)
    : KeyCapView(KeyCaps::segments(tokens), scale, isEnabled, accent, parent) {}

KeyCapView::KeyCapView(std::optional<std::vector<std::string>> segments, double scale, bool isEnabled,
                       bool accent, QWidget* parent)
    : QWidget(parent), caps_(KeyCaps::caps(segments, isEnabled, accent)), scale_(scale) {
    setAccessibleName(QString::fromStdString(KeyCaps::accessibilityLabel(segments)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KeyCapView::capFont() const {
    return TextStyles::scaled(KeyCaps::metrics(scale_).fontSize, QFont::Medium);
}

std::vector<QRectF> KeyCapView::capRects() const {
    const auto m = KeyCaps::metrics(scale_);
    const QFontMetricsF fm(capFont());
    const double height = fm.height() + 2 * m.verticalPadding;
    std::vector<QRectF> out;
    double x = 0;
    for (const auto& cap : caps_) {
        const double text = fm.horizontalAdvance(QString::fromStdString(cap.glyph));
        const double width = std::max(m.minWidth, text) + 2 * m.horizontalPadding;
        out.emplace_back(x, 0, width, height);
        x += width + m.spacing;
    }
    return out;
}

QSize KeyCapView::sizeHint() const {
    const auto rects = capRects();
    if (rects.empty())
        return {};
    return QSize(static_cast<int>(std::ceil(rects.back().right())),
                 static_cast<int>(std::ceil(rects.back().height())));
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(capFont());
    const auto radius = KeyCaps::metrics(scale_).cornerRadius;
    const auto rects = capRects();
    const double top = (height() - (rects.empty() ? 0 : rects.front().height())) / 2;
    for (std::size_t i = 0; i < caps_.size(); ++i) {
        const QRectF r = rects[i].translated(0, top);
        p.setPen(Qt::NoPen);
        p.setBrush(fillColor(caps_[i].tint));
        p.drawPath(DesignPaint::roundedRect(r, radius));
        p.setPen(textColor(caps_[i].tint));
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(caps_[i].glyph));
    }
}

} // namespace ovrik
