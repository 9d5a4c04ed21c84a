/*
 * Hands an absolute, strictly parsed URL to xdg-open as a detached process, with all three
 * standard streams on the null device.
 */
#include "platform/qt/gui/QtUrlOpener.h"

#include <QProcess>
#include <QUrl>

namespace ovrik::qt {

bool QtUrlOpener::open(const std::string& url) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || target.isRelative())
        return false;
    QProcess opener;
    opener.setProgram("xdg-open");
    opener.setArguments({target.toString(QUrl::FullyEncoded)});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    // True means only that xdg-open started, not that a handler opened the address.
    return opener.startDetached();
}

} // namespace ovrik::qt
