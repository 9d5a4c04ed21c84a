/*
 * Paints a widget over its window colour into an image at a given scale, saves it as a PNG under
 * the build folder's renders directory and returns the image.
 */
#include "ui/design/RenderToPng.h"

#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace ovrik::test {

QImage renderToPng(QWidget& widget, const QString& name, double scale) {
    if (widget.layout())
        widget.layout()->activate();
    // A widget that is shown or was given a size keeps it; only an unshown, never-resized one
    // takes its size hint.
    if (!widget.isVisible() && !widget.testAttribute(Qt::WA_Resized))
        widget.resize(widget.sizeHint());
    QImage image(static_cast<int>(std::ceil(widget.width() * scale)),
                 static_cast<int>(std::ceil(widget.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    // Drawing happens in points, so a 100×40 widget at scale 2 fills 200×80 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(widget.palette().color(QPalette::Window));
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString dir = QStringLiteral(OVRIK_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
    return image;
}

} // namespace ovrik::test
