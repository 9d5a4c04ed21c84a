#pragma once

#include "core/support/Binding.h"
#include "ui/design/SettingsCard.h"

#include <QComboBox>
#include <QIcon>
#include <QString>

#include <functional>
#include <type_traits>
#include <vector>

namespace ovrik {

// One entry of a drop-down over the values of an enum.
template <class E> struct EnumChoice {
    E value;
    QString text;
    QIcon icon = {};
};

// Each of `values`, named by `text`.
template <class Values, class Text> auto enumChoices(const Values& values, Text text) {
    using E = std::remove_cvref_t<decltype(*std::begin(values))>;
    std::vector<EnumChoice<E>> choices;
    for (E value : values)
        choices.push_back({value, text(value)});
    return choices;
}

namespace detail {
QComboBox* addPickerRow(SettingsCard& card, const QString& label, const std::vector<EnumChoice<int>>& choices,
                        const bool& refreshing, std::function<void(int)> pick);
void showPickerValue(QComboBox& picker, int value);
} // namespace detail

// Adds a row to `card`: `label`, then a drop-down of `choices` named `label` for assistive
// technology, which passes the wheel on unless it has the focus. Only the user's picks reach
// `pick`: a pane sets `refreshing` while it shows the model's values (showEnumValue), and a value
// shown then is not written back.
template <class E>
QComboBox* addEnumPickerRow(SettingsCard& card, const QString& label,
                            const std::vector<EnumChoice<E>>& choices, const bool& refreshing,
                            std::type_identity_t<std::function<void(E)>> pick) {
    std::vector<EnumChoice<int>> entries;
    for (const auto& choice : choices)
        entries.push_back({static_cast<int>(choice.value), choice.text, choice.icon});
    return detail::addPickerRow(card, label, entries, refreshing,
                                [pick = std::move(pick)](int value) { pick(static_cast<E>(value)); });
}

// As above, the pick written through `binding`.
template <class E>
QComboBox* addEnumPickerRow(SettingsCard& card, const QString& label,
                            const std::vector<EnumChoice<E>>& choices, const bool& refreshing,
                            Binding<E> binding) {
    return addEnumPickerRow<E>(card, label, choices, refreshing,
                               [binding = std::move(binding)](E value) { binding.set(value); });
}

// Shows `value` in a drop-down made by addEnumPickerRow.
template <class E> void showEnumValue(QComboBox& picker, E value) {
    detail::showPickerValue(picker, static_cast<int>(value));
}

} // namespace ovrik
