#include "ui/settings/EnumPickerRow.h"

#include "ui/design/WheelGuard.h"

namespace ovrik::detail {

QComboBox* addPickerRow(SettingsCard& card, const QString& label, const std::vector<EnumChoice<int>>& choices,
                        const bool& refreshing, std::function<void(int)> pick) {
    auto* picker = new QComboBox;
    WheelGuard::install(picker);
    picker->setAccessibleName(label);
    for (const auto& choice : choices)
        picker->addItem(choice.icon, choice.text, choice.value);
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
