#pragma once

#include "core/updates/Changelog.h"
#include "core/updates/UpdatePresenterUi.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QMessageBox;

namespace ovrik::ui {

// Update alerts as message boxes, the what's-new window and the clipboard, for the update
// presentation.
class QtUpdatePresenterUi : public UpdatePresenterUi {
public:
    // `build`: what the build can do, for the release notes' wording.
    explicit QtUpdatePresenterUi(ChangelogBuild build = {});
    ~QtUpdatePresenterUi() override;

    int runModalAlert(const UpdateAlert& alert) override;
    void showWhatsNewWindow() override;
    void copyToPasteboard(const std::string& text) override;

    // Called with each alert once it is on screen, before the user answers it (for tests).
    std::function<void(QMessageBox&)> onAlertShown;
    // The what's-new window once it was made.
    QWidget* whatsNewWindow() const { return window_; }

private:
    ChangelogBuild build_;
    QPointer<QWidget> window_;
};

} // namespace ovrik::ui
