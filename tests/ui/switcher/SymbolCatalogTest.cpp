/*
 * Checks the symbol catalogue. Every listed name resolves, the symbols the UI draws are among
 * them, and an unknown name gives a null pixmap. A symbol is drawn only in the requested colour,
 * at the device pixel ratio asked for.
 */
#include "ui/SymbolCatalog.h"

#include <QImage>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(SymbolCatalog, EveryNameResolves) {
    const QStringList names = SymbolCatalog::names();
    for (const char* used : {"return", "checkmark", "macwindow", "magnifyingglass", "hourglass"})
        EXPECT_TRUE(names.contains(used)) << used;
    for (const auto& name : names)
        EXPECT_TRUE(SymbolCatalog::resolves(name)) << name.toStdString();
    EXPECT_FALSE(SymbolCatalog::resolves("no-such-symbol"));
    EXPECT_TRUE(SymbolCatalog::pixmap("no-such-symbol", 16, Qt::black).isNull());
}

TEST(SymbolCatalog, DrawsInTheColourAskedFor) {
    // 32 points at ratio 2 yields a 64 × 64 image. Only fully opaque pixels are checked, since
    // edge pixels blend with transparency, and more than 50 of them must be inked.
    const QImage image = SymbolCatalog::pixmap("checkmark", 32, QColor(200, 30, 40), 2).toImage();
    EXPECT_EQ(image.size(), QSize(64, 64));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255)
                continue;
            ++inked;
            EXPECT_EQ(c.rgb(), QColor(200, 30, 40).rgb());
        }
    EXPECT_GT(inked, 50);
}

} // namespace
} // namespace ovrik
