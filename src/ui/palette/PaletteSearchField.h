#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace ovrik {

// The palette's one-line search box. Typing writes the text out through `onTextEdited`; the
// arrow keys, Return and Escape become the four callbacks instead of moving the caret or
// reaching the field; every other key edits as usual, except that a chord with Control, Alt or
// Super never inserts its character.
class PaletteSearchField : public QLineEdit {
public:
    struct Callbacks {
        std::function<void(const std::string&)> onTextEdited; // the only road from typing to the model
        std::function<void()> onMoveUp, onMoveDown, onCommit, onCancel;
    };

    PaletteSearchField(double fontSize, bool autoFocus, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows text set from outside; the same text leaves the caret and selection alone.
    void setBoundText(const std::string& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Callbacks callbacks_;
};

} // namespace ovrik
