#include "ui/design/TextStyles.h"

#include "core/theming/Color.h"
#include "ui/design/ThemeColor.h"

#include <QApplication>
#include <QScreen>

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

} // namespace

QFont TextStyles::font(TextStyle style) {
    const auto e = entry(style);
    return system(e.points, e.weight);
}

QFont TextStyles::font(TextStyle style, QFont::Weight weight) {
    return system(entry(style).points, weight);
}

QFont TextStyles::system(double points, QFont::Weight weight) {
    // The kit's sizes are in device-independent pixels, whatever the screen's logical DPI; with no
    // screen to ask, the desktop's usual 96.
    QFont f = QApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(points * 72.0 / dpi);
    f.setWeight(weight);
    return f;
}

QColor TextStyles::primary() {
    return toQColor(primaryTint());
}
QColor TextStyles::secondary() {
    return toQColor(secondaryTint());
}
QColor TextStyles::tertiary() {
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
