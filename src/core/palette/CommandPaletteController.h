#pragma once

#include "core/config/CommandPaletteConfig.h"
#include "core/palette/PaletteItem.h"
#include "core/palette/PalettePanelHost.h"
#include "core/palette/PaletteRanker.h"
#include "core/palette/PaletteServices.h"
#include "core/palette/PaletteViewModel.h"
#include "platform/Runtime.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ovrik {

class SwitchStats;

// Runs the search switcher: opens and closes its panel, lists the windows of every regular
// application from a background scan, ranks them as the user types and activates the chosen
// window, or hands the focus back on cancel. Everything but the query of the applications and
// their windows runs on the main queue. One instance lives as long as the program.
class CommandPaletteController : public std::enable_shared_from_this<CommandPaletteController> {
public:
    static constexpr const char* scanQueueLabel = "com.fennmoor.ovrik.palette-enumerate";
    static constexpr const char* shownEvent = "Palette.shown";

    struct Services {
        std::shared_ptr<PaletteWindowSource> windows;
        std::shared_ptr<PalettePanelHost> panels;
        std::shared_ptr<SwitchStats> stats; // counted on commit, read for the most-used order
        std::function<void(const std::string&)> reportUsage;
    };

    static std::shared_ptr<CommandPaletteController> create(platform::Runtime& runtime, Services services);

    // One-time warm-up: fills the window cache and lays out a throw-away view. Later calls, with
    // any configuration, do nothing.
    void prewarm(const CommandPaletteConfig& config);
    // Closes the palette when it is open, else opens it with this configuration.
    void toggle(const CommandPaletteConfig& config, bool centerMouse);
    bool isOpen() const { return panel_ != nullptr; }

    const std::shared_ptr<PaletteViewModel>& model() const { return model_; }

    // What the view's callbacks reach.
    void moveSelection(int step);
    void pick(int index);
    void commit();
    void cancel();
    void dismiss();
    // Ranks the current window list for the model's query and publishes the rows, selecting the first.
    void applyFilter();

private:
    struct AppRecord {
        std::string name;
        std::optional<platform::IconRef> icon;
        std::optional<std::string> bundleId;
    };
    using AppTable = std::map<int32_t, AppRecord>;
    struct Chosen {
        std::vector<int32_t> pids;
        std::shared_ptr<const AppTable> table;
    };

    CommandPaletteController(platform::Runtime& runtime, Services services);
    void open(const CommandPaletteConfig& config, bool centerMouse);
    static Chosen chooseApplications(const PaletteWindowSource& source,
                                     const std::vector<std::string>& excludedBundleIds);
    // Lists the applications and their windows on the scan queue and runs `deliver` with the
    // rows on the main queue, as long as this controller lives. A scan with a token is skipped
    // when, by the time the queue reaches it, its opening has closed or another has begun.
    void scan(std::vector<std::string> excludedBundleIds, std::optional<long long> token,
              std::function<void(CommandPaletteController&, std::vector<PaletteItem>)> deliver);
    // Hides and releases the panel; its opening's scan, when still queued, is no longer wanted.
    void closePanel();
    void enumerateWindows();
    void acceptScan(std::vector<PaletteItem> rows, long long token);
    PaletteViewCallbacks viewCallbacks();

    platform::Runtime& runtime_;
    Services services_;
    platform::QueuePtr scanQueue_;
    std::shared_ptr<PaletteViewModel> model_ = std::make_shared<PaletteViewModel>();
    std::shared_ptr<PalettePanelHandle> panel_;
    // The windows of the current opening, and of the last accepted scan, prepared for ranking.
    // Both may point at the same list.
    std::shared_ptr<PaletteRanker> snapshot_, cachedSnapshot_;
    bool didPrewarm_ = false;
    CommandPaletteConfig config_;
    bool centerMouse_ = true;
    long long openToken_ = 0;
    // The token of the open palette, 0 while it is closed; the scan queue reads it to skip the
    // scans nobody waits for any more, so that a queue of stale scans cannot delay a fresh one.
    std::shared_ptr<std::atomic<long long>> wantedScan_ = std::make_shared<std::atomic<long long>>(0);
};

} // namespace ovrik
