#pragma once

#include "ui/settings/PaneWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ovrik::test {

// The desktop's own font, larger than the toolkit's as a theme tool sets it (KDE's kdeglobals
// giving DejaVu Sans 12, say), for the views built while it lives.
class DesktopFont {
public:
    explicit DesktopFont(double points = 12, const QString& family = QStringLiteral("DejaVu Sans"))
        : base_(QApplication::font()) {
        QFont font(family);
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(base_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont base_;
};

namespace fit {

inline QString nameOf(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    if (text.isEmpty())
        text = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(w->metaObject()->className()), text.left(40));
}

// The widgets a layout places, its nested layouts' included, without those of the widgets' own.
inline void placedBy(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.push_back(w);
        else if (QLayout* inner = item->layout())
            placedBy(inner, out);
    }
}

} // namespace fit

// What of `root` a user cannot read or press whole, each named with what it lacks:
// - a label whose text does not fit the room it was given (a wrapped text cut at its top or
//   bottom, a line cut at its end) or that reaches past its parent; labels that shorten their
//   text by design are left to their own checks;
// - a push button narrower or lower than it asks to be: its title with the room around it;
// - widgets that one layout places side by side and that overlap, each drawn over the other.
inline QStringList unfitParts(QWidget& root) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty() || dynamic_cast<ElidedLabel*>(label) ||
            dynamic_cast<ShrinkingLabel*>(label))
            continue;
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            if (label->height() < needs)
                out << QStringLiteral("%1 %2 px high of %3")
                           .arg(fit::nameOf(label))
                           .arg(label->height())
                           .arg(needs);
        } else {
            // The text's own extent, its lines one under another, against the room inside the
            // label's margins (a label may ask for more, a column's width, than its text needs).
            const QFontMetrics fm(label->font());
            const QStringList lines = label->text().split('\n');
            int width = 0;
            for (const QString& line : lines)
                width = std::max(width, fm.horizontalAdvance(line));
            const int height = fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing();
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                              -label->margin(), -label->margin());
            if (room.width() < width || room.height() < height)
                out << QStringLiteral("%1 %2x%3 of %4x%5")
                           .arg(fit::nameOf(label))
                           .arg(room.width())
                           .arg(room.height())
                           .arg(width)
                           .arg(height);
        }
        if (!label->parentWidget()->rect().contains(label->geometry()))
            out << fit::nameOf(label) + QStringLiteral(" reaches past its parent");
    }
    for (auto* button : root.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&root) || button->text().isEmpty())
            continue;
        const QSize needs = button->sizeHint();
        if (button->width() < needs.width() || button->height() < needs.height())
            out << QStringLiteral("%1 %2x%3 of %4x%5")
                       .arg(fit::nameOf(button))
                       .arg(button->width())
                       .arg(button->height())
                       .arg(needs.width())
                       .arg(needs.height());
    }
    std::vector<QWidget*> holders{&root};
    for (auto* w : root.findChildren<QWidget*>())
        holders.push_back(w);
    for (QWidget* holder : holders) {
        if (!holder->layout() || (holder != &root && !holder->isVisibleTo(&root)))
            continue;
        std::vector<QWidget*> placed;
        fit::placedBy(holder->layout(), placed);
        std::erase_if(placed, [&](QWidget* w) { return !w->isVisibleTo(&root) || w->size().isEmpty(); });
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                if (placed[i]->geometry().intersects(placed[j]->geometry()))
                    out << fit::nameOf(placed[i]) + QStringLiteral(" over ") + fit::nameOf(placed[j]);
    }
    return out;
}

} // namespace ovrik::test
