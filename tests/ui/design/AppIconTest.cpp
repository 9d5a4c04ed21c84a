// The icon menus show for the installed program: a drawing the toolkit reads, with the mark on
// its tile at the sizes menus and launchers use.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

TEST(AppIcon, DrawsTheMarkOnItsTileAtMenuSizes) {
    QSvgRenderer svg(QString(OVRIK_SOURCE_DIR "/data/icons/ovrik.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(128, 128));
    for (int side : {16, 48, 256}) {
        SCOPED_TRACE(side);
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        auto at = [&](double x, double y) { return image.pixelColor(int(x * side), int(y * side)); };
        EXPECT_EQ(at(0.01, 0.01).alpha(), 0) << "the corner outside the tile";
        const QColor tile = at(0.15, 0.85);
        EXPECT_EQ(tile.alpha(), 255);
        EXPECT_GT(tile.red(), tile.green() + 80) << "the tile's gradient";
        const QColor mark = at(0.56, 0.47);
        EXPECT_GT(std::min({mark.red(), mark.green(), mark.blue()}), 220) << "the mark's front card";
        if (side == 256) {
            QDir().mkpath(OVRIK_BINARY_DIR "/renders");
            image.save(OVRIK_BINARY_DIR "/renders/app_icon.png");
        }
    }
}
