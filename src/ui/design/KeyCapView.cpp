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

// The line just inside a cap's edge: the cap's ink, faint, made as strong as it must be to stand out
// at 3:1 from the window and a card. The fill alone is a faint tint, which on a dark desktop scheme
// is nearly the card's own colour; the line shows each cap's shape on any of them.
QColor edgeColor(KeyCaps::Tint tint) {
    QColor ink = textColor(tint);
    ink.setAlphaF(ink.alphaF() * 0.35f);
    return TextStyles::visible(ink);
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
    // Whole points, so that each cap's edge is one sharp line on the screen.
    const double height = std::ceil(fm.height() + 2 * m.verticalPadding);
    std::vector<QRectF> out;
    double x = 0;
    // Centred down the view, on a whole point.
    const double top = std::floor((this->height() - height) / 2);
    for (const auto& cap : caps_) {
        const double text = fm.horizontalAdvance(QString::fromStdString(cap.glyph));
        const double width = std::ceil(std::max(m.minWidth, text) + 2 * m.horizontalPadding);
        out.emplace_back(x, top, width, height);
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
    for (std::size_t i = 0; i < caps_.size(); ++i) {
        const QRectF& r = rects[i];
        const QColor fill = fillColor(caps_[i].tint);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(DesignPaint::roundedRect(r, radius));
        p.setPen(QPen(edgeColor(caps_[i].tint), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(DesignPaint::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        // The glyph sits on the cap's fill, a shade off the window or card the text level is made for.
        p.setPen(TextStyles::readableOnTint(textColor(caps_[i].tint), fill));
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(caps_[i].glyph));
    }
}

} // namespace ovrik
