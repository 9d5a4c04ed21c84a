#pragma once

#include "core/updates/Changelog.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;

namespace ovrik::ui {

// The release notes: a header, the versions with their highlights in a scrolling list, and
// "Done". Fixed at 460 by 460; the list scrolls when the notes are taller than the room left.
class WhatsNewView : public QWidget {
public:
    static constexpr int kSide = 460;

    // `build`: what this build can do, for the notes' wording (they promise a way to send
    // feedback, and tell of diagnostics, only where the build has an address for them).
    explicit WhatsNewView(std::function<void()> onClose, ChangelogBuild build = {},
                          QWidget* parent = nullptr);

    QPushButton* doneButton() const { return done_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    // Return is the default action wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onClose_;
    QPushButton* done_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

} // namespace ovrik::ui
