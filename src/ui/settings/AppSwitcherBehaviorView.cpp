/*
 * Builds the App Switcher behavior pane as one card: a switch for each entry of the switch table,
 * a delay slider with a caption under it, and a placement picker. Each control writes its option
 * through the settings store as the user changes it. A configChanged connection calls refresh,
 * which sets every control from the stored configuration while refreshing_ is raised, so those set
 * values are not written back. The constructor ends with refresh, so the controls start from the
 * stored values.
 */
#include "ui/settings/AppSwitcherBehaviorView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/BehaviorOptions.h"
#include "ui/design/GradientSlider.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/settings/PaneWidgets.h"

#include "ui/settings/EnumPickerRow.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace ovrik {

namespace {

// Each row pairs its label with a pointer to the bool member of Options it edits, so one loop
// builds the switches and refresh reads them back by the same index.
struct SwitchRow {
    const char* label;
    bool Options::*field;
};
constexpr SwitchRow kSwitches[] = {
    {"Center mouse cursor in target window", &Options::centerMouseCursor},
    {"Launch app if it isn't running", &Options::launchApplication},
    {"Include minimized windows", &Options::includeMinimizedWindows},
    {"Reverse cycle while holding Shift", &Options::reverseCycleWithShift},
    {"Always show the switcher, even for one window", &Options::alwaysShowSwitcher},
};
// The picker offers these placements in this order.
constexpr HUDPlacement kPlacements[] = {HUDPlacement::mouseScreen, HUDPlacement::menuBarScreen};

} // namespace

AppSwitcherBehaviorView::AppSwitcherBehaviorView(const PaneContext& context, QWidget* parent)
    : CardPaneView(parent), settings_(context.services.settings) {
    auto* card = new SettingsCard(QString("Switching"));
    for (const auto& row : kSwitches) {
        GradientSwitch* toggle = card->addToggleRow(row.label);
        auto binding = settings_->optionBinding(row.field);
        connect(toggle, &QAbstractButton::toggled, this, [this, binding](bool on) {
            // setChecked in refresh emits toggled too; without this check, each refresh would
            // write every switch's option back to the store.
            if (!refreshing_)
                binding.set(on);
        });
        switches_.push_back(toggle);
    }

    auto* delay = new QWidget;
    auto* stack = new QVBoxLayout(delay);
    stack->setContentsMargins(0, 0, 0, 0);
    slider_ = new GradientSlider(delay);
    // Positions are slider steps, not milliseconds: delayForSlider and sliderPosition convert
    // between the two.
    slider_->setRange(BehaviorOptions::kDelayMin, BehaviorOptions::kDelayMax);
    slider_->setSingleStep(BehaviorOptions::kDelayStep);
    slider_->setPageStep(BehaviorOptions::kDelayStep);
    slider_->setTickInterval(BehaviorOptions::kDelayStep);
    slider_->setAccessibleName("Show switcher after");
    stack->addWidget(slider_);
    // One line, shrinking to 0.8 of its size before it is cut.
    delayText_ = new ShrinkingLabel(TextStyles::font(TextStyle::caption), 0.8, delay);
    setLabelColor(delayText_, TextStyles::secondary());
    stack->addWidget(delayText_);
    // The slider takes the whole value column, unlike the card's right-aligned controls.
    auto* delayRow = new QWidget;
    auto* delayLayout = new QHBoxLayout(delayRow);
    delayLayout->setContentsMargins(0, 0, 0, 0);
    delayLayout->setSpacing(8);
    delayLayout->addWidget(SettingsCard::rowLabel("Show switcher after", delayRow), 0, Qt::AlignVCenter);
    delayLayout->addWidget(delay, 1);
    card->addRow(delayRow);
    // Only the user's moves write: a value shown from the configuration stays as it is stored.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (refreshing_)
            return;
        const int64_t delayMs = BehaviorOptions::delayForSlider(value);
        settings_->update([delayMs](Config& c) { c.options.hudDisplayDelayMs = delayMs; });
        // Snaps the handle to the stored delay's position when the two disagree, but not mid-drag;
        // the release handler below refreshes then.
        if (slider_->value() != BehaviorOptions::sliderPosition(delayMs) && !slider_->isSliderDown())
            refresh();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { refresh(); });

    placement_ =
        addEnumPickerRow(*card, "Show on",
                         enumChoices(kPlacements,
                                     [](HUDPlacement p) {
                                         return QString::fromUtf8(BehaviorOptions::placementLabel(p).data());
                                     }),
                         refreshing_, settings_->optionBinding(&Options::hudPlacement));

    addCard(card);
    // The connection is kept in changed_, so edits made elsewhere show here.
    changed_ = settings_->configChanged.connect([this](const Config&) { refresh(); });
    refresh();
}

void AppSwitcherBehaviorView::refresh() {
    refreshing_ = true;
    const Options& options = settings_->config().options;
    for (size_t i = 0; i < switches_.size(); ++i)
        switches_[i]->setChecked(options.*(kSwitches[i].field));
    // While the user drags, the handle is left where it is held, and only the caption follows the
    // stored delay.
    if (!slider_->isSliderDown())
        slider_->setValue(BehaviorOptions::sliderPosition(options.hudDisplayDelayMs));
    delayText_->setFullText(
        QString::fromStdString(BehaviorOptions::delayDescription(options.hudDisplayDelayMs)));
    showEnumValue(*placement_, options.hudPlacement);
    // Cleared only after every control is set, so all of their signals in this call are ignored.
    refreshing_ = false;
}

} // namespace ovrik
