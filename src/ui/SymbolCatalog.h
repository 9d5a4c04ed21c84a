#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QPainter;

namespace ovrik {

// The one place where the symbol names the views use ("return", "checkmark", ...) become
// images: an SVG of our own compiled into the program, or a freedesktop icon name looked up in
// the icon theme. Symbols are monochrome and drawn in the colour the view asks for.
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
    // An icon of the desktop's icon theme by its freedesktop name (in full colour), looked up in
    // the same theme folders as the symbols.
    static QIcon themeIcon(const QString& iconName);

    // Adds the "icons" folder of each freedesktop data folder to where icon themes are looked
    // up; the composition root passes the folders it resolved. Call once the application exists,
    // whose platform decides the folders searched before these.
    static void addDataDirectories(const std::vector<std::string>& dataDirs);
};

} // namespace ovrik
