#include "ui/SymbolCatalog.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>

namespace ovrik {

namespace {

// Either an SVG among our resources (":/symbols/...") or a name in the freedesktop icon theme.
struct Entry {
    QString resource;
    QString themeName;
};

const std::map<QString, Entry>& entries() {
    static const std::map<QString, Entry> table = {
        {"arrow.clockwise", {{}, "view-refresh-symbolic"}},
        {"arrow.down.circle", {{}, "go-down-symbolic"}},
        {"arrow.up.circle", {{}, "go-up-symbolic"}},
        {"checkmark", {":/symbols/checkmark.svg", {}}},
        {"checkmark.circle", {{}, "emblem-ok-symbolic"}},
        {"checkmark.circle.fill", {{}, "emblem-ok-symbolic"}},
        {"checkmark.seal.fill", {{}, "emblem-default-symbolic"}},
        {"doc.text", {{}, "text-x-generic-symbolic"}},
        {"exclamationmark.circle.fill", {{}, "dialog-warning-symbolic"}},
        {"hourglass", {{}, "content-loading-symbolic"}},
        {"info.circle", {{}, "dialog-information-symbolic"}},
        {"keyboard.fill", {{}, "input-keyboard-symbolic"}},
        {"lock.open", {{}, "changes-allow-symbolic"}},
        {"power", {{}, "system-shutdown-symbolic"}},
        {"macwindow", {":/symbols/macwindow.svg", {}}},
        {"magnifyingglass", {{}, "edit-find-symbolic"}},
        {"return", {":/symbols/return.svg", {}}},
    };
    return table;
}

QIcon themed(const QString& name) {
    static const bool fallback = [] {
        // The installed theme, also where the session's data folders do not list the system's.
        QIcon::setFallbackThemeName("Adwaita");
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName("Adwaita");
        if (!QIcon::themeSearchPaths().contains("/usr/share/icons"))
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
        return true;
    }();
    (void)fallback;
    return QIcon::fromTheme(name);
}

const Entry* find(const QString& name) {
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : &it->second;
}

QImage render(const Entry& entry, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!entry.resource.isEmpty()) {
        QSvgRenderer svg(entry.resource);
        QSizeF size = svg.defaultSize();
        size.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        svg.render(&p, QRectF(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size));
    } else {
        themed(entry.themeName).paint(&p, QRect(QPoint(0, 0), pixels));
    }
    return image;
}

} // namespace

QStringList SymbolCatalog::names() {
    QStringList out;
    for (auto& [name, entry] : entries()) out << name;
    return out;
}

bool SymbolCatalog::contains(const QString& name) { return find(name) != nullptr; }

bool SymbolCatalog::resolves(const QString& name) {
    auto entry = find(name);
    if (!entry) return false;
    if (!entry->resource.isEmpty()) return QSvgRenderer(entry->resource).isValid();
    return !themed(entry->themeName).isNull();
}

void SymbolCatalog::paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color) {
    if (rect.isEmpty()) return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double side = std::min(rect.width(), rect.height());
    const QPixmap pm = pixmap(name, side, color, dpr);
    if (pm.isNull()) return;
    painter.drawPixmap(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), pm,
                       QRectF(pm.rect()));
}

QPixmap SymbolCatalog::pixmap(const QString& name, double size, const QColor& color, double devicePixelRatio) {
    auto entry = find(name);
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    if (!entry || pixels <= 0) return {};
    QImage image = render(*entry, QSize(pixels, pixels));
    // Keep the symbol's coverage, take the colour asked for.
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

} // namespace ovrik
