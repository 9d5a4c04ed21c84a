#include "ui/design/ControlText.h"

#include "ui/design/TextStyles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ovrik::control_text {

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

void pad(QPushButton& button) {
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    const int content = icon + button.fontMetrics().horizontalAdvance(button.text());
    button.setMinimumWidth(std::max(button.sizeHint().width(), content + 2 * kButtonSide));
}

} // namespace ovrik::control_text
