#include "ui/settings/EnumPickerRow.h"

#include "ui/design/WheelGuard.h"

#include <QAbstractItemView>
#include <QStyle>

namespace ovrik::detail {

QComboBox* addPickerRow(SettingsCard& card, const QString& label, const std::vector<EnumChoice<int>>& choices,
                        const bool& refreshing, std::function<void(int)> pick) {
    auto* picker = new QComboBox;
    WheelGuard::install(picker);
    picker->setAccessibleName(label);
    for (const auto& choice : choices)
        picker->addItem(choice.icon, choice.text, choice.value);
    // The open list shows every choice whole, however narrow the closed drop-down is.
    picker->view()->setTextElideMode(Qt::ElideNone);
    picker->view()->setMinimumWidth(picker->view()->sizeHintForColumn(0) + 2 * picker->view()->frameWidth() +
                                    picker->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The drop-down is the pane's, and goes before the flag it reads.
    QObject::connect(picker, &QComboBox::currentIndexChanged, picker,
                     [picker, &refreshing, pick = std::move(pick)](int index) {
                         if (!refreshing && index >= 0)
                             pick(picker->itemData(index).toInt());
                     });
    card.addLabeledRow(label, picker);
    return picker;
}

void showPickerValue(QComboBox& picker, int value) {
    picker.setCurrentIndex(picker.findData(value));
}

} // namespace ovrik::detail
