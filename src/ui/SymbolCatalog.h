#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace ovrik {

// The one place where the symbol names the views use ("return", "checkmark", ...) become
// images: an SVG of our own compiled into the program, or a freedesktop icon name looked up in
// the icon themes the system installed (IconSources::system(): never the user's folders, where
// any program may put a pipe under a symbol's name), each file read once through the bounded
// reader of regular files. Symbols are monochrome and drawn in the colour the view asks for.
// Main thread.
class SymbolCatalog {
public:
    // Every name the catalog knows.
    static QStringList names();
    static bool contains(const QString& name);
    // True when the name's image can be loaded.
    static bool resolves(const QString& name);
    // The symbol fitted into `rect`, keeping its aspect ratio, tinted with `color`. Unknown names
    // draw nothing.
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
    // The symbol as a square pixmap of `size` points at `devicePixelRatio`.
    static QPixmap pixmap(const QString& name, double size, const QColor& color, double devicePixelRatio = 1);
    // An icon of the installed icon themes by its freedesktop name (in full colour), looked up
    // where the symbols are; null when they have none.
    static QIcon systemIcon(const QString& iconName);
};

} // namespace ovrik
