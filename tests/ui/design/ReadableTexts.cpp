#include "ReadableTexts.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace ovrik::test {

namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return static_cast<float>(t * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

} // namespace

double contrast(const QColor& ink, const QColor& background) {
    const double a = luminance(over(ink.toRgb(), background.toRgb())), b = luminance(background.toRgb());
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor commonest(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

QStringList unreadableTexts(QWidget& root) {
    const QImage image = root.grab().toImage();
    const double dpr = image.devicePixelRatio();
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || !label->isEnabled() || label->text().isEmpty() ||
            label->width() <= 0 || label->height() <= 0)
            continue;
        const QPoint middle = label->mapTo(&root, label->rect().center());
        const QWidget* top = root.childAt(middle);
        if (!top || (top != label && !label->isAncestorOf(top)))
            continue; // scrolled out of sight, or under another view (a pane's floating preview)
        const QRect area(label->mapTo(&root, QPoint(0, 0)) * dpr, label->size() * dpr);
        const QColor ink = label->palette().color(QPalette::Active, label->foregroundRole());
        const QColor background = commonest(image, area);
        const double ratio = contrast(ink, background);
        if (ratio < 4.5)
            out << QStringLiteral("\"%1\" %2 on %3: %4:1")
                       .arg(label->text().left(40), ink.name(QColor::HexArgb), background.name())
                       .arg(ratio, 0, 'f', 2);
    }
    return out;
}

double paintedTextContrast(const QImage& image, const QRect& area) {
    // The strokes' middles are the commonest colour that is not the background: the edges around
    // them are blends of every shade, and blending can overshoot the ink itself.
    const QColor background = commonest(image, area);
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb rgb = image.pixel(x, y) | 0xff000000u;
            if (contrast(QColor::fromRgb(rgb), background) >= 1.5)
                ++counts[rgb];
        }
    const auto ink = std::max_element(counts.begin(), counts.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    return ink == counts.end() ? 1 : contrast(QColor::fromRgb(ink->first), background);
}

} // namespace ovrik::test
