#pragma once

#include "core/theming/Color.h"

#include <QString>
#include <QWidget>

namespace ovrik {

// A symbol of the catalog in a square of `size` points, in a colour resolved when it is painted
// (system colours follow the desktop's look).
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

// A settings pane's title block: an accent tile, the title and subtitle, an optional trailing view.
class PaneHeader : public QWidget {
public:
    PaneHeader(const QString& symbol, Color tint, const QString& title, const QString& subtitle,
               QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

// A list area whose footer bar stays at the bottom while the content scrolls above it.
class SettingsListScaffold : public QWidget {
public:
    SettingsListScaffold(QWidget* content, QWidget* footer, QWidget* parent = nullptr);
};

// The placeholder of an empty list: a large symbol, a title, a short message and an action.
class SettingsEmptyState : public QWidget {
public:
    SettingsEmptyState(const QString& symbol, const QString& title, const QString& message, Color tint,
                       QWidget* action = nullptr, QWidget* parent = nullptr);
};

} // namespace ovrik
