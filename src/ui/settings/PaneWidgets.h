#pragma once

#include "core/theming/Color.h"
#include "ui/design/PaneParts.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QWidget>

class QMessageBox;

#include <functional>
#include <optional>
#include <string>

namespace ovrik {

// An application's icon in a square of `size` points.
class AppIconView : public QWidget {
public:
    AppIconView(QIcon icon, double size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QIcon icon_;
};

// A symbol followed by a plain text, both in one colour: the panes' notes and warnings.
class SymbolLabel : public QWidget {
public:
    SymbolLabel(const QString& symbol, const QString& text, Color tint, QFont font, QColor textColor,
                QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    const QString& symbol() const { return symbol_->symbol(); }

private:
    PaneSymbol* symbol_;
    QLabel* label_;
};

// A one-line label that shortens its text to its width, at the end or in the middle.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full_;
    Qt::TextElideMode mode_;
};

// A row's names and the control after them on one line. The names get the width they ask for
// first, the control what is left up to its maximum, and the names whatever remains beyond that;
// short of room the control keeps its minimum and the names give way. Neither width depends on
// anything but the size hints and the limits, so a control that changes what it shows within its
// limits moves nothing beside it.
class NamesBesideControlLayout : public QLayout {
public:
    NamesBesideControlLayout(QLayout* names, QWidget* control, int spacing);
    ~NamesBesideControlLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
};

// One line of text that, short of room, first shrinks its font down to `minimumScale` of its size
// and only then cuts the text at its end.
class ShrinkingLabel : public QLabel {
public:
    ShrinkingLabel(QFont font, double minimumScale, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QFont base_;
    double minimumScale_;
    QString full_;
};

// A warning under a control: orange with a triangle when it blocks, secondary with an info
// symbol when it only informs.
SymbolLabel* makeWarning(const QString& text, bool blocking, QWidget* parent = nullptr);

// A one-point divider in the hairline colour.
QWidget* makeHairline(QWidget* parent = nullptr);

// `icon` in a square of `size` points; without one, the catalog's `symbol` in the secondary colour
// and at most the height of title text, centred in that square, as a widget named `symbolName`.
QWidget* makeIconOrSymbol(const std::optional<QIcon>& icon, const QString& symbol, const QString& symbolName,
                          double size, QWidget* parent = nullptr);

// The application's icon, or the dashed placeholder symbol when there is none.
QWidget* makeAppIcon(const std::optional<QIcon>& icon, double size, QWidget* parent = nullptr);

// A borderless button showing only a symbol.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, QColor tint, double size, const QString& tooltip,
                 const QString& accessibleName, QWidget* parent = nullptr);
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QColor tint_;
};

// Keeps `note` (a card's footer, a warning whose text changes while it shows) at the tallest
// height it has had: a shorter text in its place moves nothing below it, nor the page under the
// pointer. The height goes with the note: once it is hidden past a turn of the event loop, or at
// a new width, where its lines wrap anew. A label's text then keeps to the top of its room.
void holdTallestHeight(QWidget* note);

// How much larger than a body text of 13 the desktop's font makes the text, never below 1: a
// window designed at a fixed width is as much wider, so its texts and buttons keep their room.
double desktopFontScale();

// Opens the sheet that asks before a shortcut binding is deleted; `remove` runs when the user
// confirms. The sheet deletes itself when it closes.
QMessageBox* confirmShortcutDeletion(const std::string& name, std::function<void()> remove, QWidget* parent);

} // namespace ovrik
