#pragma once

#include "core/support/Signal.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace ovrik {

class DesktopFacts;
class LiveSpaces;
class SettingsStore;
class UnavailableShortcuts;

// The "Help" pane: how the three switchers work and how a shortcut is built, in fixed cards,
// and one live card, "Your shortcuts", with what the user has bound, redrawn whenever the
// configuration changes. It only reads.
class HelpView : public CardPaneView {
public:
    // `maxRows`: how many applications and desktops the live card lists before "+ n more".
    HelpView(const PaneContext& context, int maxRows, QWidget* parent = nullptr);

    QWidget* liveCard() const { return live_; }

    // The bullets' texts, card by card (cards 3 to 8); `configFile` is where the configuration is,
    // `tray` whether a tray shows the menu that opens it (not known yet: absent).
    static std::vector<std::vector<std::string>> bullets(const std::string& configFile,
                                                         std::optional<bool> tray = true);
    // The Tips card's bullet that says where the configuration file is and how to open it.
    QLabel* configFileTip() const { return configFileTip_; }

private:
    void rebuildLive();
    void refreshConfigFileTip();

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<UnavailableShortcuts> unavailable_;
    std::shared_ptr<DesktopFacts> desktop_;
    // The desktops there now, read in the background; a binding of one not there does nothing.
    std::shared_ptr<LiveSpaces> desktops_;
    bool desktopsRead_ = false;
    AppIconProvider& icons_;
    int maxRows_;
    QWidget* live_;
    QWidget* liveContent_ = nullptr;
    QVBoxLayout* liveLayout_ = nullptr;
    QLabel* configFileTip_ = nullptr;
    Connection changed_;
    Connection unavailableChanged_;
    Connection desktopsChanged_;
    Connection desktopChanged_;
};

} // namespace ovrik
