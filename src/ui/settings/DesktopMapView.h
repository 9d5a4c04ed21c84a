#pragma once

#include "core/settings/SpaceShortcuts.h"

#include <QIcon>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace ovrik {

class AppIconProvider;

// One desktop of the map: a 62 by 40 point tile with its position in the corner, the full-screen
// application's icon or a symbol in the middle, and an accent border when it is the one shown.
class MiniTile : public QWidget {
public:
    MiniTile(const SpaceManager::SpaceInfo& info, std::optional<QIcon> icon, QWidget* parent = nullptr);

    const SpaceManager::SpaceInfo& info() const { return info_; }
    // The symbol drawn in the middle, empty when the application's icon is.
    QString symbol() const;
    QSize sizeHint() const override { return {62, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SpaceManager::SpaceInfo info_;
    std::optional<QIcon> icon_;
};

// The strip of desktop tiles above the Desktops pane's list: a column per display, captioned
// with the display's number when there are several. It scrolls sideways on its own when wider
// than the pane. It only shows.
class DesktopMapView : public QWidget {
public:
    DesktopMapView(const std::vector<SpaceShortcuts::DisplayGroup>& groups, AppIconProvider* icons,
                   QWidget* parent = nullptr);

    std::vector<MiniTile*> tiles() const;
    // The display captions, left to right.
    QStringList captions() const;
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    // An ordinary wheel, which turns vertically, moves an overflowing strip sideways.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* scroll_;
};

// The icon of a full-screen desktop's application, when there is one to show.
std::optional<QIcon> spaceIcon(const SpaceManager::SpaceInfo& info, AppIconProvider* icons);

} // namespace ovrik
