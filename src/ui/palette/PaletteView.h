#pragma once

#include "core/palette/PalettePanelHost.h"
#include "core/palette/PaletteViewModel.h"
#include "core/support/Signal.h"
#include "ui/palette/PaletteLook.h"

#include <QWidget>
#include <memory>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace ovrik {

class PaletteSearchField;
class PaletteList;
class PaletteFooter;

// The desktop accessibility settings the view follows.
struct PaletteViewSettings {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
};

// The search switcher's card: the search bar, a separator, the list of windows (or its loading
// and empty states) and a footer of key hints with the number of listed windows. It keeps no
// state of its own: it draws the model and reports every action through the callbacks.
class PaletteView : public QWidget {
public:
    PaletteView(std::shared_ptr<PaletteViewModel> model, PaletteViewCallbacks callbacks,
                PaletteViewSettings settings = {}, QWidget* parent = nullptr);
    ~PaletteView() override;

    double scale() const;
    const PaletteLook& look() const { return look_; }
    PaletteSearchField* searchField() const { return field_; }
    PaletteList* list() const { return list_; }
    PaletteFooter* footer() const { return footer_; }
    void setSettings(PaletteViewSettings settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildLook();
    void onModelChanged(PaletteViewModel::Property property);
    void animatePresentation();

    std::shared_ptr<PaletteViewModel> model_;
    PaletteViewCallbacks callbacks_;
    PaletteViewSettings settings_;
    PaletteLook look_;
    QWidget* content_ = nullptr;
    QWidget* searchBar_ = nullptr;
    QWidget* separator_ = nullptr;
    PaletteSearchField* field_ = nullptr;
    PaletteList* list_ = nullptr;
    PaletteFooter* footer_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* fadeAnimation_ = nullptr;
    std::string shownQuery_;
    int shownSelection_ = 0;
    Connection connection_;
};

} // namespace ovrik
