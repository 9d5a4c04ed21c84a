#include "ui/settings/SettingsPaneViews.h"

#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/HomeSettingsView.h"
#include "ui/settings/SettingsPaneView.h"

namespace ovrik {

SettingsPaneView* makePaneView(SettingsPane pane, const PaneContext& context) {
    switch (pane) {
    case SettingsPane::home:
        return new HomeSettingsView(context);
    case SettingsPane::general:
        return new GeneralSettingsView(context);
    case SettingsPane::switcherBehavior:
    case SettingsPane::shortcuts:
    case SettingsPane::switcherAppearance:
    case SettingsPane::desktops:
    case SettingsPane::searchSwitchBehavior:
    case SettingsPane::searchSwitchAppearance:
    case SettingsPane::help:
    case SettingsPane::support:
        break;
    }
    return new SettingsPaneView;
}

} // namespace ovrik
