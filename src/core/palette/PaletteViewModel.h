#pragma once

#include "core/config/Appearance.h"
#include "core/palette/PaletteItem.h"
#include "core/support/Signal.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The search switcher's state, shared by its controller, panel and view. One instance lives as
// long as the controller and is reused by every opening; closing clears nothing. Main thread.
class PaletteViewModel {
public:
    using Item = PaletteItem;

    enum class Property { query, items, selection, appearance, isPresented, isLoading };

    const std::string& query() const { return query_; }
    const PaletteItems& items() const { return items_; }
    int selection() const { return selection_; }
    const Appearance& appearance() const { return appearance_; }
    bool isPresented() const { return isPresented_; }
    bool isLoading() const { return isLoading_; }

    // Every write is announced, changed or not, as the views expect of a published property.
    void setQuery(std::string query);
    void setItems(PaletteItems items);
    void setSelection(int selection);
    void setAppearance(Appearance appearance);
    void setPresented(bool presented);
    void setLoading(bool loading);

    Signal<Property> changed;

private:
    std::string query_;
    PaletteItems items_;
    int selection_ = 0;
    Appearance appearance_;
    bool isPresented_ = false;
    bool isLoading_ = false;
};

} // namespace ovrik
