#include "platform/sim/SimServerPictures.h"
#include "ui/switcher/SwitcherFixture.h"
#include "ui/switcher/SwitcherPanel.h"
#include "ui/switcher/SwitcherView.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ovrik {
namespace {

using Picture = sim::SimServerPictures::Picture;

QImage imageOf(const Picture& p) {
    return QImage(p.pixels.data(), p.width, p.height, p.width * 4, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

// Whether any pixel of `image` is painted at all.
bool paintsAnything(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

class SwitcherServerFramesTest : public testing::Test, public test::SwitcherFixture {
protected:
    std::shared_ptr<sim::SimServerPictures> server = std::make_shared<sim::SimServerPictures>();
};

// The card and the content go to the server once; each frame of the entrance then only places
// them, the resting frame is the view's own drawing again, and the fade out places them anew.
TEST_F(SwitcherServerFramesTest, TheEntranceIsComposedOnTheServerFromPicturesHandedOverOnce) {
    fill("Terminal", {"one", "two", "three"});
    SwitcherPanel panel(model, *runtime, system, false, nullptr, server);
    panel.present(HUDPlacement::mouseScreen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (int i = 0; i < 60; ++i)
        runtime->advanceSeconds(1.0 / 60);

    ASSERT_EQ(server->loads.size(), 1u);
    const auto& load = server->loads[0];
    EXPECT_EQ(load.window, static_cast<uint64_t>(panel.winId()));
    EXPECT_EQ(QPoint(load.x, load.y), panel.view()->mapTo(&panel, QPoint(0, 0)));
    const QImage base = imageOf(load.base), layer = imageOf(load.layer);
    EXPECT_EQ(base.size(), layer.size());
    EXPECT_GE(base.width(), panel.width());
    EXPECT_GE(base.height(), panel.height());
    // The card is whole in the middle and kept under its key; the content is drawn, not onto the
    // card, and clear at its edges.
    EXPECT_EQ(qAlpha(base.pixel(base.rect().center())), 255);
    EXPECT_NE(load.base.key, 0u);
    EXPECT_TRUE(paintsAnything(layer));
    for (int y = 0; y < layer.height(); ++y)
        for (int x : {0, 1, layer.width() - 2, layer.width() - 1})
            ASSERT_EQ(qAlpha(layer.pixel(x, y)), 0) << x << ", " << y;

    // A dozen frames or so, growing from 96 % about the card's centre (its layout's, to a
    // fraction of a pixel) as they fade in.
    ASSERT_GE(server->draws.size(), 8u);
    EXPECT_LE(server->draws.size(), 14u);
    const QPointF centre = QRectF(QPointF(0, 0), QSizeF(panel.view()->size())).center();
    for (size_t i = 0; i < server->draws.size(); ++i) {
        const auto& d = server->draws[i];
        EXPECT_NEAR(d.centreX, centre.x(), 0.5);
        EXPECT_NEAR(d.centreY, centre.y(), 0.5);
        EXPECT_GE(d.scale, 0.96);
        EXPECT_LE(d.scale, 1.01);
        if (i > 0 && server->draws[i - 1].opacity < 0.9) {
            EXPECT_GT(d.opacity, server->draws[i - 1].opacity) << i;
        }
    }
    EXPECT_LT(server->draws.front().opacity, 0.3);
    EXPECT_GT(server->draws.back().opacity, 0.95);
    EXPECT_EQ(panel.view()->entranceFrame().opacity, 1);
    EXPECT_EQ(panel.view()->entranceFrame().scale, 1);

    // At rest nothing more goes to the server.
    const size_t drawn = server->draws.size();
    runtime->advanceSeconds(0.5);
    EXPECT_EQ(server->draws.size(), drawn);

    // The fade out places the same pictures, and they are let go with the content.
    panel.dismiss();
    runtime->advanceSeconds(1.0 / 60);
    runtime->advanceSeconds(1.0 / 60);
    ASSERT_GT(server->draws.size(), drawn);
    EXPECT_LT(server->draws.back().opacity, 1);
    EXPECT_EQ(server->loads.size(), 1u);
    EXPECT_EQ(server->released, 0);
    runtime->advanceSeconds(0.5);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(server->released, 1);
}

// The selection moves while the content fades in: the server's pictures are dropped with the old
// content and the new content is handed over for the frames after it.
TEST_F(SwitcherServerFramesTest, ContentChangedMidwayIsHandedOverAgain) {
    fill("Terminal", {"one", "two", "three"});
    SwitcherPanel panel(model, *runtime, system, false, nullptr, server);
    panel.present(HUDPlacement::mouseScreen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (int i = 0; i < 4; ++i)
        runtime->advanceSeconds(1.0 / 60);
    ASSERT_EQ(server->loads.size(), 1u);
    ASSERT_FALSE(server->draws.empty());

    model->setSelection(2);
    EXPECT_EQ(server->released, 1);
    const size_t before = server->draws.size();
    runtime->advanceSeconds(1.0 / 60);
    ASSERT_EQ(server->loads.size(), 2u);
    EXPECT_GT(server->draws.size(), before);
    EXPECT_EQ(server->loads[1].base, server->loads[0].base);
    EXPECT_NE(server->loads[1].layer, server->loads[0].layer);
    runtime->advanceSeconds(0.5);
    EXPECT_EQ(server->loads.size(), 2u);
    panel.teardown();
    EXPECT_EQ(server->released, 2);
}

// Where the server cannot compose the frames, the view draws them, and asks only once; a view that
// is not its own window (a preview) never hands its pictures over.
TEST_F(SwitcherServerFramesTest, WithoutTheServerTheViewDrawsItsFrames) {
    fill("Terminal", {"one", "two"});
    server->refuses = true;
    SwitcherPanel panel(model, *runtime, system, false, nullptr, server);
    panel.present(HUDPlacement::mouseScreen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    runtime->advanceSeconds(0.1);
    EXPECT_GT(panel.view()->entranceFrame().opacity, 0);
    EXPECT_LT(panel.view()->entranceFrame().opacity, 1);
    runtime->advanceSeconds(0.5);
    EXPECT_EQ(server->loads.size(), 1u);
    EXPECT_TRUE(server->draws.empty());
    EXPECT_EQ(panel.view()->entranceFrame().opacity, 1);
    panel.teardown();

    auto quiet = std::make_shared<sim::SimServerPictures>();
    SwitcherView preview(model, *runtime, system, true);
    preview.setServerPictures(quiet);
    preview.resize(preview.sizeHint());
    preview.show();
    model->setIsPresented(false);
    model->setIsPresented(true);
    runtime->advanceSeconds(0.5);
    EXPECT_TRUE(quiet->loads.empty());
}

} // namespace
} // namespace ovrik
