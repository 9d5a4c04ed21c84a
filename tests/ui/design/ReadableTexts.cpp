#include "ReadableTexts.h"

#include "ui/design/GradientSlider.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/LinkRow.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/settings/DesktopMapView.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/ThemeSwatchCard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>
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

QImage renderedAtDouble(QWidget& root) {
    QImage image(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(root.palette().color(QPalette::Window));
    root.render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

namespace {

// Whether `w` is shown in `root` where it stands: visible, and not scrolled out of sight or under
// another view at its middle (a view that lets the pointer through to the control it is drawn in
// is in sight).
bool inSight(QWidget& root, QWidget* w) {
    if (!w->isVisibleTo(&root) || w->width() <= 0 || w->height() <= 0)
        return false;
    const QWidget* top = root.childAt(w->mapTo(&root, w->rect().center()));
    return top && (top == w || w->isAncestorOf(top) || top->isAncestorOf(w));
}

// Whether all of `r`, a rectangle of `w`, is on the screen: a part cut by the edge of a scroll
// view is measured when it is scrolled into sight.
bool whole(QWidget* w, const QRectF& r) {
    return QRegion(r.toAlignedRect() & w->rect()).subtracted(w->visibleRegion()).isEmpty();
}

// `r`, a rectangle of `w`, in the pixels of `root` drawn at twice the size.
QRect doubled(QWidget& root, QWidget* w, const QRectF& r) {
    const QPointF origin = QPointF(w->mapTo(&root, QPoint(0, 0)));
    return QRectF((origin + r.topLeft()) * 2, r.size() * 2).toAlignedRect();
}

// The commonest colour in a band `band` pixels wide around `box`.
QColor commonestAround(const QImage& image, const QRect& box, int band) {
    std::map<QRgb, int> counts;
    const QRect outer = box.adjusted(-band, -band, band, band) & image.rect();
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!box.contains(x, y))
                ++counts[image.pixel(x, y) | 0xff000000u];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// A symbol's ink inside `box`, against the commonest colour around it: the ink being the colour
// inside that stands out most from that background, among those that fill two pixels or more (the
// symbol's own colour, where its strokes cover whole pixels; not a stray blend). A symbol drawn in
// the background's own colour stands out 1:1.
std::pair<QColor, QColor> symbolColours(const QImage& image, const QRect& box) {
    const QColor behind = commonestAround(image, box, 2);
    std::map<QRgb, int> counts;
    const QRect inside = box & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QColor ink = behind;
    for (const auto& [rgb, n] : counts)
        if (n >= 2 && contrast(QColor::fromRgb(rgb), behind) > contrast(ink, behind))
            ink = QColor::fromRgb(rgb);
    return {ink, behind};
}

// The colours just inside and just outside `outline` (in `w`'s points), at points along its
// length: outside, the commonest colour a point and a half out; inside, within the first point
// (where a line along the edge is drawn), the commonest colour apart from the outside one.
std::pair<QColor, QColor> outlineColours(const QImage& image, QWidget& root, QWidget* w,
                                         const QPainterPath& outline) {
    const QPointF origin = QPointF(w->mapTo(&root, QPoint(0, 0)));
    std::map<QRgb, int> inside, outside;
    constexpr int kSamples = 400;
    for (int i = 0; i < kSamples; ++i) {
        const double t = (i + 0.5) / kSamples;
        const QPointF at = outline.pointAtPercent(t);
        const double angle = outline.angleAtPercent(t) * M_PI / 180;
        const QPointF normal(std::sin(angle), std::cos(angle));
        // Which way is inside, the outline says.
        const double in = outline.contains(at + normal) ? 1 : -1;
        auto sample = [&](double depth, std::map<QRgb, int>& counts) {
            const QPointF p = origin + at + normal * depth;
            const QPoint pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
            if (image.rect().contains(pixel))
                ++counts[image.pixel(pixel) | 0xff000000u];
        };
        for (double depth : {0.35, 0.6, 0.85})
            sample(depth * in, inside);
        sample(-1.5 * in, outside);
    }
    const auto commonest = std::max_element(outside.begin(), outside.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    const QColor behind = commonest == outside.end() ? QColor() : QColor::fromRgb(commonest->first);
    QColor edge = behind;
    int most = 0;
    for (const auto& [rgb, n] : inside)
        if (n > most && contrast(QColor::fromRgb(rgb), behind) >= 1.05) {
            edge = QColor::fromRgb(rgb);
            most = n;
        }
    return {edge, behind};
}

QString describe(QWidget* w) {
    QString name = w->accessibleName();
    if (name.isEmpty())
        name = w->objectName();
    if (name.isEmpty())
        if (auto* symbol = dynamic_cast<PaneSymbol*>(w))
            name = symbol->symbol();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

QString line(const QString& what, const QColor& ink, const QColor& behind) {
    return QStringLiteral("%1 %2 on %3: %4:1")
        .arg(what, ink.name(), behind.name())
        .arg(contrast(ink, behind), 0, 'f', 2);
}

} // namespace

double symbolContrast(const QImage& screen, const QRect& box) {
    const auto [ink, behind] = symbolColours(screen, box);
    return contrast(ink, behind);
}

QStringList unseenParts(QWidget& root) {
    // Measured as the screen shows them: a symbol is a picture drawn for the screen's own density,
    // and an outline that falls between pixels is only as strong as its blend with what is behind.
    const QImage screen = root.grab().toImage();
    QStringList out;
    auto symbol = [&](QWidget* w, const QRectF& box, const QString& what) {
        if (!whole(w, box))
            return;
        const QRect pixels(w->mapTo(&root, box.topLeft().toPoint()), box.size().toSize());
        const auto [ink, behind] = symbolColours(screen, pixels);
        if (contrast(ink, behind) < 3)
            out << line(what, ink, behind);
    };
    auto outline = [&](QWidget* w, const QPainterPath& path, const QString& what) {
        if (!whole(w, path.boundingRect()))
            return;
        const auto [in, outside] = outlineColours(screen, root, w, path);
        if (contrast(in, outside) < 3)
            out << line(what, in, outside);
    };
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!inSight(root, w) || !w->isEnabled())
            continue;
        const QRectF box(w->rect());
        if (dynamic_cast<PaneSymbol*>(w) || w->objectName() == "symbol" || w->objectName() == "placeholder" ||
            w->objectName() == "bar") {
            symbol(w, box, describe(w));
        } else if (auto* button = dynamic_cast<SymbolButton*>(w)) {
            symbol(w, box.adjusted(3, 3, -3, -3), describe(button));
        } else if (auto* tile = dynamic_cast<MiniTile*>(w); tile && !tile->symbol().isEmpty()) {
            const double side = QFontMetricsF(TextStyles::font(TextStyle::body)).height();
            symbol(w, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                   QStringLiteral("desktop tile %1's symbol").arg(tile->info().position));
        } else if (auto* link = dynamic_cast<LinkRow*>(w)) {
            // Its symbol at the start, its small trailing symbol at the end.
            symbol(w, QRectF(0, box.center().y() - 8, 16, 16), describe(link) + " symbol");
            symbol(w, QRectF(box.right() - 10, box.center().y() - 5, 10, 10),
                   describe(link) + " trailing symbol");
        } else if (auto* caps = dynamic_cast<KeyCapView*>(w)) {
            const auto rects = caps->capRects();
            for (std::size_t i = 0; i < rects.size(); ++i) {
                QPainterPath cap;
                cap.addRoundedRect(rects[i], 5, 5);
                outline(w, cap,
                        QStringLiteral("key cap \"%1\" of %2")
                            .arg(QString::fromStdString(caps->caps()[i].glyph), caps->accessibleName()));
            }
        } else if (auto* toggle = dynamic_cast<GradientSwitch*>(w)) {
            outline(w, toggle->track(),
                    describe(toggle) + (toggle->isChecked() ? " track (on)" : " track (off)"));
        } else if (auto* slider = dynamic_cast<GradientSlider*>(w)) {
            outline(w, slider->knob(), describe(slider) + " knob");
        }
    }
    return out;
}

QStringList unreadablePaintedTexts(QWidget& root) {
    const QImage image = renderedAtDouble(root);
    QStringList out;
    auto check = [&](QWidget* w, const QRectF& area, const QString& text) {
        if (!whole(w, area))
            return;
        const double ratio = paintedTextContrast(image, doubled(root, w, area));
        if (ratio < 4.5)
            out << QStringLiteral("\"%1\" in %2: %3:1")
                       .arg(text.left(40), QString::fromLatin1(w->metaObject()->className()))
                       .arg(ratio, 0, 'f', 2);
    };
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!inSight(root, w) || !w->isEnabled())
            continue;
        // Inside the frame a style draws around a control.
        const QRectF inner = QRectF(w->rect()).adjusted(3, 3, -3, -3);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            auto* tool = qobject_cast<QToolButton*>(w);
            // A switch's label is for assistive technologies only.
            if (button->text().isEmpty() || dynamic_cast<GradientSwitch*>(w) ||
                (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            if (dynamic_cast<LinkRow*>(w)) {
                check(w, QRectF(24, 0, w->width() - 24 - 26, w->height()), button->text());
            } else if (dynamic_cast<ThemeSwatchCard*>(w)) {
                // Its name, under the miniature.
                const double top = 5 + ThemeSwatchCard::kSwatchHeight + ThemeSwatchCard::kSpacing;
                check(w, QRectF(0, top, w->width(), w->height() - top), button->text());
            } else
                check(w, inner, button->text());
        } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
            const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
            if (!text.isEmpty())
                check(w, inner, text);
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            if (!box->currentText().isEmpty())
                check(w, inner, box->currentText());
        } else if (auto* caps = dynamic_cast<KeyCapView*>(w)) {
            const auto rects = caps->capRects();
            for (std::size_t i = 0; i < rects.size(); ++i)
                check(w, rects[i].adjusted(1.5, 1.5, -1.5, -1.5),
                      QString::fromStdString(caps->caps()[i].glyph));
        } else if (auto* tile = dynamic_cast<MiniTile*>(w)) {
            // Its number, in the top left corner.
            check(w, QRectF(3, 3, 18, QFontMetricsF(TextStyles::font(TextStyle::caption2)).height() + 2),
                  QString::number(tile->info().position));
        }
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
