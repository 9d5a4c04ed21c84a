#pragma once

#include "core/shell/StatusMenuModel.h"
#include "platform/TrayPresence.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace ovrik {

// The program's tray icon and its menu. The icon and tooltip are set when they change (the
// permission poll refreshes often, and each setting repaints the tray); the menu is rebuilt only
// when what it shows changed.
class StatusMenu : public QObject {
public:
    // `version` is shown in the header; it comes from outside, so it is shown as plain text.
    // `tray`, when given, tells when a tray starts or goes; without it the tray is looked for
    // once.
    explicit StatusMenu(QString version, std::shared_ptr<platform::TrayPresence> tray = nullptr,
                        QObject* parent = nullptr);
    ~StatusMenu() override;

    // Performs a command of the menu.
    std::function<void(MenuCommand)> onCommand;
    // Told each change of the tray's presence, after it was logged.
    std::function<void(bool available)> onTrayAvailable;

    void applyIcon(const MenuRenderState& state);
    // Icon and tooltip when they changed; a new menu when the state differs from the last rendered one.
    void refresh(const MenuRenderState& state);

    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* menu() const { return menu_.get(); }
    int rebuildCount() const { return rebuilds_; }

    // Logs a change of the tray's presence once: none at start, one appearing later (the icon then
    // shows by itself), one going away. The constructor and the tray's own notices report it.
    void noteTrayAvailable(bool available);
    // As last noted.
    std::optional<bool> trayAvailable() const { return trayAvailable_; }

    // An action's text shows `text` literally: no mnemonic.
    static QString actionText(const std::string& text);

private:
    void rebuild(const MenuRenderState& state);

    QString version_;
    std::shared_ptr<platform::TrayPresence> presence_;
    QSystemTrayIcon* tray_;
    std::unique_ptr<QMenu> menu_;
    StatusMenuModel model_;
    int rebuilds_ = 0;
    std::optional<bool> iconPermitted_;
    std::optional<bool> trayAvailable_;
};

} // namespace ovrik
