#include "ui/design/TextStyles.h"

#include "core/theming/Color.h"
#include "core/theming/DesignSystem.h"
#include "ui/design/ThemeColor.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

struct StyleEntry {
    double points;
    QFont::Weight weight;
};

StyleEntry entry(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return {26, QFont::Normal};
    case TextStyle::title:
        return {22, QFont::Normal};
    case TextStyle::title2:
        return {17, QFont::Normal};
    case TextStyle::title3:
        return {15, QFont::Normal};
    case TextStyle::headline:
        return {13, QFont::Bold};
    case TextStyle::body:
        return {13, QFont::Normal};
    case TextStyle::callout:
        return {12, QFont::Normal};
    case TextStyle::subheadline:
        return {11, QFont::Normal};
    case TextStyle::caption:
        return {10, QFont::Normal};
    case TextStyle::caption2:
        return {10, QFont::Medium};
    }
    return {13, QFont::Normal};
}

// `top` with its opacity laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

QColor mix(const QColor& a, const QColor& b, float t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// `ink`, moved toward the primary text colour just far enough to reach `target` on each of
// `backgrounds` (a little beyond, for rounding); the primary colour itself where even that falls
// short.
QColor reaching(double target, const QColor& ink, std::initializer_list<QColor> backgrounds) {
    auto reads = [&](const QColor& c) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor& b) { return TextStyles::contrast(c, b) >= target; });
    };
    if (reads(ink))
        return ink;
    const QColor strong = TextStyles::primary();
    if (!reads(strong))
        return strong;
    float low = 0, high = 1;
    for (int i = 0; i < 12; ++i) {
        const float t = (low + high) / 2;
        (reads(mix(ink, strong, t)) ? high : low) = t;
    }
    return mix(ink, strong, high);
}

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

double TextStyles::contrast(const QColor& text, const QColor& background) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QColor opaque = background.toRgb();
    const double a = luminance(over(text.toRgb(), opaque)), b = luminance(opaque);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor TextStyles::legible(const QColor& ink) {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return readableOver(ink, {window, over(toQColor(DesignSystem::Colors::fill()), window)});
}

QColor TextStyles::onWindow(const QColor& fill) {
    return over(fill, QGuiApplication::palette().color(QPalette::Window));
}

QColor TextStyles::cardBackground() {
    return over(toQColor(DesignSystem::Colors::fill()), QGuiApplication::palette().color(QPalette::Window));
}

QColor TextStyles::link() {
    // The desktop's selection colour is made for a fill behind selected text, not for text: a dark
    // theme's deep blue on its grey window reads at under 2:1. Links and accented labels sit on the
    // window, on a card, or on the accent's own tint over either.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    const QColor card = over(toQColor(DesignSystem::Colors::fill()), window);
    const QColor tint = toQColor(DesignSystem::Colors::accentFill());
    return readableOver(toQColor(Color::system(SystemColor::accent)),
                        {window, card, over(tint, window), over(tint, card)});
}

QColor TextStyles::readableOnTint(const QColor& ink, const QColor& tint) {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return readableOver(ink, {over(tint, window), over(tint, cardBackground())});
}

QColor TextStyles::readableOver(const QColor& ink, std::initializer_list<QColor> backgrounds) {
    // Small text needs 4.5:1 on each background.
    return reaching(4.6, ink, backgrounds);
}

QColor TextStyles::visible(const QColor& ink) {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return visibleOver(ink, {window, over(toQColor(DesignSystem::Colors::fill()), window)});
}

QColor TextStyles::visibleOnTint(const QColor& ink, const QColor& tint) {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return visibleOver(ink, {over(tint, window), over(tint, cardBackground())});
}

QColor TextStyles::visibleOver(const QColor& ink, std::initializer_list<QColor> backgrounds) {
    // What a user must see and is not text needs 3:1 on each background.
    return reaching(3.1, ink, backgrounds);
}

QFont TextStyles::font(TextStyle style) {
    const auto e = entry(style);
    return scaled(e.points, e.weight);
}

QFont TextStyles::font(TextStyle style, QFont::Weight weight) {
    return scaled(entry(style).points, weight);
}

QFont TextStyles::system(double points, QFont::Weight weight) {
    // The kit's sizes are in device-independent pixels, whatever the screen's logical DPI; with no
    // screen to ask, the desktop's usual 96.
    QFont f = QApplication::font();
    f.setPointSizeF(points * 72.0 / logicalDpi());
    f.setWeight(weight);
    return f;
}

QFont TextStyles::scaled(double points, QFont::Weight weight) {
    // The desktop's own font is the body text: every size keeps its proportion to it, so a label
    // set in a style and a control in the desktop's font read as one scale, and a larger desktop
    // font enlarges all.
    const QFont app = QApplication::font();
    const double dpi = logicalDpi();
    const double body = app.pixelSize() > 0    ? app.pixelSize()
                        : app.pointSizeF() > 0 ? app.pointSizeF() * dpi / 72.0
                                               : entry(TextStyle::body).points;
    return system(points * body / entry(TextStyle::body).points, weight);
}

QColor TextStyles::primary() {
    return toQColor(primaryTint());
}
QColor TextStyles::secondary() {
    return legible(toQColor(secondaryTint()));
}
QColor TextStyles::tertiary() {
    return visible(toQColor(tertiaryTint()));
}
QColor TextStyles::rule() {
    return toQColor(tertiaryTint());
}

Color TextStyles::primaryTint() {
    return Color::system(SystemColor::primaryText);
}
Color TextStyles::secondaryTint() {
    return Color::system(SystemColor::secondaryText);
}
Color TextStyles::tertiaryTint() {
    // One step dimmer than the secondary level.
    return Color::system(SystemColor::primaryText, 0.3);
}

} // namespace ovrik
