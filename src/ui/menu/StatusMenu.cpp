/*
 * Owns the tray icon and a menu built from `StatusMenuModel` rows. `refresh()` first sets icon,
 * tooltip and visibility, each only when it changed, then rebuilds the menu only when the model
 * says so. A rebuild makes a new menu with a disabled header row and one action per row, each
 * passing its `MenuCommand` to `onCommand`. The tray's presence is noted at construction and, with
 * a `TrayPresence`, on each later change.
 */
#include "ui/menu/StatusMenu.h"

#include "core/support/Log.h"
#include "ui/SymbolCatalog.h"
#include "ui/menu/MenuHeaderView.h"
#include "ui/menu/TrayIcons.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QWidgetAction>

namespace ovrik {

StatusMenu::StatusMenu(QString version, std::shared_ptr<platform::TrayPresence> tray, QObject* parent)
    : QObject(parent), version_(std::move(version)), presence_(std::move(tray)),
      tray_(new QSystemTrayIcon(this)) {
    // `onTrayAvailable` is still unset here, so this first note is only logged and stored; the
    // watcher is cleared in the destructor because it captures `this`.
    if (presence_) {
        noteTrayAvailable(presence_->available());
        presence_->watch([this](bool available) { noteTrayAvailable(available); });
    } else {
        noteTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable());
    }
    // A plain click opens the menu too, as the status item's menu does.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click; before the first refresh there is no menu.
        if (reason == QSystemTrayIcon::Trigger && menu_)
            menu_->popup(QCursor::pos());
    });
}

void StatusMenu::noteTrayAvailable(bool available) {
    // An empty `trayAvailable_` tests false, so a first `true` logs nothing. Sequence false, true,
    // false logs "no system tray", then "appeared", then "went away"; a repeated value returns
    // here.
    if (trayAvailable_ == available)
        return;
    if (!available)
        Log::app.notice(trayAvailable_ ? "the system tray went away; running without a tray icon"
                                       : "no system tray available; running without a tray icon (start ovrik "
                                         "again to open its settings)");
    else if (trayAvailable_)
        Log::app.notice("a system tray appeared; the tray icon shows in it");
    trayAvailable_ = available;
    if (onTrayAvailable)
        onTrayAvailable(available);
}

StatusMenu::~StatusMenu() {
    if (presence_)
        presence_->watch({});
    // The tray is detached so it holds no pointer to the menu `menu_` deletes.
    tray_->setContextMenu(nullptr);
}

QString StatusMenu::actionText(const std::string& text) {
    // "Save & Quit" becomes "Save && Quit", which shows one ampersand.
    return QString::fromStdString(text).replace('&', QStringLiteral("&&"));
}

void StatusMenu::applyIcon(const MenuRenderState& state) {
    // Empty at first, so the first call always sets an icon.
    if (iconPermitted_ != state.permitted) {
        tray_->setIcon(state.permitted ? TrayIcons::brand() : TrayIcons::warning());
        iconPermitted_ = state.permitted;
    }
    const QString tip = QString::fromStdString(
        StatusMenuModel::tooltip(state.permitted, state.availableUpdate, state.unavailableShortcuts));
    if (tray_->toolTip() != tip)
        tray_->setToolTip(tip);
    // The icon first shows here, not in the constructor.
    if (!tray_->isVisible())
        tray_->show();
}

void StatusMenu::refresh(const MenuRenderState& state) {
    applyIcon(state);
    if (model_.needsRebuild(state))
        rebuild(state);
}

void StatusMenu::rebuild(const MenuRenderState& state) {
    auto menu = std::make_unique<QMenu>();
    // Parented to the menu, so it goes with it; disabled so the row is not chosen.
    auto* header = new QWidgetAction(menu.get());
    header->setDefaultWidget(new MenuHeaderView(state.permitted, state.shortcutCount, version_));
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    // Read once per rebuild: the symbols follow a palette change only at the next rebuild.
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    for (const auto& row : StatusMenuModel::rows(state)) {
        auto* action = menu->addAction(actionText(row.title));
        // A key "q" gives Ctrl+Q.
        if (!row.key.empty())
            action->setShortcut(
                QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(row.key).toUpper()));
        const QPixmap icon = SymbolCatalog::pixmap(QString::fromStdString(row.symbol), 16, ink, 2);
        // A symbol the catalog does not draw gives a null pixmap, and the row has no icon.
        if (!icon.isNull())
            action->setIcon(QIcon(icon));
        // Copied, so the handler does not refer to the temporary row.
        const MenuCommand command = row.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (onCommand)
                onCommand(command);
        });
        if (row.separatorAfter)
            menu->addSeparator();
    }
    tray_->setContextMenu(menu.get());
    // The previous menu goes only after the tray let go of it, and not before the event loop
    // turns: a row of that menu may be what asked for this rebuild ("Reload Config" reloads the
    // configuration, which changes the header), and the menu still runs code after its action's
    // handler returns.
    if (menu_) {
        menu_->hide();
        // Released from the `unique_ptr` first, so only `deleteLater` deletes it.
        menu_.release()->deleteLater();
    }
    menu_ = std::move(menu);
    ++rebuilds_;
}

} // namespace ovrik
