#pragma once

#include "ui/settings/PaneContext.h"

namespace ovrik {

class SettingsPaneView;

// A new view for `pane`, built afresh every time the pane is selected, so its view-local state
// starts over. Never null: a pane without a view of its own yet shows an empty one.
SettingsPaneView* makePaneView(SettingsPane pane, const PaneContext& context);

} // namespace ovrik
