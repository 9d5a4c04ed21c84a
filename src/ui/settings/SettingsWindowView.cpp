#include "ui/settings/SettingsWindowView.h"

#include "core/settings/SettingsLayout.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/SettingsView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace ovrik {

namespace {

platform::Rect toRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

} // namespace

SettingsWindowView::SettingsWindowView(SettingsServices services,
                                       std::shared_ptr<platform::OwnWindows> ownWindows, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)), ownWindows_(std::move(ownWindows)),
      icons_(std::make_shared<AppIconProvider>(services_.installedApplications)) {
    setWindowTitle("Ovrik Settings");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(static_cast<int>(SettingsLayout::kMinimumSize.width),
                   static_cast<int>(SettingsLayout::kMinimumSize.height));
    resize(static_cast<int>(SettingsLayout::kDefaultSize.width),
           static_cast<int>(SettingsLayout::kDefaultSize.height));
    frameReport_.setSingleShot(true);
    frameReport_.setInterval(kFrameReportDelayMs);
    connect(&frameReport_, &QTimer::timeout, this, [this] {
        if (onFrameChanged && isVisible())
            onFrameChanged(frame());
    });
}

SettingsWindowView::~SettingsWindowView() = default;

platform::Rect SettingsWindowView::frame() const {
    return toRect(geometry());
}

void SettingsWindowView::setFrame(const platform::Rect& r) {
    setGeometry(QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                      static_cast<int>(r.height)));
}

void SettingsWindowView::center() {
    if (auto visible = visibleFrame()) {
        const QRect g = geometry();
        move(static_cast<int>(visible->x + (visible->width - g.width()) / 2),
             static_cast<int>(visible->y + (visible->height - g.height()) / 2));
    }
}

std::optional<platform::Rect> SettingsWindowView::visibleFrame() const {
    const QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return std::nullopt;
    return toRect(s->availableGeometry());
}

void SettingsWindowView::setContent(const std::optional<std::string>& initialPaneId) {
    auto* fresh = new SettingsView(services_, initialPaneId, icons_, this);
    if (shell_) {
        delete layout()->replaceWidget(shell_, fresh);
        delete shell_;
    } else {
        layout()->addWidget(fresh);
    }
    shell_ = fresh;
}

bool SettingsWindowView::isMinimized() const {
    return QWidget::isMinimized();
}

void SettingsWindowView::deminimize() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void SettingsWindowView::bringToFront() {
    show();
    raise();
    activateWindow();
    // The toolkit asks for the focus as an application would, which a window manager may refuse
    // or leave on another desktop; the request made for the user is honoured.
    if (ownWindows_)
        ownWindows_->bringForward(static_cast<uint64_t>(winId()));
}

void SettingsWindowView::closeEvent(QCloseEvent* event) {
    event->accept();
    frameReport_.stop();
    if (onFrameChanged)
        onFrameChanged(frame());
    if (onClose)
        onClose();
}

void SettingsWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    frameMoved();
}

void SettingsWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frameMoved();
}

void SettingsWindowView::frameMoved() {
    if (isVisible())
        frameReport_.start();
}

} // namespace ovrik
