#pragma once

#include "core/config/SettingsStore.h"

#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The Help pane's "Your shortcuts" card as plain values: what the user has bound, capped so the
// card stays short however many bindings there are.
struct LiveShortcuts {
    struct Row {
        std::string label;
        std::vector<std::string> tokens;
        bool enabled = true;
        // Whose icon the row shows; empty for the placeholder.
        std::string bundleId;
        bool operator==(const Row&) const = default;
    };
    struct Section {
        std::vector<Row> rows;
        // Bindings left out below the rows; 0 for none.
        int overflow = 0;
        // Shown instead of rows when there is nothing bound.
        std::optional<std::string> emptyHint;
        bool operator==(const Section&) const = default;
    };

    Section applications;
    Section desktops;
    Row searchSwitcher;

    // From the store's sorted application bindings and its configuration; `maxRows` per list.
    static LiveShortcuts from(const SettingsStore& store, int maxRows);
    // "+ 3 more".
    static std::string overflowText(int count);
};

} // namespace ovrik
