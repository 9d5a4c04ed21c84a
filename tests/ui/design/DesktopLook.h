#pragma once

#include "core/theming/SystemPalette.h"
#include "platform/qt/gui/QtSystemAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace ovrik::test {

// Desktop looks as the toolkit reports them. The plain light look is the style's own; the blue
// light and the darker look are those of a common theme tool, whose selection colours are deep
// blues meant for fills.
enum class Look { light, lightBlue, dark, darker };

inline const char* lookName(Look look) {
    switch (look) {
    case Look::light:
        return "light";
    case Look::lightBlue:
        return "light-blue";
    case Look::dark:
        return "dark";
    case Look::darker:
        return "darker";
    }
    return "";
}

// A desktop look for the views built while it lives: the toolkit's palette and the system
// colours resolved from it, as the program follows the desktop.
class DesktopLook {
public:
    explicit DesktopLook(bool dark) : DesktopLook(dark ? Look::dark : Look::light) {}
    explicit DesktopLook(Look look) : palette_(QApplication::palette()), system_(SystemPalette::current()) {
        QApplication::setPalette(paletteOf(look));
        SystemPalette::setCurrent(SystemPalette::from(qt::QtSystemAppearance()));
    }
    ~DesktopLook() {
        QApplication::setPalette(palette_);
        SystemPalette::setCurrent(system_);
    }

private:
    static QPalette paletteOf(Look look) {
        switch (look) {
        case Look::light:
            return QApplication::style()->standardPalette();
        case Look::lightBlue: {
            QPalette p = QApplication::style()->standardPalette();
            p.setColor(QPalette::Window, QColor(0xdd, 0xdd, 0xdd));
            p.setColor(QPalette::Button, QColor(0xdd, 0xdd, 0xdd));
            p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
            return p;
        }
        case Look::dark:
            return darkPalette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x84, 0xe4));
        case Look::darker:
            return darkPalette(QColor(0x32, 0x31, 0x31), QColor(0x15, 0x5b, 0x80));
        }
        return QApplication::style()->standardPalette();
    }

    // A dark desktop theme as a toolkit reports it: light text on dark grey, the placeholder level
    // (our secondary text) half as strong.
    static QPalette darkPalette(const QColor& window, const QColor& highlight) {
        const QColor base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
        QPalette p(text, QColor(0x3c, 0x3c, 0x3c), QColor(0x50, 0x50, 0x50), QColor(0x20, 0x20, 0x20),
                   QColor(0x2d, 0x2d, 0x2d), text, text, base, window);
        p.setColor(QPalette::Highlight, highlight);
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(0xee, 0xee, 0xee, 128));
        p.setColor(QPalette::ToolTipBase, base);
        p.setColor(QPalette::ToolTipText, text);
        return p;
    }

    QPalette palette_;
    SystemPalette system_;
};

} // namespace ovrik::test
