#pragma once

#include "core/settings/ShortcutCapture.h"
#include "core/support/Binding.h"
#include "core/support/Signal.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;

namespace ovrik {

// The inline recorder the settings panes embed: a shortcut's key caps (or a link when there is
// none); a click starts recording, and the next chord with a modifier goes to the binding's
// setter. While recording it shows a pill with the hint; a click on the pill, Escape, the
// editor going out of sight or the program losing the focus cancel.
class InlineShortcutEditor : public QWidget {
public:
    using Tokens = std::vector<std::string>;
    enum class Look { recording, keyCaps, emptyLink };

    InlineShortcutEditor(Binding<Tokens> tokens, std::shared_ptr<platform::LocalKeyMonitor> keys,
                         bool isEnabled = true, QString emptyLabel = QStringLiteral("Set Shortcut"),
                         QWidget* parent = nullptr);
    ~InlineShortcutEditor() override;

    // Reads the binding again and redraws (after the model changed).
    void refresh();
    void setShortcutEnabled(bool isEnabled);
    Look look() const;
    ShortcutCapture& capture() { return capture_; }
    // The clickable control of the current look.
    QWidget* control() const { return control_; }
    // The note shown when the last recording ended because another program took the chord.
    QWidget* notice() const { return notice_; }
    // Asks for the whole recording hint's room at all times, for a row where nothing else needs
    // it. Otherwise the editor asks for its resting look's room and grows into what its row
    // leaves over.
    void setReservesHintRoom(bool reserves);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void startRecording();
    // The width of the caps or the link, and of the note beside them when it shows.
    int restingWidth() const;
    void updateRoom();

    Binding<Tokens> tokens_;
    bool isEnabled_;
    QString emptyLabel_;
    ShortcutCapture capture_;
    Connection captureConnection_;
    QHBoxLayout* layout_;
    QWidget* control_ = nullptr;
    QWidget* notice_ = nullptr;
    int restingWidth_ = 0;
    bool reservesHintRoom_ = false;
};

} // namespace ovrik
