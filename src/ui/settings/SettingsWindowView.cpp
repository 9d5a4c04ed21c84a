/*
 * Implements SettingsWindow as an ordinary top-level Qt window, converting Qt's integer geometry
 * to platform::Rect and back. setContent builds a SettingsView shell that shares one icon cache
 * and swaps it into the window's only layout. Each move or resize while visible goes through
 * frameMoved, which fires onFramed once the window manager has added decorations and restarts a
 * single-shot timer. The timer's timeout reports frame() through onFrameChanged, and closeEvent
 * stops the timer and reports at once.
 */
#include "ui/settings/SettingsWindowView.h"

#include "core/settings/SettingsLayout.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/SettingsView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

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
    // Closing only hides the window, so the object and its shell survive for the next show.
    // Closing it never ends the application, even when no other window is open.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(static_cast<int>(SettingsLayout::kMinimumSize.width),
                   static_cast<int>(SettingsLayout::kMinimumSize.height));
    resize(static_cast<int>(SettingsLayout::kDefaultSize.width),
           static_cast<int>(SettingsLayout::kDefaultSize.height));
    // frameMoved restarts this timer on each move or resize, so a drag of many steps reports once,
    // kFrameReportDelayMs after the last step.
    frameReport_.setSingleShot(true);
    frameReport_.setInterval(kFrameReportDelayMs);
    connect(&frameReport_, &QTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        // The window manager's frame may come without a move of the content.
        noticeFrame();
        if (onFrameChanged)
            onFrameChanged(frame());
    });
}

SettingsWindowView::~SettingsWindowView() = default;

QMargins SettingsWindowView::decorations() const {
    // What the window manager adds around the content; nothing until it has framed the window.
    const QWindow* native = windowHandle();
    return native ? native->frameMargins() : QMargins();
}

platform::Rect SettingsWindowView::frame() const {
    return toRect(frameGeometry());
}

void SettingsWindowView::setFrame(const platform::Rect& r) {
    const QMargins m = decorations();
    // A window's move places its frame's top-left corner; the size is the content's.
    move(static_cast<int>(r.x), static_cast<int>(r.y));
    // Example: r = (100, 50, 800, 600) with margins left 1, top 28, right 1, bottom 1 moves to
    // (100, 50) and sizes the content 798 × 571, so the whole frame is 800 × 600. Before framing
    // the margins are zero and the content gets the full size.
    resize(static_cast<int>(r.width) - m.left() - m.right(),
           static_cast<int>(r.height) - m.top() - m.bottom());
}

void SettingsWindowView::center() {
    if (auto visible = visibleFrame()) {
        const QRect g = geometry();
        // Centres by the content size, not the frame. An available area at (0, 25) of 1920 × 1055
        // with 800 × 600 content gives 560 and 25 + 227.5, truncated to 252.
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
        // replaceWidget hands back the layout item that held the old shell, which the caller owns.
        // The old widget is deleted too, and shell_ points at the new one only after that.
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
    // Clears just the minimized bit, so a window that was maximized before minimizing comes back
    // maximized.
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
    // Accepting hides the window without deleting it. The pending report is dropped and the frame
    // is sent now, because once the window is hidden the timer's isVisible check would discard it.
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
    if (!isVisible())
        return;
    noticeFrame();
    frameReport_.start();
}

void SettingsWindowView::noticeFrame() {
    // framed_ latches, so onFramed fires at most once for this view. Until the decorations are
    // non-null, each move, resize or timed report checks again.
    if (framed_ || decorations().isNull())
        return;
    framed_ = true;
    if (onFramed)
        onFramed();
}

} // namespace ovrik
