#pragma once

#include "core/settings/ConfigFileBanner.h"
#include "core/support/Signal.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ovrik {

class DesktopFacts;
class PaneSymbol;
class SettingsStore;

// The note about the configuration file that the settings shell shows above every pane: a card
// tinted red, orange or blue by the weight of what it says, hidden while there is nothing to
// say. It follows the settings store as the file changes, and the tray as it comes and goes.
class ConfigFileBannerView : public QWidget {
public:
    explicit ConfigFileBannerView(std::shared_ptr<SettingsStore> settings,
                                  std::shared_ptr<DesktopFacts> desktop = nullptr, QWidget* parent = nullptr);
    ~ConfigFileBannerView() override;

    const std::optional<ConfigFileBanner>& banner() const { return banner_; }
    QLabel* titleLabel() const { return title_; }
    // The lines under the title, one label each.
    std::vector<QLabel*> lineLabels() const;
    QAbstractButton* dismissButton() const { return dismiss_; }

    // As tall as its wrapped lines need at its own width. The column's layout would ask for the
    // height at the column's full width, which the note, capped to the header's width, does not
    // have: it goes by this size hint instead.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // The turn of the event loop in which the note last changed has ended: the note then shown
    // was seen, and its height counts.
    void turnEnded(int change);

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<DesktopFacts> desktop_;
    std::optional<ConfigFileBanner> banner_;
    PaneSymbol* symbol_;
    QLabel* title_;
    QVBoxLayout* lines_;
    QAbstractButton* dismiss_;
    // The tallest height a note has been seen at since a note last went, kept while one shows at
    // the same width: a shorter note does not pull the pane up under the pointer.
    int reserved_ = 0;
    // Counts the changes of the note, so that only the last one of a turn counts.
    int changes_ = 0;
    Connection statusChanged_;
    Connection configChanged_;
    Connection desktopChanged_;
};

} // namespace ovrik
