/*
 * Each setter stores its value first and then emits `changed` with that property's tag, so a
 * listener that calls the getter sees the new value. No setter compares old with new, so writing
 * the same value fires again.
 */
#include "core/palette/PaletteViewModel.h"

namespace ovrik {

void PaletteViewModel::setQuery(std::string query) {
    query_ = std::move(query);
    changed.emit(Property::query);
}

void PaletteViewModel::setItems(PaletteItems items) {
    items_ = std::move(items);
    changed.emit(Property::items);
}

void PaletteViewModel::setSelection(int selection) {
    selection_ = selection;
    changed.emit(Property::selection);
}

void PaletteViewModel::setAppearance(Appearance appearance) {
    appearance_ = std::move(appearance);
    changed.emit(Property::appearance);
}

void PaletteViewModel::setPresented(bool presented) {
    isPresented_ = presented;
    changed.emit(Property::isPresented);
}

void PaletteViewModel::setLoading(bool loading) {
    isLoading_ = loading;
    changed.emit(Property::isLoading);
}

} // namespace ovrik
