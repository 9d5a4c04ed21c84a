/*
 * Builds the header row of the status menu: the brand tile, then a column with the name and a
 * status line led by a coloured dot, then the version at the trailing end. The active flag picks
 * the brand gradient and the positive dot colour; otherwise the tile takes the gradient derived
 * from the warning colour and the dot turns warning-coloured. The status text comes from
 * StatusMenuModel, given the active flag and the shortcut count. sizeHint fixes the width and
 * keeps a minimum height.
 */
#include "ui/menu/MenuHeaderView.h"

#include "core/shell/StatusMenuModel.h"
#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

namespace {

constexpr int kWidth = 260;
constexpr int kMinHeight = 44;

class Dot : public QWidget {
public:
    // A 6-by-6 filled circle in one colour, used as the state marker.
    Dot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

} // namespace

MenuHeaderView::MenuHeaderView(bool isActive, int shortcutCount, const QString& version, QWidget* parent)
    : QWidget(parent), status_(QString::fromStdString(StatusMenuModel::statusText(isActive, shortcutCount))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    const auto& warning = DesignSystem::Colors::warning();
    auto* tile = new BrandTile(
        30, isActive ? DesignSystem::Gradients::brand() : DesignPaint::derived(warning), warning, this);
    tile->setObjectName("brandTile");
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        plainLabel("Ovrik", TextStyles::system(13, QFont::DemiBold), TextStyles::primary(), this));
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(5);
    stateRow->addWidget(new Dot(toQColor(isActive ? DesignSystem::Colors::positive() : warning), this), 0,
                        Qt::AlignVCenter);
    auto* status = plainLabel(status_, TextStyles::system(11), TextStyles::secondary(), this);
    status->setObjectName("status");
    stateRow->addWidget(status, 0, Qt::AlignVCenter);
    // The stretch keeps the dot and status text together on the left of the column.
    stateRow->addStretch(1);
    column->addLayout(stateRow);
    row->addLayout(column);
    row->addStretch(1);
    auto* versionLabel = plainLabel("v" + version, TextStyles::system(11), TextStyles::tertiary(), this);
    versionLabel->setObjectName("version");
    row->addWidget(versionLabel, 0, Qt::AlignVCenter);
    // Sizes the widget to its hint only after the whole layout is built, since the hint measures
    // that layout's height.
    resize(sizeHint());
}

QSize MenuHeaderView::sizeHint() const {
    // The width is always 260 whatever the content. The height is the layout's own height, but
    // never less than 44.
    const int fitting = layout() ? layout()->sizeHint().height() : 0;
    return QSize(kWidth, std::max(kMinHeight, fitting));
}

} // namespace ovrik
