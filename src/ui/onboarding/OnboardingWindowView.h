#pragma once

#include "core/shell/OnboardingViewModel.h"
#include "core/shell/OnboardingWindow.h"
#include "core/support/Signal.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace ovrik {

class GradientButton;

// The welcome window: header, one row per grant (on X11 the window manager: found or not, and
// which), a hint, and a footer with the overall state. It redraws its changing parts whenever the model
// reports a change; Return presses the "Close"/"Done" button.
class OnboardingWindowView : public QWidget, public OnboardingWindow {
public:
    explicit OnboardingWindowView(OnboardingViewModel& model, QWidget* parent = nullptr);

    void present() override;
    void close() override;
    bool isVisible() const override;

    GradientButton* defaultButton() const { return done_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    OnboardingViewModel& model_;
    struct Row {
        Permission permission;
        QWidget* icon;
        QLabel* detail;
        QLabel* granted;
    };
    std::vector<Row> rows_;
    QWidget* hintIcon_;
    QLabel* hint_;
    QWidget* footerIcon_;
    QLabel* footer_;
    GradientButton* done_;
    Connection changed_;
};

} // namespace ovrik
