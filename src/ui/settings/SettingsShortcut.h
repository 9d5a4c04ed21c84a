#pragma once

#include <QObject>

#include <functional>

namespace ovrik {

// Control+comma in any window of ours opens the settings, as the application's "Settings…"
// command does. It stands aside while a shortcut recorder captures a chord.
class SettingsShortcut : public QObject {
public:
    explicit SettingsShortcut(std::function<void()> open, QObject* parent = nullptr);
    ~SettingsShortcut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> open_;
};

} // namespace ovrik
