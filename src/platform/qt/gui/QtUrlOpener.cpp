#include "platform/qt/gui/QtUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace ovrik::qt {

bool QtUrlOpener::open(const std::string& url) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || target.isRelative())
        return false;
    return QDesktopServices::openUrl(target);
}

} // namespace ovrik::qt
