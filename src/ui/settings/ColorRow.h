#pragma once

#include "core/theming/Color.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace ovrik {

// A colour well: a button filled with its colour that opens the colour chooser (without
// opacity). A chosen colour is reported through `onPick`.
class ColorWell : public QAbstractButton {
public:
    explicit ColorWell(const QString& accessibleName, QWidget* parent = nullptr);
    void setColor(const Color& color);
    const Color& color() const { return color_; }
    // What the chooser does when the user picks `color`: tell the owner.
    void pick(const QColor& color);
    std::function<void(const Color&)> onPick;
    QSize sizeHint() const override { return {44, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void choose();
    Color color_;
};

// One role of the custom theme: a swatch and the role's name, then the colour's hex code (read
// only) and the well that changes it.
class ColorRow : public QWidget {
public:
    ColorRow(const QString& label, QWidget* parent = nullptr);
    void setColor(const Color& color);
    QString label() const;
    QString hexText() const;
    ColorWell* well() const { return well_; }

private:
    class Swatch;
    Swatch* swatch_;
    QLabel* label_;
    QLabel* hex_;
    ColorWell* well_;
};

} // namespace ovrik
