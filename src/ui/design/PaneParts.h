#pragma once

#include "core/theming/Color.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;

namespace ovrik {

// A symbol of the catalog in a square of `size` points, in a colour resolved when it is painted
// (system colours follow the desktop's look) and made visible on the window and a card.
class PaneSymbol : public QWidget {
public:
    PaneSymbol(QString symbol, Color tint, double size, QWidget* parent = nullptr);
    void setSymbol(QString symbol, Color tint);
    const QString& symbol() const { return symbol_; }
    // A tint its parent lays over the window under it (a state's faint colour), which it stands
    // out from as well.
    void setSurface(Color fill);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Color tint_;
    std::optional<Color> surface_;
};

// Plain text (never rich text) in a font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

// A plain rule in the rule colour, across the layout (horizontal) or down it (vertical).
QFrame* makeRule(Qt::Orientation orientation, QWidget* parent = nullptr);

// Wrapped plain text whose lines are evened out: as many lines as its width needs, each about as
// long as the others, so no word is left alone on the last one.
class BalancedLabel : public QLabel {
public:
    explicit BalancedLabel(const QString& text, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    // Sets the text and evens its lines at the current width.
    void setText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void balance();
    int linesAt(int width) const;
};

// A settings pane's title block: an accent tile, the title and subtitle, an optional trailing view.
class PaneHeader : public QWidget {
public:
    PaneHeader(const QString& symbol, Color tint, const QString& title, const QString& subtitle,
               QWidget* trailing = nullptr, QWidget* parent = nullptr);

protected:
    // As tall as its subtitle's lines need at the width it is given: the column it stands in asks
    // its height before its width is known.
    void resizeEvent(QResizeEvent* event) override;
};

// A list area whose footer bar stays at the bottom while the list scrolls vertically above it.
class SettingsListScaffold : public QWidget {
public:
    SettingsListScaffold(QWidget* list, QWidget* footer, QWidget* parent = nullptr);
};

// The placeholder of an empty list: a large symbol, a title, a short message and an action.
class SettingsEmptyState : public QWidget {
public:
    SettingsEmptyState(const QString& symbol, const QString& title, const QString& message, Color tint,
                       QWidget* action = nullptr, QWidget* parent = nullptr);
};

} // namespace ovrik
