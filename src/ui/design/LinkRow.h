#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ovrik {

// A card row that acts as one button: a symbol and a title, a flexible space, and a small
// trailing symbol ("arrow.up.right" for a link, "chevron.right" for a sheet). The whole row,
// the space between the title and the trailing symbol included, takes the click.
class LinkRow : public QAbstractButton {
public:
    LinkRow(const QString& title, const QString& symbol, const QString& trailingSymbol,
            QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QString trailing_;
};

} // namespace ovrik
