#include "ui/settings/EnumPickerRow.h"

#include "ui/design/ControlText.h"
#include "ui/design/WheelGuard.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace ovrik::detail {

namespace {

// A drop-down that shows each of its choices whole, closed and open. The toolkit lets a row
// squeeze the closed box below its widest choice, and the open list was measured once, in the
// fonts of that moment: a desktop theme tool that changes the font while the window is open (as
// it does when the user switches between a light and a dark theme) then cut choices short. So the
// box asks for its widest choice as its least width, and the list is measured as it opens.
//
// Its text starts where the window's text fields start theirs (control_text::kLeft): some styles
// put a drop-down's text close against its border.
class ChoiceBox : public QComboBox {
public:
    ChoiceBox() { setSizeAdjustPolicy(QComboBox::AdjustToContents); }
    QSize sizeHint() const override { return QComboBox::sizeHint() + QSize(textInset(), 0); }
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

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The label's field ends where it did; it starts further in.
        option.rect.setLeft(option.rect.left() + textInset());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            insetStyle_ = nullptr;
        QComboBox::changeEvent(event);
    }

private:
    // How much further in than its style the text starts.
    int textInset() const {
        if (insetStyle_ != style()) {
            inset_ = std::max(0, control_text::kLeft - control_text::comboTextLeft(*this));
            insetStyle_ = style();
        }
        return inset_;
    }

    mutable const QStyle* insetStyle_ = nullptr;
    mutable int inset_ = 0;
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
