#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace ovrik::test {

// Lays `widget` out at its size hint (or its current size once shown), paints it over the
// window colour and writes it to renders/<name>.png in the build folder for people to look at.
QImage renderToPng(QWidget& widget, const QString& name, double scale = 2);

} // namespace ovrik::test
