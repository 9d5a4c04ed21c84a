/*
 * Gives rows their equality and builds row lists in two ways: from owned items, which move into a
 * new shared pool shown whole in their order, or from an existing pool and chosen positions into
 * it.
 */
#include "core/palette/PaletteItem.h"

#include "core/text/Text.h"

#include <algorithm>
#include <numeric>

namespace ovrik {

bool PaletteItem::operator==(const PaletteItem& other) const {
    return id == other.id && text::canonicallyEqual(windowTitle, other.windowTitle) &&
           text::canonicallyEqual(appName, other.appName);
}

PaletteItems::PaletteItems(std::vector<PaletteItem> items)
    : pool_(std::make_shared<const std::vector<PaletteItem>>(std::move(items))), order_(pool_->size()) {
    std::iota(order_.begin(), order_.end(), 0);
}

PaletteItems::PaletteItems(std::shared_ptr<const std::vector<PaletteItem>> pool, std::vector<int> order)
    : pool_(std::move(pool)), order_(std::move(order)) {}

bool PaletteItems::operator==(const PaletteItems& other) const {
    // Two lists are equal when they show equal rows in the same order, even over different pools.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace ovrik
