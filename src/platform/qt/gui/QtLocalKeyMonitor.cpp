#include "platform/qt/gui/QtLocalKeyMonitor.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

namespace ovrik::qt {

namespace KF = platform::KeyFlags;
using platform::KeyVerdict;
using platform::LocalKeyEvent;

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KF::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= KF::control;
    if (modifiers & Qt::AltModifier)
        flags |= KF::option;
    if (modifiers & Qt::MetaModifier)
        flags |= KF::command;
    if (modifiers & Qt::KeypadModifier)
        flags |= KF::numericPad;
    return flags;
}

// What the key types without Control, Alt or Super: the toolkit's key is the character the
// layout gives the key at the current shift level.
std::string charactersOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key <= 0 || key >= Qt::Key_Escape)
        return {};
    return QString(QChar(static_cast<char16_t>(key))).toLower().toStdString();
}

} // namespace

// The X server's focus events as they arrive, before the toolkit reads them. A keyboard grab by
// another client (a passive grab of the window manager's chord turned active, or its menu) sends
// our focused window a FocusOut of mode Grab: from then on the keys go to that client. Only the
// event's layout is read here; nothing is asked of the server.
class QtLocalKeyMonitor::NativeWatch : public QAbstractNativeEventFilter {
public:
    explicit NativeWatch(QtLocalKeyMonitor* monitor) : monitor_(monitor) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_OUT)
            return false;
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        // A FocusOut for the pointer's sake says nothing about where the keys go.
        if (focus->mode == XCB_NOTIFY_MODE_GRAB && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            monitor_->deliver({LocalKeyEvent::Kind::keysTaken, LocalKeyEvent::kUnknownKeyCode, 0, {}});
        return false;
    }

private:
    QtLocalKeyMonitor* monitor_;
};

QtLocalKeyMonitor::QtLocalKeyMonitor(NativeKeyCode nativeKeyCode, QObject* parent)
    : QObject(parent), nativeKeyCode_(std::move(nativeKeyCode)) {}

QtLocalKeyMonitor::~QtLocalKeyMonitor() {
    *alive_ = false;
    if (!handlers_.empty())
        watch(false);
}

void QtLocalKeyMonitor::watch(bool on) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (on) {
        app->installEventFilter(this);
        native_ = std::make_unique<NativeWatch>(this);
        app->installNativeEventFilter(native_.get());
    } else {
        app->removeEventFilter(this);
        if (native_) {
            app->removeNativeEventFilter(native_.get());
            // The last handler may go while the watch delivers to it: the watch is let go once
            // control is back in the event loop.
            QTimer::singleShot(0, app, [watch = std::shared_ptr<NativeWatch>(native_.release())] {});
        }
    }
}

std::shared_ptr<void> QtLocalKeyMonitor::addMonitor(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{std::move(handler)});
    if (handlers_.empty())
        watch(true);
    handlers_.push_back(entry);
    struct Token {
        Token(QtLocalKeyMonitor* m, std::weak_ptr<bool> a, std::weak_ptr<Entry> e)
            : monitor(m), alive(std::move(a)), entry(std::move(e)) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() {
            auto a = alive.lock();
            auto e = entry.lock();
            if (a && *a && e)
                monitor->removeEntry(e);
        }
        QtLocalKeyMonitor* monitor;
        std::weak_ptr<bool> alive;
        std::weak_ptr<Entry> entry;
    };
    return std::make_shared<Token>(this, alive_, entry);
}

void QtLocalKeyMonitor::removeEntry(const std::shared_ptr<Entry>& entry) {
    std::erase(handlers_, entry);
    if (handlers_.empty())
        watch(false);
}

std::optional<int64_t> QtLocalKeyMonitor::keyCodeOfQtKey(int qtKey) {
    static const std::pair<int, int64_t> table[] = {
        {Qt::Key_Space, 49}, {Qt::Key_Tab, 48},       {Qt::Key_Backtab, 48}, {Qt::Key_Return, 36},
        {Qt::Key_Enter, 76}, {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117}, {Qt::Key_Escape, 53},
        {Qt::Key_Left, 123}, {Qt::Key_Right, 124},    {Qt::Key_Down, 125},   {Qt::Key_Up, 126},
        {Qt::Key_Home, 115}, {Qt::Key_End, 119},      {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121},
        {Qt::Key_F1, 122},   {Qt::Key_F2, 120},       {Qt::Key_F3, 99},      {Qt::Key_F4, 118},
        {Qt::Key_F5, 96},    {Qt::Key_F6, 97},        {Qt::Key_F7, 98},      {Qt::Key_F8, 100},
        {Qt::Key_F9, 101},   {Qt::Key_F10, 109},      {Qt::Key_F11, 103},    {Qt::Key_F12, 111},
        {Qt::Key_F13, 105},  {Qt::Key_F14, 107},      {Qt::Key_F15, 113},    {Qt::Key_F16, 106},
        {Qt::Key_F17, 64},   {Qt::Key_F18, 79},       {Qt::Key_F19, 80},     {Qt::Key_F20, 90},
    };
    for (const auto& [key, code] : table)
        if (key == qtKey)
            return code;
    return std::nullopt;
}

std::optional<LocalKeyEvent> QtLocalKeyMonitor::translate(const QKeyEvent& event) const {
    const bool press = event.type() == QEvent::KeyPress;
    const bool modifierKey = isModifierKey(event.key());
    // Releases are not watched, except a modifier's, which changes the held modifiers.
    if (!press && !(event.type() == QEvent::KeyRelease && modifierKey))
        return std::nullopt;
    LocalKeyEvent out;
    out.flags = flagsOf(event.modifiers());
    if (modifierKey) {
        out.kind = LocalKeyEvent::Kind::flagsChanged;
        out.keyCode = LocalKeyEvent::kUnknownKeyCode;
        return out;
    }
    std::optional<int64_t> code;
    if (nativeKeyCode_ && event.nativeScanCode() != 0)
        code = nativeKeyCode_(event.nativeScanCode());
    if (!code)
        code = keyCodeOfQtKey(event.key());
    out.keyCode = code.value_or(LocalKeyEvent::kUnknownKeyCode);
    out.charactersIgnoringModifiers = charactersOf(event);
    return out;
}

bool QtLocalKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Claiming the key keeps menu and window shortcuts from consuming it; the press itself
        // follows and reaches the handlers.
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto translated = translate(*static_cast<QKeyEvent*>(event));
    if (!translated)
        return QObject::eventFilter(watched, event);
    return deliver(*translated);
}

bool QtLocalKeyMonitor::deliver(const LocalKeyEvent& event) {
    // A handler may remove itself or others, or this monitor, while it runs.
    auto snapshot = handlers_;
    std::weak_ptr<bool> alive = alive_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (auto a = alive.lock(); !a || !*a)
            return true;
        if (std::find(handlers_.begin(), handlers_.end(), *it) == handlers_.end())
            continue;
        if ((*it)->handler(event) == KeyVerdict::swallow)
            return true;
    }
    return false;
}

} // namespace ovrik::qt
