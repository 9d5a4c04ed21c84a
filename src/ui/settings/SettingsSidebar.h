#pragma once

#include "core/settings/SettingsPane.h"

#include <QListWidget>

#include <functional>

namespace ovrik {

// The settings window's sidebar: the brand header, then the panes in their titled groups. Only
// pane rows can be selected; clicking the brand header or a group title changes nothing.
class SettingsSidebar : public QListWidget {
public:
    SettingsSidebar(const QString& version, QWidget* parent = nullptr);

    void setSelectedPane(SettingsPane pane);
    // Called when the user selects a pane row.
    std::function<void(SettingsPane)> onSelect;

    // The row of a pane, for tests and assistive technologies.
    int rowOf(SettingsPane pane) const;

private:
    bool updating_ = false;
    SettingsPane selected_ = SettingsPane::home;
};

} // namespace ovrik
