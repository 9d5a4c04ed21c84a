// The two overlays as a user sees them on the real screen, with and without a compositor: read
// back from the screen over a strongly coloured window, the card hides what is behind it and its
// texts read clearly against it. The grabs are kept in out/ for people to look at.
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"
#include "support/VisibleWindows.h"
#include "ui/palette/PaletteFooter.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PalettePanel.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/palette/PaletteView.h"
#include "ui/switcher/QtSwitcherOverlayHost.h"
#include "ui/switcher/SwitcherPanel.h"
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <tuple>
#include <vector>

using namespace ovrik;

namespace {

using test::waitFor;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto r = x11::xcbReply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

bool compositorRunningOn(xcb_connection_t* c) {
    auto r = x11::xcbReply(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, internAtom(c, "_NET_WM_CM_S0")), nullptr));
    return r && r->owner != XCB_NONE;
}

// The screen's pixels in `area`, as the root window holds them (what the compositor drew, when
// one runs). Depth 24 in 32-bit little-endian pixels is QImage's RGB32 layout. (`xwd -root` is no
// witness for a window cut to a shape: it reads each window whose colormap is not the root's, as
// every window of the toolkit's has its own, as its whole rectangle, and shows black where the
// shape cuts it away.)
QImage grabScreen(xcb_connection_t* c, xcb_window_t root, QRect area) {
    auto r = x11::xcbReply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u),
                            nullptr));
    if (!r)
        return {};
    QImage image;
    if (r->depth == 24 && xcb_get_image_data_length(r.get()) == area.width() * area.height() * 4)
        image = QImage(xcb_get_image_data(r.get()), area.width(), area.height(), area.width() * 4,
                       QImage::Format_RGB32)
                    .copy();
    return image;
}

// A window of one colour over the whole screen, under everything mapped after it.
class Backdrop {
public:
    Backdrop(xcb_connection_t* c, xcb_window_t root, QSize size) : c_(c), window_(xcb_generate_id(c)) {
        const uint32_t values[] = {0xff0000, 1}; // background pixel, override-redirect
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root, 0, 0, static_cast<uint16_t>(size.width()),
                          static_cast<uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window_);
        xcb_flush(c);
    }
    ~Backdrop() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    void paint(QRgb rgb) {
        const uint32_t pixel = rgb & 0xffffff;
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c_, 1, window_, 0, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
};

// A window of one colour over `area`, painted once as it is mapped and never again, over whatever
// is below it: where anything covers it for a moment, the screen keeps what covered it.
class PaintedOnce {
public:
    PaintedOnce(xcb_connection_t* c, xcb_window_t root, QRect area, QRgb rgb)
        : c_(c), window_(xcb_generate_id(c)) {
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1}; // background, override-redirect
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window_);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t pixel = rgb & 0xffffff;
        xcb_create_gc(c, gc, window_, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t whole{0, 0, static_cast<uint16_t>(area.width()),
                                    static_cast<uint16_t>(area.height())};
        xcb_poly_fill_rectangle(c, window_, gc, 1, &whole);
        xcb_free_gc(c, gc);
        xcb_flush(c);
    }
    ~PaintedOnce() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
};

// The pixels of a card of `size` that lie wholly outside its rounded corners of `radius`, half a
// pixel clear of the curve so that no antialiased edge is among them.
std::vector<QPoint> outsideCorners(QSize size, double radius) {
    std::vector<QPoint> points;
    const int band = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < band; ++x) {
            // The pixel's point nearest to the corner's centre.
            const double dx = radius - std::clamp(radius, double(x), double(x + 1));
            const double dy = radius - std::clamp(radius, double(y), double(y + 1));
            if (std::hypot(dx, dy) < radius + 0.5)
                continue;
            const int right = size.width() - 1 - x, bottom = size.height() - 1 - y;
            points.insert(points.end(), {{x, y}, {right, y}, {x, bottom}, {right, bottom}});
        }
    return points;
}

// How well the text drawn in a region reads: the card is the commonest colour of a patch of bare
// card beside the text, the text the region's pixel of the highest contrast against it (the core
// of a glyph's stroke).
struct Reading {
    double contrast = 1;
    QColor text, card;
};

QColor commonest(const QImage& image, QRect region) {
    region = region.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

Reading readText(const QImage& image, QRect region, QRect bareCard) {
    Reading reading;
    reading.card = commonest(image, bareCard);
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c(image.pixel(x, y));
            const double contrast = theme_drawing::contrastRatio(c, reading.card);
            if (contrast > reading.contrast) {
                reading.contrast = contrast;
                reading.text = c;
            }
        }
    return reading;
}

// The card's rounded shape less a rim of two pixels, where its antialiased edge blends with
// what is behind.
QRegion cardInterior(QSize size, double radius) {
    const QRegion card(
        theme_drawing::roundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius).toFillPolygon().toPolygon());
    QRegion inner = card;
    for (int dx : {-2, 0, 2})
        for (int dy : {-2, 0, 2})
            inner &= card.translated(dx, dy);
    return inner;
}

double luminanceOf(const QColor& c) {
    return theme_drawing::contrastRatio(c, Qt::black) / 21.0;
}

// What shows through the card: the largest change of a pixel inside `shape` between a grab over
// red and a grab over green, as a fraction of the change behind it (0: nothing shows through).
double showThrough(const QImage& overRed, const QImage& overGreen, const QRegion& shape) {
    double worst = 0;
    for (const QRect& r : shape)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor a = overRed.pixelColor(x, y), b = overGreen.pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                worst = std::max(worst, d / 255.0);
            }
    return worst;
}

QString outPath(const QString& name) {
    const QString dir = QStringLiteral(OVRIK_SOURCE_DIR "/out");
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

struct Look {
    const char* name;
    ThemePreset preset;
    HUDTheme scheme;
    std::optional<bool> dark; // the scheme the card must show; none: the desktop's
    bool translucent;         // the look lets a little of what is behind through, where it can
    bool filled = false;      // the selection is filled even where the preset outlines it
};

const Look looks[] = {
    {"default", ThemePreset::followSystem, HUDTheme::system, std::nullopt, true},
    {"system-dark", ThemePreset::followSystem, HUDTheme::dark, true, true},
    {"system-light", ThemePreset::followSystem, HUDTheme::light, false, true},
    {"tokyo-night", ThemePreset::tokyoNight, HUDTheme::system, true, false},
    {"catppuccin-latte", ThemePreset::catppuccinLatte, HUDTheme::system, false, false},
    {"frostglass", ThemePreset::frostglass, HUDTheme::system, true, true},
    {"catppuccin-latte-filled", ThemePreset::catppuccinLatte, HUDTheme::system, false, false, true},
};

Appearance appearanceOf(const Look& look) {
    Appearance a = Appearance::defaultValue();
    a.themePreset = look.preset;
    a.theme = look.scheme;
    if (look.filled)
        a.selectionFilled = true;
    return a;
}

class OverlayScreenTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(conn);
        const bool wanted = GetParam();
        if (compositorRunningOn(desk.xcb()) != wanted) {
            if (!wanted)
                GTEST_SKIP() << "the session runs its own compositor";
            compositor = test::XDesktop::spawn({"xcompmgr"});
            ASSERT_GT(compositor, 0);
            ASSERT_TRUE(waitFor([&] { return compositorRunningOn(desk.xcb()); }));
        }
        // The caret stays put, so that two grabs differ only by what is behind the card.
        QApplication::setCursorFlashTime(0);
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(desk.xcb())).data;
        screenSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
        backdrop = std::make_unique<Backdrop>(desk.xcb(), desk.root(), screenSize);
    }
    void TearDown() override {
        backdrop.reset();
        if (compositor > 0) {
            ::kill(compositor, SIGTERM);
            ::waitpid(compositor, nullptr, 0);
            EXPECT_TRUE(waitFor([&] { return !compositorRunningOn(desk.xcb()); }));
        }
    }

    // Paints the backdrop and waits until the screen shows it beside `area` and the grab of
    // `area` holds still.
    QImage settledGrab(QRgb behind, QRect area) {
        backdrop->paint(behind);
        const QRect beside(area.center().x(), area.top() - 3, 1, 1);
        return stillGrab(area, [&] {
            const QImage side = grabScreen(desk.xcb(), desk.root(), beside);
            return !side.isNull() && (side.pixel(0, 0) & 0xffffff) == (behind & 0xffffff);
        });
    }

    // The grab of `area` once `ready` holds and the grab holds still.
    QImage stillGrab(QRect area, const std::function<bool()>& ready) {
        QImage last;
        QImage settled;
        int stillGrabs = 0;
        waitFor([&] {
            if (!ready())
                return false;
            QImage now = grabScreen(desk.xcb(), desk.root(), area);
            stillGrabs = !now.isNull() && now == last ? stillGrabs + 1 : 0;
            last = std::move(now);
            if (stillGrabs >= 4)
                settled = last;
            return stillGrabs >= 4;
        });
        return settled;
    }

    // Grabs `window` over red and over green, keeps both, and checks that the card hides what is
    // behind it: entirely where it is opaque, nearly where the look is translucent and a
    // compositor blends it.
    QImage grabOverBackdrops(QWidget& window, double radius, const QString& name, bool translucent) {
        const QRect area = window.geometry();
        // The fade-in has reached the window server: the window's opacity is full.
        EXPECT_TRUE(waitFor([&] { return fullyOpaque(static_cast<xcb_window_t>(window.winId())); }));
        const QImage red = settledGrab(qRgb(255, 0, 0), area);
        const QImage green = settledGrab(qRgb(0, 255, 0), area);
        EXPECT_FALSE(red.isNull() || green.isNull()) << name.toStdString();
        if (red.isNull() || green.isNull())
            return {};
        const QString mode = GetParam() ? QStringLiteral("composited") : QStringLiteral("opaque");
        red.save(outPath(name + "-" + mode));
        const double through = showThrough(red, green, cardInterior(window.size(), radius));
        if (GetParam() && translucent)
            EXPECT_LE(through, 0.1) << name.toStdString();
        else
            EXPECT_EQ(through, 0) << name.toStdString();
        return red;
    }

    // Where the card's rounded corners leave the window's rectangle, the screen shows `behind`, the
    // colour of the window under the overlay: the overlay never covered it there.
    void expectCornersShow(QWidget& window, double radius, QRgb behind, const std::string& what) {
        const QRect area = window.geometry();
        EXPECT_TRUE(waitFor([&] { return fullyOpaque(static_cast<xcb_window_t>(window.winId())); })) << what;
        const QImage image = stillGrab(area, [] { return true; });
        ASSERT_FALSE(image.isNull()) << what;
        const std::vector<QPoint> outside = outsideCorners(area.size(), radius);
        ASSERT_GE(outside.size(), 4u * 20) << what; // the corners leave room to look at
        int unlike = 0;
        QColor first;
        for (const QPoint& p : outside) {
            if ((image.pixel(p) & 0xffffff) == (behind & 0xffffff))
                continue;
            if (unlike++ == 0)
                first = image.pixelColor(p);
        }
        EXPECT_EQ(unlike, 0) << what << ": " << unlike << " of " << outside.size() << " pixels, the first "
                             << first.name().toStdString() << ", for " << QColor(behind).name().toStdString();
        if (unlike)
            image.save(outPath(QString::fromStdString("corners-" + what)));
    }

    // An App Switcher overlay of `count` windows titled "terminal 1"... presented through `host`
    // over `model`, and its panel once the window shows it whole and at rest (null if it never did).
    SwitcherPanel* presentTerminals(QtSwitcherOverlayHost& host,
                                    const std::shared_ptr<SwitcherViewModel>& model, uint32_t count,
                                    std::shared_ptr<SwitcherOverlayPanel>& overlay) {
        model->setAppName("Terminal");
        std::vector<SwitcherItem> items;
        for (uint32_t i = 0; i < count; ++i)
            items.push_back({100 + i, "terminal " + std::to_string(i + 1)});
        model->setItems(items);
        model->setSelection(0);
        overlay = host.makePanel(model);
        overlay->present(HUDPlacement::mouseScreen);
        SwitcherPanel* panel = nullptr;
        const bool atRest = waitFor([&] {
            if (auto shown = test::visibleWindows<SwitcherPanel>(); !shown.empty())
                panel = shown.back();
            return panel && panel->view() && panel->view()->rowCount() == count &&
                   panel->windowOpacity() == 1 && panel->view()->entranceFrame().opacity == 1 &&
                   panel->view()->entranceFrame().scale == 1;
        });
        return atRest ? panel : nullptr;
    }

    bool fullyOpaque(xcb_window_t w) {
        auto r = x11::xcbReply(xcb_get_property_reply(
            desk.xcb(),
            xcb_get_property(desk.xcb(), 0, w, internAtom(desk.xcb(), "_NET_WM_WINDOW_OPACITY"),
                             XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        return !r || r->value_len == 0 ||
               *static_cast<uint32_t*>(xcb_get_property_value(r.get())) == 0xffffffffu;
    }

    void expectReadable(const QImage& image, const QRect& region, const QRect& bareCard,
                        const std::string& what) {
        const Reading r = readText(image, region, bareCard);
        EXPECT_GE(r.contrast, 4.5) << what << ": " << r.text.name().toStdString() << " on "
                                   << r.card.name().toStdString();
    }

    // A filled selection: along the selected row's top edge, where its highlight is brightest,
    // and its bottom edge, where the gradient is bare, the screen shows the gradient from one end
    // to the other; the colour its text is drawn in reads at 4.5:1 on all of it.
    void expectSelectionCarries(const QImage& image, const QRect& row, double radius, const QColor& ink,
                                const std::string& what) {
        double least = 21;
        QColor worst;
        for (int y : {row.top() + 2, row.bottom() - 2})
            for (int x = row.left() + static_cast<int>(radius) + 2; x <= row.right() - radius - 2; ++x) {
                const QColor under = image.pixelColor(x, y);
                const double contrast = theme_drawing::contrastRatio(theme_drawing::over(ink, under), under);
                if (contrast < least) {
                    least = contrast;
                    worst = under;
                }
            }
        EXPECT_GE(least, 4.5) << what << ": " << ink.name(QColor::HexArgb).toStdString() << " on "
                              << worst.name().toStdString();
    }

    // The glyphs on the key caps: the colour they are drawn in, `ink`, reads at 4.5:1 on each cap
    // as the screen shows it (the commonest colour of its rectangle), and the glyph's strongest
    // pixel lies on the way from the cap to that colour, most of the way (a glyph of ten pixels
    // has no stroke the full width of a pixel, so its own pixels fall short of its colour).
    void expectCapsReadable(const QImage& image, const QList<QRect>& caps, const QColor& ink,
                            const std::string& what) {
        for (qsizetype i = 0; i < caps.size(); ++i) {
            const std::string name = what + " key cap " + std::to_string(i);
            const Reading r = readText(image, caps[i].adjusted(2, 1, -2, -1), caps[i]);
            const QColor drawn = theme_drawing::over(ink, r.card);
            EXPECT_GE(theme_drawing::contrastRatio(drawn, r.card), 4.5)
                << name << ": " << drawn.name().toStdString() << " on " << r.card.name().toStdString();
            double least = 1, most = 0;
            for (auto [to, from, at] : {std::tuple{drawn.red(), r.card.red(), r.text.red()},
                                        std::tuple{drawn.green(), r.card.green(), r.text.green()},
                                        std::tuple{drawn.blue(), r.card.blue(), r.text.blue()}})
                if (std::abs(to - from) > 24) {
                    const double share = static_cast<double>(at - from) / (to - from);
                    least = std::min(least, share);
                    most = std::max(most, share);
                }
            EXPECT_GE(least, 0.5) << name << ": " << r.text.name().toStdString() << " drawn for "
                                  << drawn.name().toStdString() << " on " << r.card.name().toStdString();
            EXPECT_LE(most, 1.05) << name;
        }
    }

    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    std::shared_ptr<qt::QtSystemAppearance> system = std::make_shared<qt::QtSystemAppearance>();
    pid_t compositor = -1;
    QSize screenSize;
    std::unique_ptr<Backdrop> backdrop;
};

std::vector<PaletteItem> paletteRows() {
    std::vector<PaletteItem> rows;
    const char* titles[][2] = {{"Inbox — Mail", "Mail"},
                               {"~/src/ovrik — build", "Terminal"},
                               {"Release notes.txt", "Text Editor"},
                               {"Quarterly report.ods", "Spreadsheet"},
                               {"Kernel mailing list", "Browser"}};
    uint32_t id = 1;
    for (const auto& [title, app] : titles) {
        PaletteItem it;
        it.id = id++;
        it.windowTitle = title;
        it.appName = app;
        rows.push_back(it);
    }
    return rows;
}

} // namespace

TEST_P(OverlayScreenTest, PaletteCardHidesWhatIsBehindAndItsTextReads) {
    auto displays = std::make_shared<x11::X11Displays>(conn);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        auto model = std::make_shared<PaletteViewModel>();
        model->setAppearance(appearanceOf(look));
        model->setItems(paletteRows());
        model->setQuery("re");
        model->setSelection(0);
        auto* view = new PaletteView(model, {}, rt, system);
        PalettePanel panel(model, view, nullptr, displays, x11::X11Compositor(conn).running());
        EXPECT_EQ(panel.compositing(), GetParam());
        panel.present(HUDPlacement::mouseScreen);
        ASSERT_TRUE(waitFor([&] {
            const auto frame = view->entranceFrame();
            return panel.isVisible() && model->isPresented() && frame.opacity == 1 && frame.scale == 1 &&
                   panel.windowOpacity() == 1;
        }));
        const QImage image = grabOverBackdrops(panel, 16 * model->appearance().scale,
                                               QStringLiteral("palette-%1").arg(look.name), look.translucent);
        if (image.isNull())
            continue;

        auto inPanel = [&](QWidget* w, QRect r) { return r.translated(w->mapTo(&panel, QPoint(0, 0))); };
        // Right of the short query, the field is bare card.
        const QRect field = inPanel(view->searchField(), view->searchField()->rect());
        const QRect besideQuery = field.adjusted(field.width() / 2, 0, 0, 0);
        expectReadable(image, field, besideQuery, "query");
        if (look.dark) {
            EXPECT_EQ(luminanceOf(commonest(image, besideQuery)) < 0.2, *look.dark);
        }
        // The unselected rows' titles and application names, right of the icon; the rows' far
        // ends are bare card.
        PaletteList* list = view->list();
        for (int i = 1; i < static_cast<int>(model->items().size()); ++i) {
            const QRect row = inPanel(list->viewport(),
                                      list->rowRect(i).translated(0, -list->verticalScrollBar()->value()));
            expectReadable(image, row.adjusted(12 + 26 + 10, 0, 0, 0),
                           row.adjusted(row.width() - 60, 0, 0, 0), "row " + std::to_string(i));
        }
        if (view->look().selectionFilled()) {
            const QRect selected = inPanel(
                list->viewport(), list->rowRect(0).translated(0, -list->verticalScrollBar()->value()));
            const double radius = 9 * model->appearance().scale;
            expectSelectionCarries(image, selected, radius, view->look().selectionInk, "selected title");
            expectSelectionCarries(image, selected, radius, view->look().selectionInkSecondary,
                                   "selected application name");
        }
        // The key hints' labels and the count, below the footer's hairline; the card between
        // the hints and the count is bare.
        const QRect footer = inPanel(view->footer(), view->footer()->rect().adjusted(0, 2, 0, 0));
        expectReadable(image, footer,
                       footer.adjusted(footer.width() * 6 / 10, 0, -footer.width() * 3 / 10, 0), "footer");
        QList<QRect> caps;
        for (const QRectF& cap : view->footer()->capRects())
            caps << inPanel(view->footer(), cap.toAlignedRect());
        expectCapsReadable(image, caps, view->look().textSecondary, "footer");
        panel.hideNow();
    }
}

TEST_P(OverlayScreenTest, SwitcherCardHidesWhatIsBehindAndItsTextReads) {
    QtSwitcherOverlayHost host(rt, system, std::make_shared<x11::X11Compositor>(conn));
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        auto model = std::make_shared<SwitcherViewModel>();
        model->setAppearance(appearanceOf(look));
        model->setAppName("Terminal");
        model->setItems({{101, "~/src/ovrik — build"}, {102, "Release notes"}, {103, "htop"}});
        model->setSelection(0);
        auto overlay = host.makePanel(model);
        overlay->present(HUDPlacement::mouseScreen);
        SwitcherPanel* panel = nullptr;
        ASSERT_TRUE(waitFor([&] {
            if (auto shown = test::visibleWindows<SwitcherPanel>(); !shown.empty())
                panel = shown.back();
            return panel && panel->view() && panel->windowOpacity() == 1 &&
                   panel->view()->entranceFrame().opacity == 1 && panel->view()->entranceFrame().scale == 1;
        }));
        EXPECT_EQ(panel->compositing(), GetParam());
        SwitcherView* view = panel->view();
        const QImage image =
            grabOverBackdrops(*panel, view->layout().cardRadius, QStringLiteral("switcher-%1").arg(look.name),
                              look.translucent);
        if (!image.isNull()) {
            auto inPanel = [&](QRectF r) {
                return r.toAlignedRect().translated(view->mapTo(panel, QPoint(0, 0)));
            };
            // The name, with bare card between it and the window count.
            const QRectF header = view->headerRect();
            const QRect name = inPanel(header.adjusted(0, 0, -header.width() * 0.4, 0));
            const QRect besideName =
                inPanel(header.adjusted(header.width() * 0.45, 0, -header.width() * 0.4, 0));
            expectReadable(image, name, besideName, "application name");
            if (look.dark) {
                EXPECT_EQ(luminanceOf(commonest(image, besideName)) < 0.2, *look.dark);
            }
            for (size_t i = 1; i < view->rowCount(); ++i) {
                const QRect row = inPanel(view->rowRect(i));
                expectReadable(image, row.adjusted(30, 0, 0, 0), row.adjusted(row.width() - 60, 0, 0, 0),
                               "row " + std::to_string(i));
            }
            if (view->look().selectionFilled)
                expectSelectionCarries(image, inPanel(view->rowRect(0)), view->layout().rowRadius,
                                       view->look().selectionInk, "selected title");
            // The hints leave the footer's far end bare.
            const QRect footer = inPanel(view->footerRect());
            expectReadable(image, footer, footer.adjusted(footer.width() - 40, 0, 0, 0), "footer");
            QList<QRect> caps;
            for (const QRectF& cap : view->footerCapRects())
                caps << inPanel(cap);
            expectCapsReadable(image, caps, view->look().textSecondary, "footer");
        }
        overlay->teardown();
        overlay.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(OverlayScreenTest, ListsThatOverflowDrawTheirScrollBarFromTheTheme) {
    auto displays = std::make_shared<x11::X11Displays>(conn);
    QtSwitcherOverlayHost host(rt, system, std::make_shared<x11::X11Compositor>(conn));
    for (const Look* look : {&looks[3], &looks[4]}) { // a dark and a light preset
        SCOPED_TRACE(look->name);
        // The search switcher: 40 windows, more than its list shows.
        auto paletteModel = std::make_shared<PaletteViewModel>();
        paletteModel->setAppearance(appearanceOf(*look));
        std::vector<PaletteItem> rows;
        for (uint32_t i = 0; i < 40; ++i)
            rows.push_back(paletteRows()[i % 5]), rows.back().id = i + 1;
        paletteModel->setItems(rows);
        paletteModel->setSelection(0);
        auto* view = new PaletteView(paletteModel, {}, rt, system);
        PalettePanel panel(paletteModel, view, nullptr, displays, x11::X11Compositor(conn).running());
        panel.present(HUDPlacement::mouseScreen);
        ASSERT_TRUE(waitFor([&] {
            return panel.isVisible() && view->entranceFrame().opacity == 1 &&
                   view->entranceFrame().scale == 1 && panel.windowOpacity() == 1;
        }));
        const double radius = 16 * paletteModel->appearance().scale;
        const QImage image =
            grabOverBackdrops(panel, radius, QStringLiteral("palette-overflow-%1").arg(look->name), false);
        if (!image.isNull()) {
            PaletteList* list = view->list();
            const QRect knob = list->scrollKnob().translated(list->mapTo(&panel, QPoint(0, 0)));
            ASSERT_FALSE(knob.isEmpty());
            // No trough: down the bar's column, below the knob, the card shows as it does just left
            // of the bar (up to the card's border, which the bar touches). The toolkit's own bar
            // fills that column with its pale trough on every card.
            const QRect bar(knob.left(), knob.bottom() + 1, knob.width() - 2,
                            list->mapTo(&panel, QPoint(0, list->height())).y() - knob.bottom() - 1);
            int unlikeCard = 0;
            for (int y = bar.top(); y <= bar.bottom(); ++y)
                for (int x = bar.left(); x <= bar.right(); ++x) {
                    const QColor here = image.pixelColor(x, y), card = image.pixelColor(bar.left() - 6, y);
                    const bool unlike =
                        std::max({std::abs(here.red() - card.red()), std::abs(here.green() - card.green()),
                                  std::abs(here.blue() - card.blue())}) > 6;
                    unlikeCard += unlike;
                }
            EXPECT_EQ(unlikeCard, 0);
            // The knob: the secondary text at half strength over the card below it.
            const int x = knob.right() - 3;
            QColor ink = view->look().textSecondary;
            ink.setAlphaF(0.5);
            const QColor expected = theme_drawing::over(ink, image.pixelColor(x, knob.bottom() + 4));
            const QColor drawn = image.pixelColor(x, knob.bottom() - 4);
            EXPECT_LE(
                std::max({std::abs(drawn.red() - expected.red()), std::abs(drawn.green() - expected.green()),
                          std::abs(drawn.blue() - expected.blue())}),
                3)
                << drawn.name().toStdString() << " for " << expected.name().toStdString();
            QList<QRect> caps;
            for (const QRectF& cap : view->footer()->capRects())
                caps << cap.toAlignedRect().translated(view->footer()->mapTo(&panel, QPoint(0, 0)));
            expectCapsReadable(image, caps, view->look().textSecondary, "search switcher footer");
        }
        panel.hideNow();

        // The App Switcher: 60 windows, more than the screen's height holds.
        auto model = std::make_shared<SwitcherViewModel>();
        model->setAppearance(appearanceOf(*look));
        std::shared_ptr<SwitcherOverlayPanel> overlay;
        SwitcherPanel* switcher = presentTerminals(host, model, 60, overlay);
        ASSERT_NE(switcher, nullptr);
        SwitcherView* switcherView = switcher->view();
        EXPECT_TRUE(switcherView->layout().needsScroll);
        const QImage overlayImage =
            grabOverBackdrops(*switcher, switcherView->layout().cardRadius,
                              QStringLiteral("switcher-overflow-%1").arg(look->name), false);
        if (!overlayImage.isNull()) {
            QList<QRect> caps;
            for (const QRectF& cap : switcherView->footerCapRects())
                caps << cap.toAlignedRect().translated(switcherView->mapTo(switcher, QPoint(0, 0)));
            expectCapsReadable(overlayImage, caps, switcherView->look().textSecondary, "App Switcher footer");
        }
        overlay->teardown();
        overlay.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each presentation over a window painted once just before it, in another light colour: the first
// presentation in the window made ahead of the first chord, then the same window again for a card
// taller and then shorter than the last one. A corner shown square for a moment, or cut to the
// size of another card, leaves the card's pixels (or black) where what is behind should show.
TEST_P(OverlayScreenTest, CornersOutsideTheCardShowWhatIsBehind) {
    const QRect screen(QPoint(0, 0), screenSize);
    const QRgb behind[] = {qRgb(0xd4, 0xe6, 0xf7), qRgb(0xf3, 0xe4, 0xc8), qRgb(0xd9, 0xf0, 0xd2)};
    QtSwitcherOverlayHost host(rt, system, std::make_shared<x11::X11Compositor>(conn));
    auto preview = std::make_shared<SwitcherViewModel>();
    preview->setAppName("Ovrik");
    preview->setItems({{0, "Window 1"}, {1, "Window 2"}, {2, "Window 3"}});
    host.layoutPreview(preview);
    const size_t rows[] = {3, 7, 2};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string what = "switcher-" + std::to_string(i + 1);
        PaintedOnce under(desk.xcb(), desk.root(), screen, behind[i]);
        std::shared_ptr<SwitcherOverlayPanel> overlay;
        SwitcherPanel* panel = presentTerminals(host, std::make_shared<SwitcherViewModel>(),
                                                static_cast<uint32_t>(rows[i]), overlay);
        ASSERT_NE(panel, nullptr) << what;
        expectCornersShow(*panel, panel->view()->layout().cardRadius, behind[i], what);
        overlay->teardown();
        overlay.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The search switcher, kept from one opening to the next as its host keeps it.
    auto displays = std::make_shared<x11::X11Displays>(conn);
    auto model = std::make_shared<PaletteViewModel>();
    auto* view = new PaletteView(model, {}, rt, system);
    PalettePanel panel(model, view, nullptr, displays, x11::X11Compositor(conn).running());
    const size_t paletteRowCounts[] = {5, 2};
    for (size_t i = 0; i < std::size(paletteRowCounts); ++i) {
        const std::string what = "palette-" + std::to_string(i + 1);
        PaintedOnce under(desk.xcb(), desk.root(), screen, behind[i]);
        auto rowsShown = paletteRows();
        rowsShown.resize(paletteRowCounts[i]);
        model->setItems(rowsShown);
        model->setSelection(0);
        panel.present(HUDPlacement::mouseScreen);
        ASSERT_TRUE(waitFor([&] {
            const auto frame = view->entranceFrame();
            return panel.isVisible() && model->isPresented() && frame.opacity == 1 && frame.scale == 1 &&
                   panel.windowOpacity() == 1;
        })) << what;
        expectCornersShow(panel, 16 * model->appearance().scale, behind[i], what);
        panel.hideNow();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, OverlayScreenTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Composited") : std::string("Opaque");
                         });
