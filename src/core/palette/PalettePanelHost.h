#pragma once

#include "core/config/ConfigEnums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ovrik {

class PaletteViewModel;

// What the palette view reports; the controller decides what each action does.
struct PaletteViewCallbacks {
    std::function<void()> onMoveUp, onMoveDown, onCommit, onCancel;
    std::function<void(int)> onPick; // a row's position in the model's items
    std::function<void()> onQueryChanged;
    bool isPreview = false;
};

// One presentation of the palette's floating panel: created for an opening, presented once,
// hidden and dropped. The host may show the same window again for a later opening, as if new.
class PalettePanelHandle {
public:
    virtual ~PalettePanelHandle() = default;
    // Places the panel on the chosen screen, shows it and gives it the keyboard.
    virtual void present(HUDPlacement placement) = 0;
    // At once, without a fade.
    virtual void hide() = 0;
    // The application that was frontmost when the panel was presented.
    virtual std::optional<int32_t> previousFrontPid() const = 0;
};

// Builds the palette's panels and views; the user interface implements it.
class PalettePanelHost {
public:
    virtual ~PalettePanelHost() = default;
    // A panel holding a palette view over `model`. `onResignKey` runs when the presented panel,
    // after having had the keyboard, loses it.
    virtual std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                          PaletteViewCallbacks callbacks,
                                                          std::function<void()> onResignKey) = 0;
    // Builds and lays out a throw-away preview of the view once, so that the first real opening
    // does not pay for loading fonts and styles.
    virtual void warmUpView() = 0;
};

} // namespace ovrik
