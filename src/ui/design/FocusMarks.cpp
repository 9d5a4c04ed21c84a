#include "ui/design/FocusMarks.h"

#include "ui/design/DesignPaint.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace ovrik {

namespace {

// The toolkit's controls whose focus the style draws; null for any other widget.
QWidget* nativeControl(QWidget* w) {
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return w;
    return nullptr;
}

} // namespace

FocusMarks::FocusMarks(QWidget* root) : QObject(root), root_(root) {
    if (qApp)
        qApp->installEventFilter(this);
    // The mark follows the focus: the control that lost it and the one that got it repaint.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QWidget* w : {old, now})
            if (w && inside(w)) {
                w->update();
                if (auto* list = qobject_cast<QAbstractItemView*>(w))
                    list->viewport()->update();
            }
    });
}

FocusMarks::~FocusMarks() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FocusMarks::inside(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == root_)
            return true;
    return false;
}

bool FocusMarks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        inside(static_cast<QWidget*>(watched))) {
        // A click puts the keyboard's mark away, also where the focus stays on the control clicked
        // (a list whose row was clicked): the whole control repaints without it.
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            if (QWidget* focus = QApplication::focusWidget()) {
                focus->update();
                if (auto* list = qobject_cast<QAbstractItemView*>(focus))
                    list->viewport()->update();
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Paint || painting_ || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A list's focus shows on its current row, drawn in its viewport.
    auto* list = widget->parentWidget() ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
    if (list && list->viewport() != widget)
        list = nullptr;
    QWidget* control = list ? list : nativeControl(widget);
    if (!control || !DesignPaint::showsFocus(*control) || !inside(control))
        return QObject::eventFilter(watched, event);
    // The control paints itself first; the ring goes over it.
    painting_ = true;
    QCoreApplication::sendEvent(widget, event);
    painting_ = false;
    QPainter p(widget);
    QRectF ring = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
    if (list) {
        const QRect row = list->visualRect(list->currentIndex());
        if (!row.isValid())
            return true;
        ring = QRectF(row).adjusted(2, 1, -2, -1);
    }
    DesignPaint::focusRing(p, DesignPaint::roundedRect(ring, 5));
    return true;
}

} // namespace ovrik
