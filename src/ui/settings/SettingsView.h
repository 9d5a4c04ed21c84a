#pragma once

#include "core/settings/RequestFlag.h"
#include "core/settings/SettingsPane.h"
#include "core/settings/SettingsServices.h"
#include "core/support/Signal.h"

#include <QWidget>

#include <memory>

#include <optional>
#include <string>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

class QAbstractScrollArea;

namespace ovrik {

class AppIconProvider;
class ConfigFileBannerView;
class SettingsPaneView;
class SettingsSidebar;

// The settings window's content: the sidebar of panes, a divider, and the detail column with
// the selected pane's header, the note about the configuration file when there is one, and a new
// view of the pane. It owns the selection and the two header requests; everything else lives in
// the panes and the settings store.
class SettingsView : public QWidget {
public:
    // `icons` is shared by every shell the window builds; null makes one over the services.
    SettingsView(SettingsServices services, const std::optional<std::string>& initialPaneId,
                 std::shared_ptr<AppIconProvider> icons = nullptr, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsPane selection() const { return selection_; }
    void select(SettingsPane pane);

    SettingsSidebar* sidebar() const { return sidebar_; }
    QWidget* header() const { return header_; }
    // The header's trailing button ("Refresh", "Add Shortcut"), or null when it has none (or
    // does not show it right now).
    QAbstractButton* headerAction() const;
    SettingsPaneView* paneView() const { return pane_; }
    // The note about the configuration file above every pane; hidden while there is none.
    ConfigFileBannerView* fileBanner() const { return banner_; }
    RequestFlag& addAppRequested() { return addAppRequested_; }
    RequestFlag& refreshSpacesRequested() { return refreshSpacesRequested_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab goes from the sidebar to the pane's header, its note and the pane, in the order they
    // are read on the screen, whatever order they were made in.
    bool focusNextPrevChild(bool next) override;

private:
    void showPane();
    // Scrolls the pane's page by as much as the pane moved down (or up) under the note about the
    // file, so the rows under the pointer stay put when a note comes, goes or changes.
    void followPane(int moved);
    QAbstractScrollArea* panePage() const;
    void updateHeaderAction();
    void applyColumnWidth();

    SettingsServices services_;
    std::shared_ptr<AppIconProvider> icons_;
    SettingsPane selection_;
    RequestFlag addAppRequested_;
    RequestFlag refreshSpacesRequested_;
    SettingsSidebar* sidebar_;
    QWidget* detail_;
    QVBoxLayout* detailLayout_;
    QHBoxLayout* headerRow_;
    QWidget* header_ = nullptr;
    ConfigFileBannerView* banner_;
    QAbstractButton* action_ = nullptr;
    SettingsPaneView* pane_ = nullptr;
    int paneMoves_ = 0;
    // Panes shown whose place the layout has not settled yet.
    int placing_ = 0;
    // The size the layout has last settled at; a pane moves otherwise while a new size is laid out.
    QSize settledSize_;
    int contentAnchor_ = 0;
    bool followingPane_ = false;
    Connection configChanged_;
};

} // namespace ovrik
