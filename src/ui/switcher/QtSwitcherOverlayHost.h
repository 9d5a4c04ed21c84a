#pragma once

#include "core/switcher/SwitcherOverlayHost.h"
#include "platform/Compositor.h"
#include "platform/Runtime.h"
#include "platform/ServerPictures.h"
#include "platform/SystemAppearance.h"

#include <memory>

namespace ovrik {

class SwitcherPictures;
class SwitcherPanel;

// The controller's overlay windows, as Qt switcher panels.
class QtSwitcherOverlayHost : public SwitcherOverlayHost {
public:
    // The window of the last presentation, kept for the next one: a new window costs its
    // creation on the display server and fresh pixel memory, which the first frame then touches
    // page by page.
    struct Spare;

    QtSwitcherOverlayHost(platform::Runtime& runtime, std::shared_ptr<platform::SystemAppearance> system,
                          std::shared_ptr<platform::Compositor> compositor,
                          std::shared_ptr<platform::ServerPictures> server = nullptr)
        : runtime_(runtime), system_(std::move(system)), compositor_(std::move(compositor)),
          server_(std::move(server)) {}
    ~QtSwitcherOverlayHost() override;

    std::shared_ptr<SwitcherOverlayPanel> makePanel(std::shared_ptr<SwitcherViewModel> model) override;
    void layoutPreview(std::shared_ptr<SwitcherViewModel> model) override;
    bool assistiveTechnologyActive() const override;

private:
    platform::Runtime& runtime_;
    std::shared_ptr<platform::SystemAppearance> system_;
    std::shared_ptr<platform::Compositor> compositor_;
    // Composes the entrance's frames on the display server, where it can.
    std::shared_ptr<platform::ServerPictures> server_;
    // One overlay after another draws the same card: it is drawn once for them all.
    std::shared_ptr<SwitcherPictures> pictures_;
    std::shared_ptr<Spare> spare_;
};

} // namespace ovrik
