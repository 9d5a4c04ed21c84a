#pragma once

#include "core/support/Signal.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QSlider;

namespace ovrik {

class ShrinkingLabel;

class GradientSwitch;
class SettingsStore;

// The App Switcher's "Behavior" pane: five switches, the overlay delay and the display it shows
// on. Every control writes its option at once through the settings store and shows the
// store's configuration, so edits made elsewhere show here too. A stored delay off the slider's
// grid or range is shown exactly and written back only when the user moves the slider.
class AppSwitcherBehaviorView : public CardPaneView {
public:
    explicit AppSwitcherBehaviorView(const PaneContext& context, QWidget* parent = nullptr);

    const std::vector<GradientSwitch*>& switches() const { return switches_; }
    QSlider* delaySlider() const { return slider_; }
    ShrinkingLabel* delayText() const { return delayText_; }
    QComboBox* placementPicker() const { return placement_; }

private:
    void refresh();

    std::shared_ptr<SettingsStore> settings_;
    std::vector<GradientSwitch*> switches_;
    QSlider* slider_;
    ShrinkingLabel* delayText_;
    QComboBox* placement_;
    bool refreshing_ = false;
    Connection changed_;
};

} // namespace ovrik
