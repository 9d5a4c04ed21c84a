#pragma once

#include "core/theming/Color.h"
#include "core/theming/LinearGradient.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace ovrik {

// A square tile filled with the gradient derived from `tint`, a white symbol centred on it.
class AccentTile : public QWidget {
public:
    AccentTile(QString symbol, Color tint, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter& painter, QPointF origin, const QString& symbol, const Color& tint,
                      double size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Color tint_;
    double size_;
};

// The brand mark on a square tile: the brand gradient unless another fill is given.
class BrandTile : public QWidget {
public:
    explicit BrandTile(double size, QWidget* parent = nullptr);
    BrandTile(double size, LinearGradient fill, Color shadowColor, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setFill(LinearGradient fill);
    static void paint(QPainter& painter, QPointF origin, double size, const LinearGradient& fill,
                      const Color& shadowColor);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
    LinearGradient fill_;
    Color shadowColor_;
};

} // namespace ovrik
