/*
 * Asks the symbol catalog for a named symbol in one colour; when the catalog returns nothing, a
 * transparent square of the same size stands in.
 */
#include "ui/palette/PaletteSymbols.h"

#include "ui/SymbolCatalog.h"

namespace ovrik {

QPixmap paletteSymbol(const QString& name, int size, const QColor& color) {
    QPixmap out = SymbolCatalog::pixmap(name, size, color);
    if (out.isNull()) {
        // Sized as asked, so a failed lookup still yields a pixmap of the expected dimensions.
        out = QPixmap(size, size);
        out.fill(Qt::transparent);
    }
    return out;
}

} // namespace ovrik
