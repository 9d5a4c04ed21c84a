#pragma once

#include "core/theming/Color.h"
#include "ui/design/TextStyles.h"

#include <QLabel>
#include <QWidget>

namespace ovrik {

// A symbol of the catalog in a square, in a colour resolved when it is painted (system colours
// follow the desktop's look).
class PaneSymbol : public QWidget {
public:
    PaneSymbol(QString symbol, Color tint, double size, QWidget* parent = nullptr);
    void setSymbol(QString symbol, Color tint);
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Color tint_;
};

// Plain text (never rich text) in a text style and colour.
QLabel* paneLabel(const QString& text, TextStyle style, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

} // namespace ovrik
