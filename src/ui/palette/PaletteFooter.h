#pragma once

#include "ui/palette/PaletteLook.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace ovrik {

// The key hints ("↑" "↓" Navigate, "Enter" Switch, "Esc" Close) and, at the far end, the number of
// listed windows, under a 1-pixel line.
class PaletteFooter : public QWidget {
public:
    explicit PaletteFooter(QWidget* parent = nullptr);
    void setLook(const PaletteLook& look, double scale);
    void setCount(size_t count);
    QString countText() const { return QString::number(count_); }
    QSize sizeHint() const override;
    // Where the key caps are, in the footer.
    QList<QRectF> capRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteLook look_;
    double scale_ = 1;
    size_t count_ = 0;
};

} // namespace ovrik
