#pragma once

#include "core/support/Signal.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <memory>

class QVBoxLayout;

namespace ovrik {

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

    // The bullets' texts, card by card (cards 3 to 8); `configFile` is where the configuration is.
    static std::vector<std::vector<std::string>> bullets(const std::string& configFile);

private:
    void rebuildLive();

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<UnavailableShortcuts> unavailable_;
    // The desktops there now, read in the background; a binding of one not there does nothing.
    std::shared_ptr<LiveSpaces> desktops_;
    bool desktopsRead_ = false;
    AppIconProvider& icons_;
    int maxRows_;
    QWidget* live_;
    QWidget* liveContent_ = nullptr;
    QVBoxLayout* liveLayout_ = nullptr;
    Connection changed_;
    Connection unavailableChanged_;
    Connection desktopsChanged_;
};

} // namespace ovrik
