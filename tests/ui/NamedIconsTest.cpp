#include "ui/NamedIcons.h"

#include "ui/IconImage.h"
#include "ui/IconSources.h"
#include "ui/SymbolCatalog.h"

#include "core/support/Log.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/sim/CapturingLogSink.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ovrik;
namespace fsys = std::filesystem;

namespace {

// Frees the main thread if it is still held by a call `deadline` after it began, by opening the
// pipes it may wait on for writing (which lets a reader blocked in open() go on), and says so.
// A call that never opens a pipe never needs it.
class PipeRescue {
public:
    explicit PipeRescue(std::vector<std::string> pipes) : pipes_(std::move(pipes)) {}

    // Whether the call had to be freed.
    bool held(const std::function<void()>& call, std::chrono::seconds deadline = std::chrono::seconds(5)) {
        std::atomic<bool> inCall{true};
        std::atomic<bool> rescued{false};
        std::thread watch([&] {
            const auto until = std::chrono::steady_clock::now() + deadline;
            while (inCall && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (inCall) {
                rescued = true;
                for (const auto& pipe : pipes_) {
                    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        call();
        inCall = false;
        watch.join();
        return rescued;
    }

private:
    std::vector<std::string> pipes_;
};

class NamedIconsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-system-data-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        systemData = pattern;
        Log::setSink(log);
        IconSources::configure(std::make_shared<linux_::PosixFileSystem>(),
                               IconFolders::of(home.path(), home.file(".local/share"), {systemData}));
    }
    void TearDown() override {
        Log::setSink(nullptr);
        std::error_code ec;
        fsys::remove_all(systemData, ec);
    }

    static bool isGeneric(const QIcon& icon) { return icon.cacheKey() == NamedIcons::generic().cacheKey(); }
    static platform::IconRef file(const std::string& path) { return {{}, path}; }
    int linesAbout(const std::string& path) {
        const auto all = log->messages();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& m) {
            return m.find("cannot show the icon " + path + ":") != std::string::npos;
        }));
    }

    // A theme's folder of application icons in one of the icon folders, made on the way.
    static std::string appsFolder(const std::string& icons, const std::string& theme,
                                  const std::string& size) {
        const std::string folder = icons + "/" + theme + "/" + size + "/apps";
        fsys::create_directories(folder);
        return folder;
    }
    std::string userIcons() const { return home.file(".local/share/icons"); }
    static platform::IconRef named(const std::string& name) { return {name, {}}; }

    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    test::TempHome home;
    // Stands for a data folder of the system's, outside the home folder.
    std::string systemData;
    int reads = 0;
    Connection counting = NamedIcons::onFileRead([this] { ++reads; });
};

QColor centre(const QIcon& icon) {
    const QImage image = icon.pixmap(32, 32).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// What an icon paints into a square of 32 pixels.
QImage painted(const QIcon& icon) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect());
    p.end();
    return image;
}

// A widget that paints one icon whenever it is drawn once it has one, and counts those paintings.
class IconWidget : public QWidget {
public:
    QIcon icon;
    int paintings = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        if (icon.isNull())
            return;
        ++paintings;
        QPainter p(this);
        icon.paint(&p, rect());
    }
};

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
    fsys::resize_file(huge, IconImage::kMaxFileBytes + 1);

    const std::pair<std::string, std::string> cases[] = {
        {fifo, "not a regular file"},
        {home.file("link.png"), "not a regular file"},
        {home.file("folder.png"), "a folder"},
        {home.file("text.png"), "not an image"},
        {huge, "larger than " + std::to_string(IconImage::kMaxFileBytes) + " bytes"},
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
            EXPECT_EQ(painted(NamedIcons::liveIcon(file(path))), painted(NamedIcons::generic())) << path;
        }
    test::pump();
    for (const auto& [path, why] : cases) {
        EXPECT_EQ(linesAbout(path), 1) << path;
        EXPECT_TRUE(log->contains("app", "cannot show the icon " + path + ": " + why +
                                             "; showing the generic one instead"))
            << path;
    }

    // Drawn by a view that hears of no answer: at once as well, the generic icon.
    const std::string otherFifo = home.file("other.fifo");
    ASSERT_EQ(::mkfifo(otherFifo.c_str(), 0600), 0);
    EXPECT_EQ(painted(NamedIcons::liveIcon(file(otherFifo))), painted(NamedIcons::generic()));
    ASSERT_TRUE(test::waitFor([&] { return linesAbout(otherFifo) == 1; }));
    EXPECT_EQ(painted(NamedIcons::liveIcon(file(otherFifo))), painted(NamedIcons::generic()));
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

// A name is looked up in the themes off the main thread, in the user's folders as in the
// system's: nothing until it is found, then the file's image, in whichever kind of file a theme
// or the loose folders hold it (PNG, SVG, XPM), dots in the name or not, and a trailing ".png"
// taken as the name without it, as the desktop's own menus take it.
TEST_F(NamedIconsTest, ANameIsFoundInTheThemesOffTheMainThread) {
    // Found through the system's hicolor index, whose folders are looked for in the user's too.
    ASSERT_TRUE(
        filled(48, 48, Qt::red)
            .save(QString::fromStdString(appsFolder(userIcons(), "hicolor", "48x48") + "/ovrik-test-red.png"),
                  "PNG"));
    std::ofstream(appsFolder(userIcons(), "hicolor", "scalable") + "/ovrik.test.blue.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">)"
        << R"(<rect width="48" height="48" fill="#0000ff"/></svg>)";
    fsys::create_directories(systemData + "/pixmaps");
    ASSERT_TRUE(filled(32, 32, Qt::green)
                    .save(QString::fromStdString(systemData + "/pixmaps/mini.ovrik.xpm"), "XPM"));

    const std::pair<std::string, QColor> cases[] = {
        {"ovrik-test-red", Qt::red},
        {"ovrik.test.blue", Qt::blue},
        {"ovrik.test.blue.png", Qt::blue},
        {"mini.ovrik", Qt::green},
    };
    for (const auto& [name, colour] : cases)
        EXPECT_TRUE(NamedIcons::icon(named(name)).isNull()) << name << ": nothing until it is found";
    ASSERT_TRUE(test::waitFor([&] {
        return std::all_of(std::begin(cases), std::end(cases),
                           [](const auto& c) { return !NamedIcons::icon(named(c.first)).isNull(); });
    }));
    for (const auto& [name, colour] : cases)
        EXPECT_EQ(centre(NamedIcons::icon(named(name))), colour) << name;
    EXPECT_GE(reads, 1) << "views are told to draw again";

    // A name no theme has stays nothing: the views show their own placeholder.
    EXPECT_TRUE(NamedIcons::icon(named("ovrik-test-nowhere")).isNull());
    test::pump();
    ASSERT_TRUE(test::waitFor([&] { return reads >= 2; }));
    EXPECT_TRUE(NamedIcons::icon(named("ovrik-test-nowhere")).isNull());
    EXPECT_EQ(log->records().size(), 0u);
}

// A pipe under an icon's name in the user's theme folder: opening it would wait for a writer for
// ever. The main thread never opens it: the answer comes, the generic icon, said once.
TEST_F(NamedIconsTest, AThemedIconThatIsAPipeHoldsNothing) {
    const std::string fifo = appsFolder(userIcons(), "hicolor", "48x48") + "/ovrik-test-fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QIcon live = NamedIcons::liveIcon(named("ovrik-test-fifo"));

    PipeRescue rescue({fifo});
    EXPECT_FALSE(rescue.held([&] {
        EXPECT_TRUE(NamedIcons::icon(named("ovrik-test-fifo")).isNull());
        EXPECT_EQ(painted(live), painted(NamedIcons::generic()));
        ASSERT_TRUE(test::waitFor([&] { return linesAbout(fifo) == 1; }));
        test::pump();
    })) << "the main thread waited on the pipe";
    EXPECT_TRUE(isGeneric(NamedIcons::icon(named("ovrik-test-fifo"))));
    EXPECT_TRUE(log->contains("app", "cannot show the icon " + fifo +
                                         ": not a regular file; showing the generic one instead"));
    EXPECT_EQ(painted(live), painted(NamedIcons::generic()));
    EXPECT_EQ(linesAbout(fifo), 1);
}

// A theme's index that is a pipe, in the user's folders, where the desktop's theme and hicolor
// are looked for first: passed over (said once) for the system's copy, whose folders still lead
// to the user's icons; the program's symbols and the toolkit's own icons never look there, not
// even for a pipe under a symbol's name.
TEST_F(NamedIconsTest, AThemeIndexThatIsAPipeHoldsNothing) {
    std::vector<std::string> pipes;
    for (const char* theme : {"hicolor", "Adwaita"}) {
        fsys::create_directories(userIcons() + "/" + theme);
        pipes.push_back(userIcons() + "/" + theme + "/index.theme");
        ASSERT_EQ(::mkfifo(pipes.back().c_str(), 0600), 0);
    }
    ASSERT_TRUE(
        filled(48, 48, Qt::red)
            .save(QString::fromStdString(appsFolder(userIcons(), "hicolor", "48x48") + "/ovrik-test-red.png"),
                  "PNG"));
    // And under the name of one of the program's symbols.
    fsys::create_directories(userIcons() + "/Adwaita/scalable/actions");
    pipes.push_back(userIcons() + "/Adwaita/scalable/actions/edit-find-symbolic.svg");
    ASSERT_EQ(::mkfifo(pipes.back().c_str(), 0600), 0);

    PipeRescue rescue(pipes);
    EXPECT_FALSE(rescue.held([&] {
        EXPECT_FALSE(SymbolCatalog::pixmap("magnifyingglass", 16, Qt::black).isNull());
        EXPECT_FALSE(NamedIcons::generic().isNull());
        QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton).pixmap(16);
        QIcon::fromTheme("edit-clear").pixmap(16);
        NamedIcons::icon(named("ovrik-test-red"));
        ASSERT_TRUE(test::waitFor([&] { return !NamedIcons::icon(named("ovrik-test-red")).isNull(); }));
    })) << "the main thread waited on a pipe";
    EXPECT_EQ(centre(NamedIcons::icon(named("ovrik-test-red"))), QColor(Qt::red));
    EXPECT_TRUE(log->contains("app", "cannot read the icon theme index " + pipes[0] +
                                         ": not a regular file; passing it over"));
}

// An image's size is what its header says, read before a pixel is decoded: one that says it is
// huge (a small PNG of 5600×5600 would take 120 MB once decoded) is not decoded, in a theme or
// named as a file. One within the bound is kept at 256 pixels a side.
TEST_F(NamedIconsTest, AnImageIsDecodedOnlyWithinABoundInPixels) {
    // One bit a pixel: a few kilobytes on disk, whatever its size.
    QImage huge(5600, 5600, QImage::Format_Mono);
    huge.fill(1);
    const std::string themed = appsFolder(userIcons(), "hicolor", "48x48") + "/ovrik-test-huge.png";
    ASSERT_TRUE(huge.save(QString::fromStdString(themed), "PNG"));
    const std::string named_ = home.file("huge.png");
    fsys::copy_file(themed, named_);
    ASSERT_LT(fsys::file_size(themed), IconImage::kMaxFileBytes);
    const std::string large = home.file("large.png");
    ASSERT_TRUE(filled(1024, 1024, Qt::red).save(QString::fromStdString(large), "PNG"));

    NamedIcons::icon(named("ovrik-test-huge"));
    NamedIcons::icon(file(named_));
    NamedIcons::icon(file(large));
    ASSERT_TRUE(test::waitFor([&] {
        return linesAbout(themed) == 1 && linesAbout(named_) == 1 &&
               !isGeneric(NamedIcons::icon(file(large)));
    })) << testing::PrintToString(log->messages());
    for (const auto& path : {themed, named_})
        EXPECT_TRUE(
            log->contains("app", "cannot show the icon " + path +
                                     ": 5600×5600 pixels, more than 2048×2048; showing the generic one "
                                     "instead"))
            << path;
    EXPECT_TRUE(isGeneric(NamedIcons::icon(named("ovrik-test-huge"))));
    EXPECT_TRUE(isGeneric(NamedIcons::icon(file(named_))));
    EXPECT_EQ(NamedIcons::icon(file(large)).availableSizes(), (QList<QSize>{QSize(256, 256)}));
    EXPECT_EQ(centre(NamedIcons::icon(file(large))), QColor(Qt::red));
}

// A view that draws a live icon whenever it paints is drawn again once the icon has been found,
// and paints it then; until then, the generic icon.
TEST_F(NamedIconsTest, AViewDrawingALiveIconIsDrawnAgainWhenItComes) {
    ASSERT_TRUE(filled(48, 48, Qt::blue)
                    .save(QString::fromStdString(appsFolder(userIcons(), "hicolor", "48x48") +
                                                 "/ovrik-test-live.png"),
                          "PNG"));
    IconWidget view;
    view.resize(32, 32);
    view.show();
    ASSERT_TRUE(test::waitFor([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    // Drawn at once, before the answer can come: it is handed over on the main thread's queue.
    view.icon = NamedIcons::liveIcon(named("ovrik-test-live"));
    view.repaint();
    ASSERT_EQ(view.paintings, 1);
    // The answers are not counted here: one read for the test before may come at any moment.
    EXPECT_EQ(painted(view.icon), painted(NamedIcons::generic()));
    ASSERT_TRUE(test::waitFor([&] { return view.paintings > 1; })) << "the view was not drawn again";
    EXPECT_GE(reads, 1);
    EXPECT_EQ(view.grab().toImage().pixelColor(16, 16), QColor(Qt::blue));
}

namespace {

// The program's files, but the reading of one file is held until the test lets it go, and the
// readings of another are counted.
class HeldRead : public linux_::PosixFileSystem {
public:
    HeldRead(std::string held, std::string later) : held_(std::move(held)), later_(std::move(later)) {}

    std::optional<std::string> readAtMost(const std::string& path, std::size_t limit,
                                          platform::IoError* error) const override {
        if (path == held_) {
            entered = true;
            while (!let.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            returned = true;
        } else if (path == later_) {
            ++laterReads;
        }
        return PosixFileSystem::readAtMost(path, limit, error);
    }

    mutable std::atomic<bool> entered{false}, let{false}, returned{false};
    mutable std::atomic<int> laterReads{0};

private:
    std::string held_, later_;
};

} // namespace

// The readers decode with the toolkit, which goes with the application: as the program ends, a
// reading under way is waited for and nothing more is read. Ending reading is for good, so it is
// tried in a process of its own.
TEST_F(NamedIconsTest, ReadingEndsBeforeTheApplicationGoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const std::string held = home.file("held.png"), later = home.file("later.png");
    ASSERT_TRUE(red.save(QString::fromStdString(held), "PNG"));
    ASSERT_TRUE(red.save(QString::fromStdString(later), "PNG"));
    EXPECT_EXIT(
        {
            auto files = std::make_shared<HeldRead>(held, later);
            IconSources::configure(files,
                                   IconFolders::of(home.path(), home.file(".local/share"), {systemData}));
            NamedIcons::icon(file(held));
            while (!files->entered)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::thread letGo([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                files->let = true;
            });
            NamedIcons::finishReading();
            const bool waited = files->returned.load();
            letGo.join();
            NamedIcons::icon(file(later));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QCoreApplication::processEvents();
            const bool nothingMore = files->laterReads == 0;
            std::fprintf(stderr, "waited=%d nothingMore=%d\n", waited, nothingMore);
            std::_Exit(waited && nothingMore ? 0 : 1);
        },
        testing::ExitedWithCode(0), "waited=1 nothingMore=1");
}
