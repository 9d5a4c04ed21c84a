#pragma once

#include "core/switcher/SwitcherViewModel.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimSystemAppearance.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace ovrik::test {

// A model, a virtual clock and a desktop look for the overlay's views.
struct SwitcherFixture {
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimSystemAppearance> system = std::make_shared<sim::SimSystemAppearance>(*runtime);
    std::shared_ptr<SwitcherViewModel> model = std::make_shared<SwitcherViewModel>();

    // Rows titled `titles`, with ids 101, 102, ...
    void fill(const std::string& appName, const std::vector<std::string>& titles, int64_t selection = 0);
    static Appearance appearance(ThemePreset preset, double scale = 1);
};

// Draws `widget` over a neutral desktop backdrop and writes it to renders/<name>.png in the
// build folder, for people to look at. Returns the widget's own image.
QImage writeRender(QWidget& widget, const QString& name);
// How many pixels of `widget`'s mask its own painting covers only in part (alpha under 255):
// where nothing composites, each shows as a dark fringe on the window's edge.
int partlyPaintedPixelsInMask(QWidget& widget);

} // namespace ovrik::test
