#pragma once

#include <QObject>

class QWidget;

namespace ovrik {

// Gives the toolkit's own controls inside a window (push and tool buttons, drop-downs, text
// fields, lists) the kit's focus ring while the keyboard moves the focus: the desktop style's
// mark is a faint line that a dark look hides. The kit's own controls draw their ring themselves.
class FocusMarks : public QObject {
public:
    // Marks the controls of `root` and of every window inside it (its dialogs and sheets).
    explicit FocusMarks(QWidget* root);
    ~FocusMarks() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inside(const QWidget* widget) const;

    QWidget* root_;
    bool painting_ = false;
};

} // namespace ovrik
