/*
 * Implements the shell's windowing calls for a tray desktop. `createStatusItem()` makes the
 * `StatusMenu` once and maps each `MenuCommand` to the matching callback of the stored actions;
 * `updateStatusItem()` passes render states on to it. A change of the tray's presence goes to the
 * onboarding view model and, when set, to `desktopFacts_`. Onboarding calls go to an
 * `OnboardingController` that builds an `OnboardingWindowView` over its view model; the window
 * manager's name and the tray are read afresh before the window shows and before the grant is set.
 * `tellUser()` shows a warning box that deletes itself when closed.
 */
#include "ui/menu/TrayShellUi.h"

#include "ui/menu/OwnWindowFocus.h"
#include "ui/menu/StatusMenu.h"
#include "ui/onboarding/OnboardingWindowView.h"

#include <QMessageBox>
#include <QSystemTrayIcon>

namespace ovrik {

TrayShellUi::TrayShellUi(QString version, std::shared_ptr<platform::TrayPresence> tray)
    : version_(std::move(version)), tray_(std::move(tray)),
      onboarding_([](OnboardingViewModel& model) { return std::make_unique<OnboardingWindowView>(model); }) {}

TrayShellUi::~TrayShellUi() = default;

void TrayShellUi::createStatusItem(StatusMenuActions actions) {
    // A second call is ignored, and the first call's actions stay.
    if (menu_)
        return;
    actions_ = std::move(actions);
    menu_ = std::make_unique<StatusMenu>(version_, tray_);
    // The menu's constructor noted the tray before this handler existed, so the known state is
    // passed on here by hand.
    menu_->onTrayAvailable = [this](bool available) { trayChanged(available); };
    if (const auto known = menu_->trayAvailable())
        trayChanged(*known);
    menu_->onCommand = [this](MenuCommand command) {
        // Points into the member `actions_`, so the callbacks are read at the time of the command.
        const std::function<void()>* action = nullptr;
        switch (command) {
        case MenuCommand::grantPermissions:
            action = &actions_.grantPermissions;
            break;
        case MenuCommand::openLatestRelease:
            action = &actions_.openLatestRelease;
            break;
        case MenuCommand::openSettings:
            action = &actions_.openSettings;
            break;
        case MenuCommand::checkForUpdates:
            action = &actions_.checkForUpdates;
            break;
        case MenuCommand::openConfigFile:
            action = &actions_.openConfigFile;
            break;
        case MenuCommand::reloadConfig:
            action = &actions_.reloadConfig;
            break;
        case MenuCommand::quit:
            action = &actions_.quit;
            break;
        }
        // An unset callback does nothing.
        if (action && *action)
            (*action)();
    };
}

void TrayShellUi::updateStatusItem(const MenuRenderState& state) {
    if (menu_)
        menu_->refresh(state);
}

void TrayShellUi::wireOnboarding(OnboardingCallbacks callbacks) {
    auto& model = onboarding_.viewModel();
    model.onGrant = std::move(callbacks.onGrant);
    model.onOpenSettings = std::move(callbacks.onOpenSettings);
    model.onClose = std::move(callbacks.onClose);
}

void TrayShellUi::refreshOnboardingFacts() {
    auto& model = onboarding_.viewModel();
    // Without a name function the model is told no manager runs.
    model.setWindowManager(windowManagerName_ ? windowManagerName_() : std::nullopt);
    // The same source the status menu reads its tray presence from.
    model.setTrayAvailable(tray_ ? tray_->available() : QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayShellUi::trayChanged(bool available) {
    onboarding_.viewModel().setTrayAvailable(available);
    if (desktopFacts_)
        desktopFacts_->setTray(available);
}

void TrayShellUi::showOnboarding() {
    refreshOnboardingFacts();
    onboarding_.show();
}
void TrayShellUi::closeOnboarding() {
    onboarding_.close();
}
bool TrayShellUi::isOnboardingVisible() const {
    return onboarding_.isVisible();
}
bool TrayShellUi::onboardingAccessibilityGranted() const {
    return onboarding_.viewModel().accessibilityGranted();
}

void TrayShellUi::setOnboardingAccessibilityGranted(bool granted) {
    // The facts are current when the grant is applied.
    refreshOnboardingFacts();
    onboarding_.viewModel().setAccessibilityGranted(granted);
}

void TrayShellUi::tellUser(const std::string& title, const std::string& text) {
    // Not modal: a chord or the tray menu asked for this, and nothing should wait on the answer.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ovrik"), QString::fromStdString(title),
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ovrik-message"));
    box->setInformativeText(QString::fromStdString(text));
    // The file or entry named can be copied from it.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Nothing keeps the pointer, so the box deletes itself on close.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With the keyboard, so Enter closes it: it comes a moment after the user's act, when the
    // window manager may no longer give it the focus by itself.
    OwnWindowFocus::present(box);
}

} // namespace ovrik
