#pragma once

#include "core/shell/SwitchingServices.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/switcher/SwitcherController.h"
#include "core/windows/WindowRegistry.h"
#include "platform/KeyEventSource.h"

#include <functional>
#include <memory>

namespace ovrik::app {

// The switching engine as the application delegate uses it. The window finder and the
// controller are made by `makeController` (finder first) on the first call that needs the
// tap, then the tap over the controller; all three are kept for the life of the process.
class AppSwitching : public SwitchingServices {
public:
    AppSwitching(std::function<std::shared_ptr<SwitcherController>()> makeController,
                 std::shared_ptr<platform::KeyEventSource> keys, std::shared_ptr<WindowRegistry> registry)
        : makeController_(std::move(makeController)), keys_(std::move(keys)), registry_(std::move(registry)) {
    }

    ShortcutTap& tap() override {
        controller();
        if (!tap_)
            tap_ = std::make_unique<SystemShortcutTap>(controller_, keys_);
        return *tap_;
    }
    void prewarmPalette() override { controller().prewarmPalette(); }
    void prewarmHUD() override { controller().prewarmHUD(); }
    void setOnSpaceSwitchFinished(std::function<void()> callback) override {
        controller().onSpaceSwitchFinished = std::move(callback);
    }
    void startRegistry() override { registry_->start(); }
    void setTrackedBundleIds(const std::set<std::string>& ids) override {
        registry_->setTrackedBundleIds(ids);
    }

private:
    SwitcherController& controller() {
        if (!controller_)
            controller_ = makeController_();
        return *controller_;
    }

    std::function<std::shared_ptr<SwitcherController>()> makeController_;
    std::shared_ptr<platform::KeyEventSource> keys_;
    std::shared_ptr<WindowRegistry> registry_;
    std::shared_ptr<SwitcherController> controller_;
    std::unique_ptr<SystemShortcutTap> tap_;
};

} // namespace ovrik::app
