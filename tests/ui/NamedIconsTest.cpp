#include "ui/NamedIcons.h"

#include "core/support/Log.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/sim/CapturingLogSink.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace ovrik;
namespace fsys = std::filesystem;

namespace {

class NamedIconsTest : public testing::Test {
protected:
    void SetUp() override {
        Log::setSink(log);
        NamedIcons::setFileSystem(std::make_shared<linux_::PosixFileSystem>());
    }
    void TearDown() override { Log::setSink(nullptr); }

    static bool isGeneric(const QIcon& icon) { return icon.cacheKey() == NamedIcons::generic().cacheKey(); }
    static platform::IconRef file(const std::string& path) { return {{}, path}; }
    int linesAbout(const std::string& path) {
        const auto all = log->messages();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& m) {
            return m.find("cannot show the icon " + path + ":") != std::string::npos;
        }));
    }

    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    test::TempHome home;
    int reads = 0;
    Connection counting = NamedIcons::onFileRead([this] { ++reads; });
};

QColor centre(const QIcon& icon) {
    const QImage image = icon.pixmap(32, 32).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// A file is read off the main thread: the generic icon shows until it has been, then the file's
// own image, decoded from its bytes whatever the file is called.
TEST_F(NamedIconsTest, AFileIsReadInTheBackgroundAndShownOnceItIsThere) {
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const std::string png = home.file("red.icon"); // not named .png: the bytes decide
    ASSERT_TRUE(red.save(QString::fromStdString(png), "PNG"));
    const std::string svg = home.file("blue.svg");
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">)"
                       << R"(<rect width="48" height="48" fill="#0000ff"/></svg>)";

    EXPECT_TRUE(isGeneric(NamedIcons::icon(file(png))));
    EXPECT_TRUE(isGeneric(NamedIcons::icon(file(svg))));
    ASSERT_TRUE(test::waitFor(
        [&] { return !isGeneric(NamedIcons::icon(file(png))) && !isGeneric(NamedIcons::icon(file(svg))); }));
    EXPECT_GE(reads, 1) << "views are told to draw again";
    EXPECT_EQ(centre(NamedIcons::icon(file(png))), QColor(Qt::red));
    EXPECT_EQ(centre(NamedIcons::icon(file(svg))), QColor(Qt::blue));
    EXPECT_EQ(log->records().size(), 0u);
}

// Whatever else a path leads to, the answer is immediate and the generic icon stays, said once
// in the log however often the icon is asked for; the view that reads on the spot gets the same.
TEST_F(NamedIconsTest, WhatIsNoRegularImageFileWithinTheBoundShowsTheGenericIconAndIsSaidOnce) {
    const std::string fifo = home.file("icon.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fsys::create_symlink(fifo, home.file("link.png"));
    fsys::create_directory(home.file("folder.png"));
    std::ofstream(home.file("text.png")) << "not an image";
    const std::string huge = home.file("huge.png");
    std::ofstream(huge).close();
    fsys::resize_file(huge, NamedIcons::kMaxFileBytes + 1);

    const std::pair<std::string, std::string> cases[] = {
        {fifo, "not a regular file"},
        {home.file("link.png"), "not a regular file"},
        {home.file("folder.png"), "a folder"},
        {home.file("text.png"), "not an image"},
        {huge, "larger than " + std::to_string(NamedIcons::kMaxFileBytes) + " bytes"},
        {home.file("missing.png"), "No such file or directory"},
    };
    for (const auto& [path, why] : cases)
        EXPECT_TRUE(isGeneric(NamedIcons::icon(file(path)))) << path;
    ASSERT_TRUE(test::waitFor([&] {
        return std::all_of(std::begin(cases), std::end(cases),
                           [&](const auto& c) { return linesAbout(c.first) == 1; });
    })) << testing::PrintToString(log->messages());
    for (int again = 0; again < 3; ++again)
        for (const auto& [path, why] : cases) {
            EXPECT_TRUE(isGeneric(NamedIcons::icon(file(path)))) << path;
            EXPECT_TRUE(isGeneric(NamedIcons::iconNow(file(path)))) << path;
        }
    test::pump();
    for (const auto& [path, why] : cases) {
        EXPECT_EQ(linesAbout(path), 1) << path;
        EXPECT_TRUE(log->contains("app", "cannot show the icon " + path + ": " + why +
                                             "; showing the generic one instead"))
            << path;
    }

    // Read on the spot, by a view that cannot draw again: at once as well.
    const std::string otherFifo = home.file("other.fifo");
    ASSERT_EQ(::mkfifo(otherFifo.c_str(), 0600), 0);
    EXPECT_TRUE(isGeneric(NamedIcons::iconNow(file(otherFifo))));
    EXPECT_EQ(linesAbout(otherFifo), 1);
}

// A theme name is a name: one with a slash (a window's class is whatever its program says) would
// have the theme open a path of its choosing, so it names no icon.
TEST_F(NamedIconsTest, AThemeNameWithASlashNamesNoIcon) {
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    const std::string png = home.file("green.png");
    ASSERT_TRUE(green.save(QString::fromStdString(png), "PNG"));
    for (const std::string& name : {png, std::string("../../../") + png, std::string("a/b")})
        EXPECT_TRUE(NamedIcons::icon({name, {}}).isNull()) << name;
    EXPECT_TRUE(NamedIcons::icon({}).isNull());
}
