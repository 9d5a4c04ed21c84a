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

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void startRecording();

    Binding<Tokens> tokens_;
    bool isEnabled_;
    QString emptyLabel_;
    ShortcutCapture capture_;
    Connection captureConnection_;
    QHBoxLayout* layout_;
    QWidget* control_ = nullptr;
    QWidget* notice_ = nullptr;
};

} // namespace ovrik
