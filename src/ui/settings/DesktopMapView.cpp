/*
 * Draws the desktops as a sideways strip of small tiles, one column per display, with a caption
 * per column only when there are two or more. Each tile paints its own space: a full-screen
 * space's application icon, looked up by `spaceIcon`, or a symbol otherwise. The strip sits
 * unresized in a scroll area with both bars hidden and a height fixed to the strip, so a strip
 * wider than the view can only be moved by the wheel filter, which turns a vertical wheel into
 * sideways scrolling.
 */
#include "ui/settings/DesktopMapView.h"

#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/AppIconProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace ovrik {

// Icons are given only to full-screen spaces that have an identifier, and only when there is a
// provider to ask; the provider may still have none.
std::optional<QIcon> spaceIcon(const SpaceManager::SpaceInfo& info, AppIconProvider* icons) {
    if (!info.isFullscreen || !info.bundleId || !icons)
        return std::nullopt;
    return icons->icon(*info.bundleId);
}

MiniTile::MiniTile(const SpaceManager::SpaceInfo& info, std::optional<QIcon> icon, QWidget* parent)
    : QWidget(parent), info_(info), icon_(std::move(icon)) {
    setFixedSize(62, 40);
    setToolTip(QString::fromStdString(SpaceShortcuts::tileHelp(info_)));
}

QString MiniTile::symbol() const {
    if (icon_)
        return {};
    return info_.isFullscreen ? QStringLiteral("macwindow") : QStringLiteral("menubar.dock.rectangle");
}

void MiniTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QColor accent = toQColor(Color::system(SystemColor::accent));
    // The background is filled with the same corner radius of 9 that the border uses.
    p.fillPath(DesignPaint::roundedRect(frame, 9), toQColor(DesignSystem::Colors::fill()));

    if (icon_) {
        // Centred at 22 by 22: in a 62 by 40 tile the centre is (31, 20), so the icon spans from
        // (20, 9) to (42, 31).
        icon_->paint(&p, QRectF(frame.center() - QPointF(11, 11), QSizeF(22, 22)).toRect());
    } else {
        // The symbol is a square as tall as a line of body text.
        const double side = QFontMetricsF(TextStyles::font(TextStyle::body)).height();
        SymbolCatalog::paint(p, symbol(),
                             QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             TextStyles::tertiary());
    }

    p.setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    p.setPen(info_.isCurrent ? TextStyles::link() : TextStyles::secondary());
    // Padded 3 points inside the border (2 points on the current tile), at the same place on every
    // tile.
    p.drawText(frame.adjusted(5, 4, -5, -4), Qt::AlignLeft | Qt::AlignTop, QString::number(info_.position));

    // An inside border: the stroke is kept within the tile.
    const double width = info_.isCurrent ? 2 : 1;
    QPen pen(info_.isCurrent ? accent : toQColor(DesignSystem::Colors::hairline()), width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the pen's width keeps it all
    // inside: the current tile's 2-point pen is drawn 1 point in, with the radius cut from 9 to 8.
    const double inset = width / 2;
    p.drawPath(DesignPaint::roundedRect(frame.adjusted(inset, inset, -inset, -inset), 9 - inset));
}

DesktopMapView::DesktopMapView(const std::vector<SpaceShortcuts::DisplayGroup>& groups,
                               AppIconProvider* icons, QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 12);
    outer->setSpacing(8);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    // With both bars hidden, only the wheel filter scrolls the strip.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable, so the strip keeps its full width and overflows the view, giving the
    // horizontal bar the range the wheel filter checks.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* columns = new QHBoxLayout(strip);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    for (const auto& group : groups) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        // A single display gets no caption; captions carry an object name so that `captions` can
        // find them.
        if (groups.size() >= 2) {
            auto* caption = plainLabel(QStringLiteral("Display %1").arg(group.displayIndex + 1),
                                       TextStyles::font(TextStyle::caption2), TextStyles::secondary(), strip);
            caption->setObjectName(QStringLiteral("caption"));
            column->addWidget(caption);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const auto& space : group.spaces)
            row->addWidget(new MiniTile(space, spaceIcon(space, icons), strip));
        row->addStretch(1);
        column->addLayout(row);
        columns->addLayout(column);
        // Columns of differing heights line up at their tops.
        columns->setAlignment(column, Qt::AlignTop);
    }
    // The strip is sized before it is handed to the scroll area, and the area is then fixed to its
    // height, so there is never anything to scroll vertically.
    strip->adjustSize();
    scroll_->setWidget(strip);
    scroll_->setFixedHeight(strip->sizeHint().height());
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_);
}

bool DesktopMapView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scroll_->viewport() || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const QPoint delta = wheel->angleDelta();
    // A strip that fits leaves the wheel to the list around it.
    if (bar->maximum() == 0 || std::abs(delta.y()) <= std::abs(delta.x()))
        return QWidget::eventFilter(watched, event);
    // A wheel's notch is usually 120 in angle delta, so each notch moves three single steps;
    // turning down (negative y) moves right. With a step of 20, one notch down adds 60 to the
    // bar's value.
    bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
    return true;
}

std::vector<MiniTile*> DesktopMapView::tiles() const {
    // In the order they were made: display by display, by position. (The tile has no meta-object
    // of its own, so a typed search would find every widget.)
    std::vector<MiniTile*> out;
    for (auto* child : scroll_->widget()->findChildren<QWidget*>())
        if (auto* tile = dynamic_cast<MiniTile*>(child))
            out.push_back(tile);
    return out;
}

QStringList DesktopMapView::captions() const {
    QStringList out;
    for (auto* label : scroll_->widget()->findChildren<QLabel*>(QStringLiteral("caption")))
        out << label->text();
    return out;
}

} // namespace ovrik
