/*
 * Writes and reads plain text on the toolkit's CLIPBOARD selection, not the primary selection.
 */
#include "platform/qt/gui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ovrik::qt {

void QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

std::optional<std::string> QtClipboard::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // An empty clipboard and one holding no text both give nullopt, so callers cannot tell them
    // apart.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

} // namespace ovrik::qt
