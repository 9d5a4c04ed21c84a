#include "platform/qt/gui/QtSystemAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace ovrik::qt {

namespace {

platform::Rgba rgba(const QColor& c) {
    QColor s = c.toRgb();
    return {s.redF(), s.greenF(), s.blueF(), s.alphaF()};
}

QPalette currentPalette() {
    return QGuiApplication::palette();
}

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor s = c.toRgb();
    return 0.2126 * channel(s.redF()) + 0.7152 * channel(s.greenF()) + 0.0722 * channel(s.blueF());
}

// `top` with its opacity laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// Whether `dimmed`, laid over `window`, is a dimmer form of `text` there: on the text's side of the
// window, and apart from it.
bool dimmerText(const QColor& dimmed, const QColor& text, const QColor& window) {
    const double w = luminance(window), t = luminance(text), d = luminance(over(dimmed, window));
    const double apart = (std::max(d, w) + 0.05) / (std::min(d, w) + 0.05);
    return (t - w) * (d - w) > 0 && apart >= 1.5;
}

} // namespace

// Palette changes reach the application object as an event; theme switches of the desktop
// arrive the same way once Qt has rebuilt the palette.
class QtSystemAppearance::PaletteWatcher : public QObject {
public:
    explicit PaletteWatcher(std::weak_ptr<Observers> observers) : observers_(std::move(observers)) {
        if (auto* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~PaletteWatcher() override {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
            if (auto observers = observers_.lock()) {
                auto snapshot = *observers;
                for (auto& [id, callback] : snapshot)
                    if (observers->contains(id))
                        callback();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<Observers> observers_;
};

class QtSystemAppearance::QtObservation : public Observation {
public:
    QtObservation(std::weak_ptr<Observers> observers, std::uint64_t id)
        : observers_(std::move(observers)), id_(id) {}
    ~QtObservation() override {
        if (auto o = observers_.lock())
            o->erase(id_);
    }

private:
    std::weak_ptr<Observers> observers_;
    std::uint64_t id_;
};

QtSystemAppearance::QtSystemAppearance() : watcher_(std::make_unique<PaletteWatcher>(observers_)) {}

QtSystemAppearance::~QtSystemAppearance() = default;

bool QtSystemAppearance::isDark() const {
    // Qt 6.4 has no colour-scheme hint: a window lighter than its text is a light look.
    QPalette p = currentPalette();
    return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
}

platform::Rgba QtSystemAppearance::accentColor() const {
    return rgba(currentPalette().color(QPalette::Highlight));
}

platform::Rgba QtSystemAppearance::primaryTextColor() const {
    return rgba(currentPalette().color(QPalette::WindowText));
}

platform::Rgba QtSystemAppearance::secondaryTextColor() const {
    // A platform theme may leave the placeholder colour at the toolkit's light default (the KDE
    // theme reads none from the desktop's scheme): black at half strength on a dark window, which
    // neither reads nor shows anything drawn in it. The look's dimmed text is then the window's
    // text at half strength, as the toolkit makes a placeholder colour itself.
    const QPalette p = currentPalette();
    const QColor window = p.color(QPalette::Window), text = p.color(QPalette::WindowText);
    QColor dimmed = p.color(QPalette::PlaceholderText);
    if (!dimmerText(dimmed, text, window)) {
        dimmed = text;
        dimmed.setAlphaF(0.5f);
    }
    return rgba(dimmed);
}

std::unique_ptr<platform::SystemAppearance::Observation>
QtSystemAppearance::observe(std::function<void()> onChange) {
    auto id = nextId_++;
    (*observers_)[id] = std::move(onChange);
    return std::make_unique<QtObservation>(observers_, id);
}

} // namespace ovrik::qt
