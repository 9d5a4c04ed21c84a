#pragma once

#include "core/settings/SpaceShortcuts.h"
#include "core/support/Signal.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ovrik {

class DesktopMapView;
class InlineShortcutEditor;
class LiveSpaces;

// The desktop shortcuts: the live desktops of every display, each with its position, a recorder,
// a switch and a clear button; bindings whose position has no desktop right now; a button that
// binds the default chords to the first nine desktops. The desktops are read in the background
// when the pane appears, on the header's "Refresh", when the desktops change, when the program
// becomes active and when one of its windows takes the focus. Every edit is stored at once. The
// rows below the map are made as they scroll into view.
class SpacesSettingsView : public ListPaneView {
public:
    explicit SpacesSettingsView(const PaneContext& context, QWidget* parent = nullptr);
    ~SpacesSettingsView() override;

    // Reads the desktops again, in the background.
    void refresh();

    // The desktops of the last finished read.
    const std::vector<SpaceManager::SpaceInfo>& liveSpaces() const;
    bool showsEmptyState() const { return emptyState_ != nullptr; }
    bool showsUnreadableMessage() const { return unreadable_ != nullptr; }
    DesktopMapView* map() const { return map_; }
    QStringList sectionTitles() const;
    // Positions of the desktop rows, then of the unavailable rows, top to bottom (those made so
    // far).
    std::vector<int64_t> rowPositions() const { return positionsOf("row:"); }
    std::vector<int64_t> stalePositions() const { return positionsOf("stale:"); }
    QWidget* row(int64_t position) const;
    QWidget* staleRow(int64_t position) const;
    InlineShortcutEditor* recorder(int64_t position) const;
    // The warnings under a desktop row.
    QStringList notes(int64_t position) const;
    QString footerText() const;
    // "Use …1–9", when offered.
    QPushButton* defaultsButton() const { return defaults_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    void confirmDeletion(int64_t position, const std::string& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* makeList();
    QWidget* makeRow(const SpaceManager::SpaceInfo& space);
    QWidget* makeStaleRow(int64_t position);
    QWidget* makeFooter();
    std::vector<int64_t> positionsOf(const QString& prefix) const;

    const SettingsServices& services_;
    AppIconProvider& icons_;
    RequestFlag& refreshRequested_;
    std::shared_ptr<LiveSpaces> live_;
    // What the view was last built from.
    std::vector<SpaceManager::SpaceInfo> drawn_;
    QWidget* emptyState_ = nullptr;
    QWidget* unreadable_ = nullptr;
    DesktopMapView* map_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* defaults_ = nullptr;
    // Cleared when the sheet closes and deletes itself.
    QPointer<QMessageBox> confirmation_;
    Connection configConnection_;
    Connection refreshConnection_;
    Connection liveConnection_;
    Connection unavailableConnection_;
};

} // namespace ovrik
