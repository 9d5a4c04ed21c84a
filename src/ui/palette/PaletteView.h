#pragma once

#include "core/palette/PalettePanelHost.h"
#include "core/palette/PaletteViewModel.h"
#include "core/support/Signal.h"
#include "core/switcher/EntranceAnimation.h"
#include "platform/Runtime.h"
#include "platform/SystemAppearance.h"
#include "ui/palette/PaletteLook.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

namespace ovrik {

class PaletteSearchField;
class PaletteList;
class PaletteFooter;
class PaletteEntranceEffect;

// The search switcher's card: the search bar, a separator, the list of windows (or its loading
// and empty states) and a footer of key hints with the number of listed windows. It keeps no
// state of its own: it draws the model and the desktop's accessibility settings, and reports
// every action through the callbacks. The content springs in on the runtime's clock.
class PaletteView : public QWidget {
public:
    enum class Card { material, veil, themed };

    PaletteView(std::shared_ptr<PaletteViewModel> model, PaletteViewCallbacks callbacks,
                platform::Runtime& runtime, std::shared_ptr<platform::SystemAppearance> system,
                QWidget* parent = nullptr);
    ~PaletteView() override;

    // The actions of the next opening; whether the view is a preview stays as built.
    void setCallbacks(PaletteViewCallbacks callbacks);
    // The window went away at once: the content rests hidden at the top of the list, as a new
    // view would be, instead of playing its exit where nobody sees it.
    void settleHidden();
    bool isPreview() const { return callbacks_.isPreview; }

    // Without a compositor nothing translucent can be shown: the card is drawn opaque.
    void setOpaqueOnly(bool opaqueOnly);

    double scale() const;
    const PaletteLook& look() const { return look_; }
    // The surface under the content: the stand-in for the desktop's material, the theme's card
    // over that material, or the theme's opaque card.
    Card card() const;
    EntranceAnimation::Frame entranceFrame() const;
    PaletteSearchField* searchField() const { return field_; }
    PaletteList* list() const { return list_; }
    PaletteFooter* footer() const { return footer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCard(QPainter& p) const;
    static void call(const std::function<void()>& action);
    void rebuildLook();
    void onModelChanged(PaletteViewModel::Property property);
    void startFrames();
    void showFrame();
    // How far the content reaches from its centre, in device pixels.
    double extent() const;

    std::shared_ptr<PaletteViewModel> model_;
    PaletteViewCallbacks callbacks_;
    platform::Runtime& runtime_;
    std::shared_ptr<platform::SystemAppearance> system_;
    bool opaqueOnly_ = false;
    PaletteLook look_;
    QWidget* content_ = nullptr;
    QWidget* searchBar_ = nullptr;
    QWidget* separator_ = nullptr;
    PaletteSearchField* field_ = nullptr;
    PaletteList* list_ = nullptr;
    PaletteFooter* footer_ = nullptr;
    PaletteEntranceEffect* effect_ = nullptr;
    QPixmap card_;
    EntranceAnimation entrance_;
    platform::TimerPtr frames_;
    std::string shownQuery_;
    int shownSelection_ = 0;
    Connection connection_;
    std::unique_ptr<platform::SystemAppearance::Observation> systemObservation_;
};

} // namespace ovrik
