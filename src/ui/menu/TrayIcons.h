#pragma once

#include <QIcon>
#include <QImage>

namespace ovrik {

// The status item's two drawn icons on an 18 × 15 point canvas: the brand mark while everything
// works (a mask the panel may tint) and the orange warning triangle while the permission is
// missing (kept in its colours).
struct TrayIcons {
    static const QIcon& brand();
    // The program's own icon (data/icons/ovrik.svg, as installed), for its windows.
    static QIcon application();
    static const QIcon& warning();
    // One rendering at `scale` pixels per point, for tests and the icon's sizes.
    static QImage renderBrand(double scale, const QColor& ink);
    static QImage renderWarning(double scale);
};

} // namespace ovrik
