#pragma once

#include "ui/design/KeyCapView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace ovrik::test {

// The non-empty texts of every label inside `w`, in the order of the widget tree.
inline QStringList labels(const QWidget& w) {
    QStringList out;
    for (auto* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

// Every text a user reads in `w`: its title, labels, button texts, tooltips, accessible names and
// key caps, in the order of the widget tree.
inline QStringList userTexts(const QWidget& w) {
    QStringList out{w.windowTitle(), w.toolTip()};
    for (auto* c : w.findChildren<QWidget*>()) {
        out << c->toolTip() << c->accessibleName() << c->accessibleDescription();
        if (auto* l = qobject_cast<QLabel*>(c))
            out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            out << b->text();
        if (auto* caps = dynamic_cast<KeyCapView*>(c))
            for (const auto& cap : caps->caps())
                out << QString::fromStdString(cap.glyph);
    }
    out.removeAll(QString());
    return out;
}

// The words and key glyphs of another platform found in `text`: a Linux desktop says Ctrl, Alt,
// Super, Esc and Enter, has a tray rather than a menu bar, and needs a window manager rather than
// an accessibility grant.
inline QStringList foreignWords(const QString& text) {
    static const QStringList words = {"macOS",    "Option",        "Command", "Spaces",     "Mission Control",
                                      "menu bar", "Accessibility", "Grant",   "permission", "\u2303",
                                      "\u2325",   "\u21E7",        "\u2318",  "\u238B",     "\u23CE",
                                      "\u2324",   "\u21E5",        "\u232B",  "\u2326"};
    QStringList found;
    for (const auto& word : words)
        if (text.contains(word))
            found << word;
    return found;
}

} // namespace ovrik::test
