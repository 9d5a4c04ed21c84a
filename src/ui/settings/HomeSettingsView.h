#pragma once

#include "core/settings/HomePresenter.h"
#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ovrik {

class BalancedLabel;
class GradientButton;
class PaneSymbol;

// The Home pane: whether the switcher is ready, the setup steps until they are all done, three
// counters, the most switched applications and the version. Trust is asked again whenever the
// program becomes active, so a window manager started meanwhile shows at once.
class HomeSettingsView : public CardPaneView {
public:
    explicit HomeSettingsView(const PaneContext& context, QWidget* parent = nullptr);
    ~HomeSettingsView() override;

    const HomePresenter& presenter() const { return *presenter_; }
    // The parts the page is made of, for tests.
    QWidget* hero() const { return hero_; }
    GradientButton* heroAction() const { return heroAction_; }
    QWidget* checklist() const { return checklist_; }
    QWidget* mostSwitched() const { return mostSwitched_; }
    QAbstractButton* resetButton() const { return reset_; }

private:
    struct StepRow {
        PaneSymbol* mark;
        QLabel* title;
        QLabel* detail;
        GradientButton* action;
    };
    struct StatTile {
        QLabel* value;
        QLabel* label;
    };

    QWidget* buildHero();
    QWidget* buildChecklist();
    QWidget* buildStats();
    QWidget* buildMostSwitched();
    void refresh();
    void act(HomeAction action);

    std::unique_ptr<HomePresenter> presenter_;
    std::function<void(SettingsPane)> select_;
    std::function<void()> showOnboarding_;

    QWidget* hero_ = nullptr;
    PaneSymbol* heroSymbol_ = nullptr;
    QLabel* heroTitle_ = nullptr;
    BalancedLabel* heroSubtitle_ = nullptr;
    GradientButton* heroAction_ = nullptr;
    HomeAction heroActionKind_ = HomeAction::none;

    QWidget* checklist_ = nullptr;
    QLabel* progress_ = nullptr;
    std::array<StepRow, 3> steps_{};

    std::array<StatTile, 3> stats_{};

    QWidget* mostSwitched_ = nullptr;
    QVBoxLayout* barRows_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    std::vector<QPointer<QWidget>> rows_;

    QLabel* footer_ = nullptr;
    Connection changed_;
};

} // namespace ovrik
