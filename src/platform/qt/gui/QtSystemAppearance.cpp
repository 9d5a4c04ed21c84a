#include "platform/qt/gui/QtSystemAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPalette>

namespace ovrik::qt {

namespace {

platform::Rgba rgba(const QColor& c) {
    QColor s = c.toRgb();
    return {s.redF(), s.greenF(), s.blueF(), s.alphaF()};
}

QPalette currentPalette() {
    return QGuiApplication::palette();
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
    return rgba(currentPalette().color(QPalette::PlaceholderText));
}

std::unique_ptr<platform::SystemAppearance::Observation>
QtSystemAppearance::observe(std::function<void()> onChange) {
    auto id = nextId_++;
    (*observers_)[id] = std::move(onChange);
    return std::make_unique<QtObservation>(observers_, id);
}

} // namespace ovrik::qt
