/*
 * Turns symbol names into tinted square images. Each name maps through a fixed table to either an
 * SVG resource compiled into the program or a freedesktop theme name. render() draws whichever the
 * entry holds, centred and keeping its aspect ratio, into a transparent image that pixmap() then
 * recolours. Theme symbols go through themed(), which finds the file with IconSources' system
 * lookup, reads it through the bounded reader and keeps the bytes or decoded image per name;
 * systemIcon() does the same for full-colour icons at two sizes. Both caches are emptied whenever
 * IconSources::generation() changes, so new sources are seen on the next call.
 */
#include "ui/SymbolCatalog.h"

#include "ui/IconImage.h"
#include "ui/IconSources.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <map>

namespace ovrik {

namespace {

// Either an SVG among our resources (":/symbols/...") or a name in the freedesktop icon theme.
struct Entry {
    // Each table entry sets one of the two; render() tries the resource first, so an entry with
    // both would never reach its theme name.
    QString resource;
    QString themeName;
};

// Several names share one file or theme name, e.g. "arrow.up.circle" and "arrow.up.circle.fill"
// both become "go-up-symbolic". Being a std::map, the table hands names() its keys in sorted
// order.
const std::map<QString, Entry>& entries() {
    static const std::map<QString, Entry> table = {
        {"app.dashed", {":/symbols/square.dashed.svg", {}}},
        {"arrow.clockwise", {{}, "view-refresh-symbolic"}},
        {"arrow.down.circle", {":/symbols/arrow.down.circle.svg", {}}},
        {"arrow.up.circle", {{}, "go-up-symbolic"}},
        {"arrow.up.circle.fill", {{}, "go-up-symbolic"}},
        {"arrow.up.right", {":/symbols/arrow.up.right.svg", {}}},
        {"bolt.fill", {":/symbols/bolt.fill.svg", {}}},
        {"checkmark", {":/symbols/checkmark.svg", {}}},
        {"checkmark.circle", {{}, "emblem-ok-symbolic"}},
        {"checkmark.circle.fill", {{}, "emblem-ok-symbolic"}},
        {"checkmark.seal.fill", {{}, "emblem-default-symbolic"}},
        {"chevron.right", {":/symbols/chevron.right.svg", {}}},
        {"circle", {":/symbols/circle.svg", {}}},
        {"circle.fill", {":/symbols/circle.fill.svg", {}}},
        {"doc.text", {{}, "text-x-generic-symbolic"}},
        {"exclamationmark.circle.fill", {{}, "dialog-warning-symbolic"}},
        {"exclamationmark.triangle.fill", {{}, "dialog-warning-symbolic"}},
        {"gearshape", {{}, "emblem-system-symbolic"}},
        {"gearshape.fill", {{}, "emblem-system-symbolic"}},
        {"hammer.fill", {":/symbols/hammer.fill.svg", {}}},
        {"hourglass", {{}, "content-loading-symbolic"}},
        {"house.fill", {{}, "go-home-symbolic"}},
        {"info.circle", {{}, "dialog-information-symbolic"}},
        {"info.circle.fill", {":/symbols/info.circle.fill.svg", {}}},
        {"keyboard.fill", {{}, "input-keyboard-symbolic"}},
        {"ladybug.fill", {":/symbols/ladybug.fill.svg", {}}},
        {"lightbulb.fill", {":/symbols/lightbulb.fill.svg", {}}},
        {"list.bullet.rectangle.fill", {{}, "view-list-bullet-symbolic"}},
        {"lock.open", {{}, "changes-allow-symbolic"}},
        {"macwindow", {":/symbols/macwindow.svg", {}}},
        {"macwindow.on.rectangle", {":/symbols/macwindow.on.rectangle.svg", {}}},
        {"magnifyingglass", {{}, "edit-find-symbolic"}},
        {"paintbrush.fill", {":/symbols/paintbrush.fill.svg", {}}},
        {"paintpalette.fill", {":/symbols/paintpalette.fill.svg", {}}},
        {"plus", {{}, "list-add-symbolic"}},
        {"power", {{}, "system-shutdown-symbolic"}},
        {"questionmark.circle.fill", {":/symbols/questionmark.circle.fill.svg", {}}},
        {"rectangle.split.3x1.fill", {":/symbols/rectangle.split.3x1.fill.svg", {}}},
        {"return", {":/symbols/return.svg", {}}},
        {"sparkles", {":/symbols/sparkles.svg", {}}},
        {"square.dashed", {":/symbols/square.dashed.svg", {}}},
        {"keyboard", {{}, "input-keyboard-symbolic"}},
        {"pencil", {{}, "document-edit-symbolic"}},
        {"trash", {{}, "user-trash-symbolic"}},
        {"record.circle", {{}, "media-record-symbolic"}},
        {"minus.circle.fill", {":/symbols/minus.circle.fill.svg", {}}},
        {"square.and.arrow.up", {":/symbols/square.and.arrow.up.svg", {}}},
        {"square.and.arrow.down", {":/symbols/square.and.arrow.down.svg", {}}},
        {"square.grid.2x2.fill", {{}, "view-app-grid-symbolic"}},
        {"rectangle.split.3x1", {":/symbols/rectangle.split.3x1.svg", {}}},
        {"exclamationmark.triangle", {{}, "dialog-warning-symbolic"}},
        {"display", {{}, "video-display-symbolic"}},
        {"menubar.dock.rectangle", {":/symbols/menubar.dock.rectangle.svg", {}}},
        {"number", {":/symbols/number.svg", {}}},
        {"doc.on.doc", {{}, "edit-copy-symbolic"}},
        {"arrow.down.doc", {{}, "edit-paste-symbolic"}},
        {"exclamationmark.circle", {{}, "dialog-error-symbolic"}},
    };
    return table;
}

// A symbol of the icon themes, found and read once: the lookup walks many folders.
struct ThemeSymbol {
    // The theme's SVG kept as raw bytes, so QSvgRenderer can draw it sharp at whatever size is
    // asked for later.
    QByteArray svg;
    QImage image; // when the theme's file is no SVG
    // A missing, unread or undecodable file leaves both empty, and the symbol reports not found;
    // such a symbol is still cached, so it is not looked for again until the generation changes.
    bool found() const { return !svg.isEmpty() || !image.isNull(); }
};

// The size symbols are looked up at; their themes draw them as scalable images.
constexpr int kSymbolLookupSize = 32;

const ThemeSymbol& themed(const QString& name) {
    // Allocated with new and never deleted, so the map is not destroyed at exit while references
    // handed out from it may still be held.
    static std::map<QString, ThemeSymbol>& cache = *new std::map<QString, ThemeSymbol>;
    static int generation = 0;
    if (IconSources::generation() != generation) {
        cache.clear();
        generation = IconSources::generation();
    }
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    const auto lookup = IconSources::system();
    const auto files = IconSources::files();
    ThemeSymbol symbol;
    // When a lookup exists but no reader does, nothing is read, yet the empty symbol is still
    // cached below until the generation changes.
    if (lookup && files) {
        if (auto path = lookup->find(name.toStdString(), kSymbolLookupSize, IconSources::themes())) {
            if (auto bytes = files->readAtMost(*path, IconImage::kMaxFileBytes)) {
                // Chosen by the path's extension alone, case-sensitively: ".svg" keeps the bytes
                // for vector drawing, any other file is decoded here once into a raster image.
                if (path->ends_with(".svg"))
                    symbol.svg = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
                else
                    symbol.image = IconImage::decode(*bytes, 256).image;
            }
        }
    }
    // Kept only once the folders are known: a symbol asked for before is looked for again.
    static const ThemeSymbol unknown;
    // With no lookup the shared empty symbol is returned and nothing is cached, so the name is
    // looked up afresh once system() has folders.
    if (!lookup)
        return unknown;
    return cache.emplace(name, std::move(symbol)).first->second;
}

// A pointer into the static table, which never changes, so it stays valid for the program's life.
const Entry* find(const QString& name) {
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : &it->second;
}

// Whatever cannot be drawn (a theme symbol not found) leaves the image fully transparent, so
// pixmap() still returns a blank, non-null pixmap.
QImage render(const Entry& entry, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!entry.resource.isEmpty()) {
        // The resource's own size is fitted into the square and centred: a 24×20 SVG into 48×48 px
        // becomes 48×40 drawn at y = 4.
        QSvgRenderer svg(entry.resource);
        QSizeF size = svg.defaultSize();
        size.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        svg.render(&p,
                   QRectF(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2),
                          size));
    } else if (const ThemeSymbol& symbol = themed(entry.themeName); !symbol.svg.isEmpty()) {
        QSvgRenderer svg(symbol.svg);
        QSizeF size = svg.defaultSize();
        // A theme SVG that declares no size of its own is fitted to the whole square.
        if (size.isEmpty())
            size = QSizeF(pixels);
        size.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        svg.render(&p,
                   QRectF(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2),
                          size));
    } else if (!symbol.image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Smooth scaling both up and down, e.g. a 256 px raster drawn into a 20 px square, then
        // centred like the SVGs.
        const QImage scaled = symbol.image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(
            QPointF((pixels.width() - scaled.width()) / 2.0, (pixels.height() - scaled.height()) / 2.0),
            scaled);
    }
    return image;
}

} // namespace

QIcon SymbolCatalog::systemIcon(const QString& iconName) {
    // The same generation-checked, never-freed cache as themed(), but holding finished QIcons.
    static std::map<QString, QIcon>& cache = *new std::map<QString, QIcon>;
    static int generation = 0;
    if (IconSources::generation() != generation) {
        cache.clear();
        generation = IconSources::generation();
    }
    if (auto it = cache.find(iconName); it != cache.end())
        return it->second;
    const auto lookup = IconSources::system();
    const auto files = IconSources::files();
    // Unlike themed(), nothing is cached while the sources are unknown, so a later call looks
    // again.
    if (!lookup || !files)
        return {};
    // A small and a large image, so that each size is drawn from the nearer one.
    QIcon icon;
    std::string previous;
    // When both sizes resolve to the same file, `previous` skips the second read so one image is
    // not added twice. When neither size finds a readable image, a null icon is cached.
    for (const int size : {32, 256}) {
        auto path = lookup->find(iconName.toStdString(), size, IconSources::themes());
        if (!path || *path == previous)
            continue;
        previous = *path;
        const IconImage image = IconImage::read(*files, *path, 256);
        if (!image.image.isNull())
            icon.addPixmap(QPixmap::fromImage(image.image));
    }
    return cache.emplace(iconName, icon).first->second;
}

QStringList SymbolCatalog::names() {
    QStringList out;
    for (auto& [name, entry] : entries())
        out << name;
    return out;
}

bool SymbolCatalog::contains(const QString& name) {
    return find(name) != nullptr;
}

// A resource is checked by parsing its SVG; a theme name by themed(), which reads and caches the
// file as a side effect.
bool SymbolCatalog::resolves(const QString& name) {
    auto entry = find(name);
    if (!entry)
        return false;
    if (!entry->resource.isEmpty())
        return QSvgRenderer(entry->resource).isValid();
    return themed(entry->themeName).found();
}

void SymbolCatalog::paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color) {
    if (rect.isEmpty())
        return;
    // Device pixels per point come from the paint device, or 1 when the painter has none.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The symbol is a square of the rect's shorter side, centred: a 40×20 rect at the origin gets
    // a 20×20 square at x = 10.
    const double side = std::min(rect.width(), rect.height());
    const QPixmap pm = pixmap(name, side, color, dpr);
    if (pm.isNull())
        return;
    // Target in points, source in device pixels, so a pixmap rendered at 2× is drawn into the
    // logical square without blurring.
    painter.drawPixmap(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), pm,
                       QRectF(pm.rect()));
}

QPixmap SymbolCatalog::pixmap(const QString& name, double size, const QColor& color,
                              double devicePixelRatio) {
    auto entry = find(name);
    // Rounded up to whole device pixels: 11.5 points at 2× is 23 px, 10.3 at 1.5× is 15.45 and
    // becomes 16.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    // An unknown name or a size of zero yields a null pixmap, which paint() skips.
    if (!entry || pixels <= 0)
        return {};
    QImage image = render(*entry, QSize(pixels, pixels));
    // Keep the symbol's coverage, take the colour asked for.
    QPainter tint(&image);
    // SourceIn keeps each pixel's alpha and replaces its colour, so any theme icon, even a
    // coloured one, becomes one flat colour shaped like the symbol.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    QPixmap pm = QPixmap::fromImage(image);
    // Lets callers size the pixmap in points: 23 px at 2× reports 11.5.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

} // namespace ovrik
