#pragma once

#include "core/config/Appearance.h"
#include "core/support/Signal.h"
#include "core/switcher/SwitcherItem.h"
#include "platform/InstalledApplications.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The observable state of the App Switcher overlay. The controller writes the session's
// application, rows, selection and look; the panel writes the presentation flag and the height
// its screen allows; views redraw on `changed`, which follows every write. Main thread only.
class SwitcherViewModel {
public:
    SwitcherViewModel() = default;
    SwitcherViewModel(const SwitcherViewModel&) = delete;
    SwitcherViewModel& operator=(const SwitcherViewModel&) = delete;

    Signal<> changed;

    const std::string& appName() const { return appName_; }
    void setAppName(std::string v) { set(appName_, std::move(v)); }

    const std::optional<platform::IconRef>& appIcon() const { return appIcon_; }
    void setAppIcon(std::optional<platform::IconRef> v) { set(appIcon_, std::move(v)); }

    const std::vector<SwitcherItem>& items() const { return items_; }
    void setItems(std::vector<SwitcherItem> v) { set(items_, std::move(v)); }

    // Index into items() of the selected row; outside the rows it selects nothing.
    int64_t selection() const { return selection_; }
    void setSelection(int64_t v) { set(selection_, v); }

    const std::optional<uint32_t>& currentWindowId() const { return currentWindowId_; }
    void setCurrentWindowId(std::optional<uint32_t> v) { set(currentWindowId_, v); }

    const Appearance& appearance() const { return appearance_; }
    void setAppearance(Appearance v) { set(appearance_, std::move(v)); }

    // True while the overlay is shown and has finished appearing.
    bool isPresented() const { return isPresented_; }
    void setIsPresented(bool v) { set(isPresented_, v); }

    // Height in points the screen of the panel allows; the initial value limits nothing.
    double maxPanelHeight() const { return maxPanelHeight_; }
    void setMaxPanelHeight(double v) { set(maxPanelHeight_, v); }

private:
    template <class T, class V> void set(T& field, V&& value) {
        field = std::forward<V>(value);
        changed.emit();
    }

    std::string appName_;
    std::optional<platform::IconRef> appIcon_;
    std::vector<SwitcherItem> items_;
    int64_t selection_ = 0;
    std::optional<uint32_t> currentWindowId_;
    Appearance appearance_ = Appearance::defaultValue();
    bool isPresented_ = false;
    double maxPanelHeight_ = 10000.0;
};

} // namespace ovrik
