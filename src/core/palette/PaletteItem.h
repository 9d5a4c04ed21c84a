#pragma once

#include "platform/Geometry.h"
#include "platform/InstalledApplications.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// One row of the search switcher: one window of one application.
struct PaletteItem {
    uint32_t id = 0; // the window's number: the row's identity
    int32_t pid = 0;
    std::string windowTitle;
    std::string appName;
    std::optional<platform::IconRef> icon;
    std::optional<platform::Rect> bounds;
    std::optional<std::string> bundleId;

    // Rows are the same when they show the same window with the same texts; the process, icon,
    // frame and identifier take no part.
    bool operator==(const PaletteItem& other) const;
};

// The rows on screen: a selection, in order, from one shared window list. Ranking on every
// keystroke then publishes positions instead of copying every window's texts.
class PaletteItems {
public:
    PaletteItems() = default;
    PaletteItems(std::vector<PaletteItem> items); // every item, in the given order
    PaletteItems(std::shared_ptr<const std::vector<PaletteItem>> pool, std::vector<int> order);

    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const PaletteItem& operator[](size_t i) const { return (*pool_)[static_cast<size_t>(order_[i])]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PaletteItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const PaletteItem*;
        using reference = const PaletteItem&;
        const_iterator() = default;
        const_iterator(const PaletteItems* list, size_t i) : list_(list), i_(i) {}
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const PaletteItems* list_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const PaletteItems& other) const;

private:
    std::shared_ptr<const std::vector<PaletteItem>> pool_;
    std::vector<int> order_;
};

} // namespace ovrik
