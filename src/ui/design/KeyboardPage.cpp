#include "ui/design/KeyboardPage.h"

#include "ui/design/DesignPaint.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace ovrik {

namespace {

// The ring, drawn over the edge of the page's view above whatever it shows; the pointer goes
// through it.
class PageRing : public QWidget {
public:
    explicit PageRing(QAbstractScrollArea* page) : QWidget(page), page_(page), view_(page->viewport()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        page->installEventFilter(this);
        view_->installEventFilter(this);
        place();
    }

protected:
    // The page's children, its view among them, go after the page has stopped being a scroll
    // area: from then on nothing here may ask it as one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_) {
            if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isPage(page_))
                place();
            return false;
        }
        if (watched != page_ || !isPage(watched))
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
            place();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::KeyPress: {
            // The scroll view moves by line and page by itself; the ends are ours.
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier);
            if (mods == Qt::NoModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
                QScrollBar* bar = page_->verticalScrollBar();
                bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!DesignPaint::showsFocus(*page_))
            return;
        QPainter p(this);
        DesignPaint::focusRing(p, DesignPaint::roundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6));
    }

private:
    // Around what the page shows, inside its scroll bar.
    void place() {
        setGeometry(view_->geometry());
        raise();
    }

    static bool isPage(const QObject* object) {
        return qobject_cast<const QAbstractScrollArea*>(object) != nullptr;
    }

    QAbstractScrollArea* page_;
    QWidget* view_;
};

} // namespace

void makeKeyboardPage(QAbstractScrollArea* page) {
    // Tab reaches it, a click does not: a click on the page's empty part leaves the focus where it
    // was.
    page->setFocusPolicy(Qt::TabFocus);
    auto* ring = new PageRing(page);
    ring->show();
}

} // namespace ovrik
