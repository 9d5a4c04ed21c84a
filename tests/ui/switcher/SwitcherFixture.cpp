/*
 * Fills the shared model with rows and builds appearances from the defaults for the switcher's
 * view tests. It also holds two image helpers: one counts the pixels inside a widget's mask that
 * its own painting leaves partly clear, and one saves the widget drawn over a gradient backdrop
 * for people to look at.
 */
#include "ui/switcher/SwitcherFixture.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

namespace ovrik::test {

void SwitcherFixture::fill(const std::string& appName, const std::vector<std::string>& titles,
                           int64_t selection) {
    model->setAppName(appName);
    std::vector<SwitcherItem> items;
    // Ids start at 101 and follow the title order: three titles give 101, 102 and 103.
    for (size_t i = 0; i < titles.size(); ++i)
        items.push_back({static_cast<uint32_t>(101 + i), titles[i]});
    model->setItems(std::move(items));
    // The selection is set after the items, so it counts among the new rows.
    model->setSelection(selection);
}

Appearance SwitcherFixture::appearance(ThemePreset preset, double scale) {
    Appearance a = Appearance::defaultValue();
    a.themePreset = preset;
    a.scale = scale;
    return a;
}

int partlyPaintedPixelsInMask(QWidget& widget) {
    QImage painted(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Rendering onto a clear image means any pixel the widget leaves unpainted keeps an alpha of 0
    // and is counted.
    painted.fill(Qt::transparent);
    widget.render(&painted);
    int partial = 0;
    for (const QRect& span : widget.mask())
        for (int y = span.top(); y <= span.bottom(); ++y)
            for (int x = span.left(); x <= span.right(); ++x)
                partial += qAlpha(painted.pixel(x, y)) < 255;
    return partial;
}

QImage writeRender(QWidget& widget, const QString& name) {
    const QImage own = widget.grab().toImage();
    const int margin = 40;
    // The grab is in device pixels, so dividing by the ratio gives the logical size before the
    // margins are added: a grab of 800 by 600 at a ratio of 2 makes a canvas of 480 by 380.
    QImage canvas(own.size() / own.devicePixelRatio() + QSize(2 * margin, 2 * margin),
                  QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    QLinearGradient backdrop(0, 0, canvas.width(), canvas.height());
    backdrop.setColorAt(0, QColor(92, 120, 160));
    backdrop.setColorAt(1, QColor(170, 120, 110));
    p.fillRect(canvas.rect(), backdrop);
    // A window cut to a shape shows only inside it, as on screen.
    if (!widget.mask().isEmpty())
        p.setClipRegion(widget.mask().translated(margin, margin));
    p.drawImage(QPoint(margin, margin), own);
    p.end();
    const QString dir = QStringLiteral(OVRIK_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    canvas.save(dir + "/" + name + ".png");
    // The widget's own grab is returned, not the canvas with the backdrop, so callers can check
    // its pixels.
    return own;
}

} // namespace ovrik::test
