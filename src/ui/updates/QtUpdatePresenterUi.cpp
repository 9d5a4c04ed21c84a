#include "ui/updates/QtUpdatePresenterUi.h"

#include "ui/menu/OwnWindowFocus.h"
#include "ui/updates/WhatsNewView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ovrik::ui {

QtUpdatePresenterUi::QtUpdatePresenterUi(ChangelogBuild build) : build_(build) {}

QtUpdatePresenterUi::~QtUpdatePresenterUi() {
    delete window_.data();
}

int QtUpdatePresenterUi::runModalAlert(const UpdateAlert& alert) {
    QMessageBox box;
    // Versions and messages come from the network: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // The box reads its informative text as markup when it looks like some, with live links.
    for (auto* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        // The message heads the alert; the informative text explains it.
        if (label->text() == box.text()) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
    }
    std::vector<QAbstractButton*> buttons;
    if (alert.buttons.empty()) {
        buttons.push_back(box.addButton(QMessageBox::Ok));
    } else {
        // No button takes the reject role, so Escape and the close box do nothing: only a
        // deliberate press answers the alert.
        for (size_t i = 0; i < alert.buttons.size(); ++i)
            buttons.push_back(box.addButton(QString::fromStdString(alert.buttons[i]),
                                            i == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    if (onAlertShown)
        QTimer::singleShot(0, &box, [this, &box] { onAlertShown(box); });
    OwnWindowFocus::present(&box);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return -1;
}

void QtUpdatePresenterUi::showWhatsNewWindow() {
    if (!window_) {
        window_ = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window_->setWindowTitle(QObject::tr("What's New in Ovrik"));
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        QPointer<QWidget> window = window_;
        layout->addWidget(new WhatsNewView(
            [window] {
                if (window)
                    window->close();
            },
            build_));
        window_->setFixedSize(window_->sizeHint());
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    OwnWindowFocus::present(window_);
}

void QtUpdatePresenterUi::copyToPasteboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

} // namespace ovrik::ui
