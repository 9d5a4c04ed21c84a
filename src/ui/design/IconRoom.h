#pragma once

#include <QObject>

class QWidget;

namespace ovrik {

// Keeps the kit's room (control_text::iconGap) between the icon and the text of every push and
// tool button inside a window and the windows inside it (its dialogs and sheets), those the
// toolkit makes with the desktop's icons (a dialog's Cancel) among them: a style sets the text 4
// pixels after the icon, which an icon filling its square leaves touching the text.
class IconRoom : public QObject {
public:
    explicit IconRoom(QWidget* root);
    ~IconRoom() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inside(const QWidget* widget) const;

    QWidget* root_;
};

} // namespace ovrik
