#include "ui/design/ControlText.h"

#include "ui/design/TextStyles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace ovrik::control_text {

namespace {
// The property that holds the icon a button was given its room with.
constexpr const char* kRoomy = "ovrikIconRoom";
} // namespace

int lineEditTextLeft(const QLineEdit& field) {
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    frame.rect = QRect(0, 0, 100, 30);
    frame.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &field);
    // A line edit keeps 2 between its contents and its text.
    return field.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &field).left() + 2;
}

int comboTextLeft(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.rect = QRect(0, 0, 100, 30);
    // The label is drawn a point inside its field.
    return box.style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
               .left() +
           1;
}

void pad(QLineEdit& field) {
    field.setTextMargins(std::max(0, kLeft - lineEditTextLeft(field)), 0, 0, 0);
    QPalette pal = field.palette();
    pal.setColor(
        QPalette::PlaceholderText,
        TextStyles::readableOver(TextStyles::secondary(), {pal.color(QPalette::Active, QPalette::Base)}));
    field.setPalette(pal);
}

int iconGap(const QFont& font) {
    return std::max(7, static_cast<int>(std::lround(QFontMetricsF(font).height() / 3)));
}

void setIcon(QAbstractButton& button, const QPixmap& icon) {
    // The styles set a push button's text 2 pixels after its icon and a tool button's 4: the rest of
    // the gap is a transparent margin on the icon's trailing side.
    const int styleGap = qobject_cast<QToolButton*>(&button) ? 4 : 2;
    const double dpr = icon.devicePixelRatio();
    const QSize side = icon.deviceIndependentSize().toSize();
    const int margin = std::max(0, iconGap(button.font()) - styleGap);
    QPixmap padded(QSize(side.width() + margin, side.height()) * dpr);
    padded.setDevicePixelRatio(dpr);
    padded.fill(Qt::transparent);
    QPainter p(&padded);
    p.drawPixmap(QPointF(0, 0), icon);
    p.end();
    button.setIconSize(QSize(side.width() + margin, side.height()));
    button.setIcon(QIcon(padded));
    // Marked as given its room, so that it is not widened again.
    button.setProperty(kRoomy, button.icon().cacheKey());
}

void keepIconRoom(QAbstractButton& button) {
    const QIcon icon = button.icon();
    if (icon.isNull() || button.text().isEmpty() || button.property(kRoomy).toLongLong() == icon.cacheKey())
        return;
    auto* tool = qobject_cast<QToolButton*>(&button);
    if (tool ? tool->toolButtonStyle() != Qt::ToolButtonTextBesideIcon : !qobject_cast<QPushButton*>(&button))
        return;
    // The icon as the button shows it, with twice the pixels for a sharp picture on any screen.
    const QSize size = icon.actualSize(button.iconSize());
    setIcon(button, icon.pixmap(size, std::max(2.0, button.devicePixelRatioF())));
}

void pad(QPushButton& button) {
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    const int content = icon + button.fontMetrics().horizontalAdvance(button.text());
    button.setMinimumWidth(std::max(button.sizeHint().width(), content + 2 * kButtonSide));
}

} // namespace ovrik::control_text
