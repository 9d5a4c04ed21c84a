/*
 * Builds a new view for each settings pane, passing every view the same pane context. The help
 * pane is also given 6, and the two appearance panes share one view type that is told which
 * surface it edits. Each call returns a new widget that the caller parents and shows.
 */
#include "ui/settings/SettingsPaneViews.h"

#include "ui/settings/AppSwitcherBehaviorView.h"
#include "ui/settings/AppearanceSettingsView.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/HelpView.h"
#include "ui/settings/HomeSettingsView.h"
#include "ui/settings/SearchSwitchSettingsView.h"
#include "ui/settings/SpacesSettingsView.h"
#include "ui/settings/SupportSettingsView.h"

namespace ovrik {

SettingsPaneView* makePaneView(SettingsPane pane, const PaneContext& context) {
    switch (pane) {
    case SettingsPane::home:
        return new HomeSettingsView(context);
    case SettingsPane::general:
        return new GeneralSettingsView(context);
    case SettingsPane::switcherBehavior:
        return new AppSwitcherBehaviorView(context);
    case SettingsPane::help:
        return new HelpView(context, 6);
    case SettingsPane::support:
        return new SupportSettingsView(context);
    case SettingsPane::shortcuts:
        return new ApplicationsSettingsView(context);
    case SettingsPane::searchSwitchBehavior:
        return new SearchSwitchSettingsView(context);
    case SettingsPane::desktops:
        return new SpacesSettingsView(context);
    // Both appearance panes use AppearanceSettingsView, told by AppearanceSurface which surface it
    // edits.
    case SettingsPane::switcherAppearance:
        return new AppearanceSettingsView(context, AppearanceSurface::switcher);
    case SettingsPane::searchSwitchAppearance:
        return new AppearanceSettingsView(context, AppearanceSurface::searchSwitch);
    }
    // Reached for a pane value no case names, since the switch has no default; a plain
    // SettingsPaneView keeps the result non-null.
    return new SettingsPaneView;
}

} // namespace ovrik
