#pragma once

#include "platform/SystemAppearance.h"

#include <map>
#include <memory>

class QObject;

namespace ovrik::qt {

// The desktop's look as Qt reports it: the application palette (window, text, highlight) of the
// running QGuiApplication. Qt offers no reduce-motion, reduce-transparency, increased-contrast or
// differentiate-without-colour preference, so those read as not requested. Create it after the
// QGuiApplication, on the main thread.
class QtSystemAppearance : public platform::SystemAppearance {
public:
    QtSystemAppearance();
    ~QtSystemAppearance() override;

    bool isDark() const override;
    platform::Rgba accentColor() const override;
    platform::Rgba primaryTextColor() const override;
    platform::Rgba secondaryTextColor() const override;
    bool reduceMotion() const override { return false; }
    bool reduceTransparency() const override { return false; }
    bool increaseContrast() const override { return false; }
    bool differentiateWithoutColor() const override { return false; }
    // X11 desktops have no glass materials: a version below the one that brought them.
    platform::SystemVersion systemVersion() const override { return {14, 0, 0}; }
    std::unique_ptr<Observation> observe(std::function<void()> onChange) override;

private:
    class PaletteWatcher;
    class QtObservation;
    using Observers = std::map<std::uint64_t, std::function<void()>>;

    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::uint64_t nextId_ = 0;
    std::unique_ptr<PaletteWatcher> watcher_;
};

} // namespace ovrik::qt
