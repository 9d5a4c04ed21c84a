#include "ui/settings/EnumPickerRow.h"

#include "ui/design/WheelGuard.h"

#include <QAbstractItemView>
#include <QStyle>

namespace ovrik::detail {

namespace {

// A drop-down that shows each of its choices whole, closed and open. The toolkit lets a row
// squeeze the closed box below its widest choice, and the open list was measured once, in the
// fonts of that moment: a desktop theme tool that changes the font while the window is open (as
// it does when the user switches between a light and a dark theme) then cut choices short. So the
// box asks for its widest choice as its least width, and the list is measured as it opens.
class ChoiceBox : public QComboBox {
public:
    ChoiceBox() { setSizeAdjustPolicy(QComboBox::AdjustToContents); }
    QSize minimumSizeHint() const override {
        return {sizeHint().width(), QComboBox::minimumSizeHint().height()};
    }
    void showPopup() override {
        QAbstractItemView* list = view();
        list->setTextElideMode(Qt::ElideNone);
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        QComboBox::showPopup();
    }
};

} // namespace

QComboBox* addPickerRow(SettingsCard& card, const QString& label, const std::vector<EnumChoice<int>>& choices,
                        const bool& refreshing, std::function<void(int)> pick) {
    auto* picker = new ChoiceBox;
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
