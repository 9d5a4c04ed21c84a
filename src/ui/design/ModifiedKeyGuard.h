#pragma once

#include <QObject>

class QWidget;

namespace ovrik {

// Keeps a chord from acting on the controls of a window: Space, Return or Enter held with Shift,
// Control, Option or Command do not press a button, flip a switch or open a menu there. Such a
// chord is most often one of the user's own shortcuts (Control+Option+Space), pressed while a
// control has the focus; the toolkit would otherwise act on the bare key. A shortcut recorder
// capturing a chord is left alone.
class ModifiedKeyGuard : public QObject {
public:
    // Guards `root` and every widget inside it, including its dialogs and sheets.
    explicit ModifiedKeyGuard(QWidget* root);
    ~ModifiedKeyGuard() override;

    // Whether a key event is one a guarded control must not act on.
    static bool isModifiedActivation(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* root_;
};

} // namespace ovrik
