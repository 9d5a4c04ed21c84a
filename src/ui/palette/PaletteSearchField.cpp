#include "ui/palette/PaletteSearchField.h"

#include "ui/palette/PaletteLook.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace ovrik {

PaletteSearchField::PaletteSearchField(double fontSize, bool autoFocus, Callbacks callbacks, QWidget* parent)
    : QLineEdit(parent), callbacks_(std::move(callbacks)) {
    setPlaceholderText(QStringLiteral("Search windows\u2026"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setFont(paletteFont(fontSize));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.onTextEdited)
            callbacks_.onTextEdited(text.toStdString());
    });
    if (autoFocus) {
        // Deferred by one turn, so that the field is inside the panel's window by then.
        QPointer<PaletteSearchField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->window() && self->window() != self)
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

void PaletteSearchField::setBoundText(const std::string& text) {
    QString value = QString::fromStdString(text);
    if (this->text() != value)
        setText(value);
}

void PaletteSearchField::keyPressEvent(QKeyEvent* event) {
    auto call = [event](const std::function<void()>& f) {
        if (f)
            f();
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Up:
        return call(callbacks_.onMoveUp);
    case Qt::Key_Down:
        return call(callbacks_.onMoveDown);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return call(callbacks_.onCommit);
    case Qt::Key_Escape:
        return call(callbacks_.onCancel);
    default:
        break;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // A chord is a command, never text: the field still gets its editing shortcuts (they go
        // by key, not text), but the character is not inserted. AltGr is none of these
        // modifiers, so characters typed with it still arrive.
        QKeyEvent command(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                          event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&command);
        event->setAccepted(command.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ovrik
