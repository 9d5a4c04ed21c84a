#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace ovrik {

// The brand's two-window mark: an outlined window behind a solid one, separated by a transparent
// margin, drawn on an 18 × 15 unit grid stretched over its frame.
class NestedWindowsGlyph : public QWidget {
public:
    explicit NestedWindowsGlyph(QColor ink = Qt::white, QWidget* parent = nullptr);
    // Draws the glyph into `frame`. The margin is cut from the glyph alone, so whatever lies
    // behind it shows through.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& ink);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor ink_;
};

} // namespace ovrik
