#include "ui/palette/PaletteSymbols.h"

#include <QIcon>
#include <QPainter>
#include <map>

namespace ovrik {

namespace {

// Some Qt platforms (the offscreen one among them) search no system icon folders; the symbols
// come from the desktop's icon theme, so look where the freedesktop rules say themes live.
void ensureIconThemePaths() {
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        if (dirs.isEmpty())
            dirs = "/usr/local/share:/usr/share";
        for (const auto& d : QString::fromLocal8Bit(dirs).split(u':', Qt::SkipEmptyParts))
            if (!paths.contains(d + QStringLiteral("/icons")))
                paths << d + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

} // namespace

QPixmap paletteSymbol(const QString& name, int size, const QColor& color) {
    ensureIconThemePaths();
    static const std::map<QString, QStringList> names = {
        {QStringLiteral("magnifyingglass"),
         {QStringLiteral("edit-find-symbolic"), QStringLiteral("system-search")}},
        {QStringLiteral("hourglass"),
         {QStringLiteral("content-loading-symbolic"), QStringLiteral("appointment-soon-symbolic")}},
        {QStringLiteral("macwindow"),
         {QStringLiteral("window-symbolic"), QStringLiteral("focus-windows-symbolic")}},
    };
    QIcon icon;
    if (auto it = names.find(name); it != names.end())
        for (const auto& n : it->second)
            if (QIcon::hasThemeIcon(n)) {
                icon = QIcon::fromTheme(n);
                break;
            }
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    if (icon.isNull())
        return out;
    QPainter p(&out);
    icon.paint(&p, QRect(0, 0, size, size));
    // Symbols take the colour of the text they stand beside.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace ovrik
