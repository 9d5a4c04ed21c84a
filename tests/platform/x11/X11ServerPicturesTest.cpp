#include "platform/x11/X11ServerPictures.h"
#include "platform/qt/ToolkitConnection.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ovrik {
namespace {

platform::ServerPictures::Image imageOf(const QImage& i, uint64_t key = 0) {
    return {i.width(), i.height(), static_cast<int>(i.bytesPerLine()), i.constBits(), key};
}

// An opaque card with a gradient, and a layer of text, a translucent bar and hard edges, which a
// wrong scale, centre or filter moves or blurs visibly.
QImage cardPicture(QSize size) {
    QImage card(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&card);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(236, 238, 244));
    g.setColorAt(1, QColor(200, 204, 214));
    p.fillRect(card.rect(), g);
    return card;
}

QImage layerPicture(QSize size) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(20, 20, 120, 30), QColor(40, 90, 200));
    p.fillRect(QRect(20, 70, 200, 24), QColor(220, 60, 40, 128));
    p.setPen(QColor(20, 20, 20));
    QFont font;
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(30, 110, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, "terminal 12 — ~/work");
    p.fillRect(QRect(size.width() - 30, size.height() - 30, 10, 10), Qt::black);
    return layer;
}

// What the view draws for the same frame, blending on the machine.
QImage expectedFrame(const QImage& card, const QImage& layer, double scale, QPointF centre, double opacity,
                     QPointF shift = {}) {
    QImage frame = card.copy();
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    p.translate(centre + shift);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawImage(QPointF(0, 0), layer);
    return frame;
}

// The window's pixels as the server holds them, as 0xffRRGGBB.
QImage windowPixels(xcb_connection_t* c, xcb_window_t window, QRect area) {
    auto reply = x11::xcbReply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    if (!reply)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(reply.get());
    const int stride = xcb_get_image_data_length(reply.get()) / area.height();
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * stride, static_cast<size_t>(area.width()) * 4);
    return image;
}

struct Difference {
    int largest = 0;
    int over4 = 0; // pixels off by more than 4 levels in a channel
};

Difference compare(const QImage& seen, const QImage& expected) {
    Difference d;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb a = seen.pixel(x, y), b = expected.pixel(x, y);
            const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
            d.largest = std::max(d.largest, off);
            d.over4 += off > 4;
        }
    return d;
}

// On the real display, in windows of the server's usual 24-bit visual and of the 32-bit one a
// translucent window takes: the server's frame is the one the view would draw, within the
// rounding of two bilinear filters (a few levels; a layer a pixel off is off by far more).
TEST(X11ServerPictures, ComposesTheFrameTheViewWouldDraw) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    xcb_connection_t* c = qt::toolkitXcbConnection();
    ASSERT_NE(c, nullptr);
    x11::X11ServerPictures server(c);

    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "32-bit window" : "24-bit window");
        QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::Tool);
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        window.setGeometry(40, 40, 300, 200);
        window.show();
        ASSERT_TRUE(
            test::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        test::pump();

        // The pictures sit at (10, 6) of the window, as a view would inside its panel; the
        // window's pixels above them are to be left as they are.
        const QPoint at(10, 6);
        const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
        const QRect above(0, 0, 300, at.y());
        const QImage untouched = windowPixels(c, id, above);
        const QSize size(280, 186);
        const QImage card = cardPicture(size), layer = layerPicture(size);
        // The second window's card is the one kept under its key, and its layer is written over
        // the first one's memory on the server.
        auto frames = server.load(window.winId(), at.x(), at.y(), imageOf(card, 7), imageOf(layer));
        ASSERT_NE(frames, nullptr);

        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        struct Case {
            double scale, opacity;
        } cases[] = {{0.96, 0.07}, {0.9713, 0.37}, {0.988, 0.8}, {1.0, 1.0}, {1.004, 1.0}};
        for (auto k : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << k.scale << ", opacity " << k.opacity);
            frames->draw(k.scale, centre.x(), centre.y(), k.opacity);
            const QImage seen = windowPixels(c, id, QRect(at, size));
            ASSERT_FALSE(seen.isNull());
            const auto d = compare(seen, expectedFrame(card, layer, k.scale, centre, k.opacity));
            EXPECT_LE(d.largest, 8);
            EXPECT_LE(d.over4, size.width() * size.height() / 1000);
        }
        // A layer off by one pixel differs plainly: the comparison sees a misplaced layer.
        frames->draw(0.97, centre.x(), centre.y(), 0.9);
        const QImage seen = windowPixels(c, id, QRect(at, size));
        EXPECT_GT(compare(seen, expectedFrame(card, layer, 0.97, centre, 0.9, QPointF(1, 0))).largest, 60);
        EXPECT_GT(compare(seen, expectedFrame(card, layer, 0.97, centre, 0.9, QPointF(0, 1))).largest, 60);

        EXPECT_EQ(windowPixels(c, id, above), untouched);
        frames.reset();
    }
}

// Pictures of two sizes, or none, are not taken.
TEST(X11ServerPictures, RefusesPicturesThatDoNotMatch) {
    x11::X11ServerPictures server(qt::toolkitXcbConnection());
    QWidget window;
    window.resize(50, 50);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const QImage a = cardPicture(QSize(40, 40)), b = layerPicture(QSize(40, 30));
    EXPECT_EQ(server.load(window.winId(), 0, 0, imageOf(a), imageOf(b)), nullptr);
    EXPECT_EQ(server.load(window.winId(), 0, 0, {}, {}), nullptr);
    x11::X11ServerPictures none(nullptr);
    EXPECT_EQ(none.load(window.winId(), 0, 0, imageOf(a), imageOf(a)), nullptr);
}

// The id the connection hands out `ahead` ids after the next one, if nothing takes one meanwhile.
uint32_t idAhead(xcb_connection_t* c, uint32_t ahead) {
    const uint32_t next = xcb_generate_id(c);
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    return next + (mask & (~mask + 1)) * (ahead + 1);
}

bool pixmapExists(xcb_connection_t* c, xcb_pixmap_t pixmap) {
    return x11::xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr)) != nullptr;
}

// A window of the server's usual visual, on the screen.
struct ShownWindow {
    QWidget widget{nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::Tool};
    xcb_window_t id = 0;
    ShownWindow() {
        widget.setGeometry(40, 40, 300, 200);
        widget.show();
        if (test::waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }))
            id = static_cast<xcb_window_t>(widget.winId());
        test::pump();
    }
};

// Frames handed back are the view's frame; frames the server cannot compose are none, so that
// the view draws them: never frames composed from pictures the server does not have.
void expectNoneOrTheViewsFrame(xcb_connection_t* c, xcb_window_t window,
                               std::unique_ptr<platform::ServerPictures::Frames> frames, const QImage& card,
                               const QImage& layer) {
    if (!frames)
        return;
    const QPointF centre(card.width() / 2.0, card.height() / 2.0);
    frames->draw(0.97, centre.x(), centre.y(), 0.6);
    const auto d = compare(windowPixels(c, window, QRect(QPoint(0, 0), card.size())),
                           expectedFrame(card, layer, 0.97, centre, 0.6));

    EXPECT_LE(d.largest, 8);
}

// Every request of a load is checked: with each of the ids a load is about to take already taken
// in turn (by a pixmap of the test's own), the server refuses the request that takes it again,
// and the load hands back no frames; the test's pixmap is left as it was.
TEST(X11ServerPictures, ARequestTheServerRefusesLeavesTheFramesToTheView) {
    xcb_connection_t* c = qt::toolkitXcbConnection();
    x11::X11ServerPictures server(c);
    ShownWindow window;
    ASSERT_NE(window.id, 0u);
    const QImage card = cardPicture(QSize(280, 186)), layer = layerPicture(QSize(280, 186));
    int refused = 0;
    for (uint32_t ahead = 0; ahead < 12; ++ahead) {
        SCOPED_TRACE(testing::Message() << "the id " << ahead << " ahead taken");
        const xcb_pixmap_t taken = idAhead(c, ahead);
        xcb_create_pixmap(c, 1, taken, window.id, 1, 1);
        auto frames = server.load(window.id, 0, 0, imageOf(card, 7), imageOf(layer));
        if (ahead == 0) {
            EXPECT_EQ(frames, nullptr) << "the first id a load takes is a picture's";
        }
        refused += frames == nullptr;
        expectNoneOrTheViewsFrame(c, window.id, std::move(frames), card, layer);
        EXPECT_TRUE(pixmapExists(c, taken));
        xcb_free_pixmap(c, taken);
    }
    EXPECT_GE(refused, 2);
    // Nothing taken: the server composes the frames again.
    auto frames = server.load(window.id, 0, 0, imageOf(card, 7), imageOf(layer));
    ASSERT_NE(frames, nullptr);
    expectNoneOrTheViewsFrame(c, window.id, std::move(frames), card, layer);
}

// The card kept on the server for the next presentation, and the layer's memory, freed by another
// client meanwhile (any client may free any resource): the next load does not compose frames from
// them, and the one after hands them over anew.
TEST(X11ServerPictures, PicturesAnotherClientFreedAreNotUsed) {
    xcb_connection_t* c = qt::toolkitXcbConnection();
    x11::X11ServerPictures server(c);
    ShownWindow window;
    ASSERT_NE(window.id, 0u);
    const QImage card = cardPicture(QSize(280, 186)), layer = layerPicture(QSize(280, 186));
    const uint32_t first = xcb_generate_id(c);
    ASSERT_NE(server.load(window.id, 0, 0, imageOf(card, 9), imageOf(layer)), nullptr);
    const uint32_t last = xcb_generate_id(c);
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    for (uint32_t id = first; id != last; id += mask & (~mask + 1)) {
        xcb_discard_reply(other, xcb_render_free_picture_checked(other, id).sequence);
        xcb_discard_reply(other, xcb_free_pixmap_checked(other, id).sequence);
    }
    x11::xcbReply(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);

    auto frames = server.load(window.id, 0, 0, imageOf(card, 9), imageOf(layer));
    const bool handedOverAgain = frames != nullptr;
    expectNoneOrTheViewsFrame(c, window.id, std::move(frames), card, layer);
    if (!handedOverAgain) {
        frames = server.load(window.id, 0, 0, imageOf(card, 9), imageOf(layer));
        ASSERT_NE(frames, nullptr);
        expectNoneOrTheViewsFrame(c, window.id, std::move(frames), card, layer);
    }
}

} // namespace
} // namespace ovrik
