#pragma once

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

} // namespace ovrik::test
