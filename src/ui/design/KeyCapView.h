#pragma once

#include "core/design/KeyCaps.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// A shortcut drawn as a row of key caps: one per leading modifier and one for the key, or a
// single warning cap "invalid". Assistive technologies read the spoken form of the chord.
class KeyCapView : public QWidget {
public:
    KeyCapView(const std::vector<std::string>& tokens, double scale = 1, bool isEnabled = true,
               bool accent = false, QWidget* parent = nullptr);
    KeyCapView(std::optional<std::vector<std::string>> segments, double scale, bool isEnabled, bool accent,
               QWidget* parent = nullptr);

    const std::vector<KeyCaps::Cap>& caps() const { return caps_; }
    // Each cap's rectangle where it is drawn, left to right.
    std::vector<QRectF> capRects() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont capFont() const;

    std::vector<KeyCaps::Cap> caps_;
    double scale_;
};

} // namespace ovrik
