/*
 * Drives the window switcher panel. Each opening raises a token, shows the panel at once from the
 * cached window list when there is one, and starts a scan. The scan lists applications and their
 * windows on a serial queue and builds rows on the main queue. A result whose token no longer
 * matches the open panel is dropped; an accepted one becomes both the current and the cached
 * snapshot for ranking. View callbacks hold the controller weakly and drive selection, filtering,
 * commit and cancel. Commit records usage and activates the window, while dismiss gives the focus
 * back.
 */
#include "core/palette/CommandPaletteController.h"

#include "core/stats/SwitchStats.h"

#include <set>

namespace ovrik {

// The constructor is private, so make_shared cannot reach it; a shared owner is still required,
// because scan and viewCallbacks depend on weak_from_this.
std::shared_ptr<CommandPaletteController> CommandPaletteController::create(platform::Runtime& runtime,
                                                                           Services services) {
    return std::shared_ptr<CommandPaletteController>(
        new CommandPaletteController(runtime, std::move(services)));
}

CommandPaletteController::CommandPaletteController(platform::Runtime& runtime, Services services)
    : runtime_(runtime), services_(std::move(services)), scanQueue_(runtime.makeSerialQueue(scanQueueLabel)) {
}

CommandPaletteController::Chosen
CommandPaletteController::chooseApplications(const PaletteWindowSource& source,
                                             const std::vector<std::string>& excludedBundleIds) {
    const int32_t own = source.ownPid();
    const std::set<std::string> excluded(excludedBundleIds.begin(), excludedBundleIds.end());
    Chosen chosen;
    auto table = std::make_shared<AppTable>();
    for (const auto& app : source.runningApplications()) {
        // Non-regular applications and this process are left out; an application without a bundle
        // id never matches the exclusion list.
        if (!app.regular || app.pid == own)
            continue;
        if (app.bundleId && excluded.count(*app.bundleId))
            continue;
        chosen.pids.push_back(app.pid);
        (*table)[app.pid] = AppRecord{app.name, app.icon, app.bundleId};
    }
    chosen.table = std::move(table);
    return chosen;
}

void CommandPaletteController::scan(
    std::vector<std::string> excludedBundleIds, std::optional<long long> token,
    std::function<void(CommandPaletteController&, std::vector<PaletteItem>)> deliver) {
    std::weak_ptr<CommandPaletteController> weak = weak_from_this();
    auto source = services_.windows;
    auto* main = &runtime_.main();
    scanQueue_->async(
        [weak, source, main, excluded = std::move(excludedBundleIds), deliver, token, wanted = wantedScan_] {
            // A prewarm scan has no token and always runs. An opening's scan is skipped once
            // wantedScan_ has moved on: token 3 finds 0 after the panel closed, or 4 after it
            // reopened. Tokens start at 1, so 0 matches none.
            if (token && wanted->load() != *token)
                return;
            // The applications are listed here too, not at the opening: on a desktop of many
            // windows that is as long a query as theirs, and the panel would wait for it.
            auto chosen = chooseApplications(*source, excluded);
            auto windows = source->windows(chosen.pids);
            main->async([weak, table = chosen.table, deliver, windows = std::move(windows)] {
                auto self = weak.lock();
                if (!self)
                    return;
                // The application table is only read here, on the main queue.
                std::vector<PaletteItem> rows;
                rows.reserve(windows.size());
                for (const auto& w : windows) {
                    PaletteItem row;
                    row.id = w.id;
                    row.pid = w.pid;
                    row.windowTitle = w.title.value_or("");
                    row.bounds = w.bounds;
                    // Title becomes empty when absent; name, icon and bundle id are filled only
                    // when the window's pid is in the table.
                    if (auto it = table->find(w.pid); it != table->end()) {
                        row.appName = it->second.name;
                        row.icon = it->second.icon;
                        row.bundleId = it->second.bundleId;
                    }
                    rows.push_back(std::move(row));
                }
                deliver(*self, std::move(rows));
            });
        });
}

void CommandPaletteController::prewarm(const CommandPaletteConfig& config) {
    if (didPrewarm_)
        return;
    didPrewarm_ = true;
    config_ = config;
    scan(config.excludedBundleIds, std::nullopt,
         [](CommandPaletteController& self, std::vector<PaletteItem> rows) {
             // An opening under way runs its own scan.
             if (self.isOpen())
                 return;
             auto ranker = std::make_shared<PaletteRanker>();
             ranker->setWindows(std::move(rows));
             self.cachedSnapshot_ = std::move(ranker);
         });
    if (services_.panels)
        services_.panels->warmUpView();
}

void CommandPaletteController::toggle(const CommandPaletteConfig& config, bool centerMouse) {
    if (isOpen())
        dismiss();
    else
        open(config, centerMouse);
}

PaletteViewCallbacks CommandPaletteController::viewCallbacks() {
    std::weak_ptr<CommandPaletteController> weak = weak_from_this();
    auto with = [weak](auto action) {
        return [weak, action](auto... args) {
            if (auto self = weak.lock())
                action(*self, args...);
        };
    };
    PaletteViewCallbacks callbacks;
    callbacks.onMoveUp = with([](CommandPaletteController& c) { c.moveSelection(-1); });
    callbacks.onMoveDown = with([](CommandPaletteController& c) { c.moveSelection(1); });
    callbacks.onCommit = with([](CommandPaletteController& c) { c.commit(); });
    callbacks.onCancel = with([](CommandPaletteController& c) { c.cancel(); });
    callbacks.onPick = with([](CommandPaletteController& c, int index) { c.pick(index); });
    callbacks.onQueryChanged = with([](CommandPaletteController& c) { c.applyFilter(); });
    callbacks.isPreview = false;
    return callbacks;
}

void CommandPaletteController::open(const CommandPaletteConfig& config, bool centerMouse) {
    // Storing the new token marks scans queued for earlier openings as unwanted before they start.
    ++openToken_;
    wantedScan_->store(openToken_);
    config_ = config;
    centerMouse_ = centerMouse;
    model_->setAppearance(config.appearance);
    model_->setQuery("");
    model_->setSelection(0);
    snapshot_ = cachedSnapshot_;
    // An empty cached list counts as no cache, so the loading state is shown instead.
    const bool cached = cachedSnapshot_ && !cachedSnapshot_->windows().empty();
    if (!cached) {
        model_->setItems({});
        model_->setLoading(true);
    } else {
        // The previous opening's rows stay until the ranking below replaces them.
        model_->setLoading(false);
    }
    std::weak_ptr<CommandPaletteController> weak = weak_from_this();
    panel_ = services_.panels->makePanel(model_, viewCallbacks(), [weak] {
        if (auto self = weak.lock())
            self->dismiss();
    });
    panel_->present(config.placement);
    if (services_.reportUsage)
        services_.reportUsage(shownEvent);
    // With cached rows, ranking runs now without waiting; the scan below still refreshes them.
    if (cached)
        applyFilter();
    enumerateWindows();
}

void CommandPaletteController::enumerateWindows() {
    // Captured by value so acceptScan can compare it with whatever opening is current when the
    // rows arrive.
    const long long token = openToken_;
    scan(config_.excludedBundleIds, token,
         [token](CommandPaletteController& self, std::vector<PaletteItem> rows) {
             self.acceptScan(std::move(rows), token);
         });
}

void CommandPaletteController::acceptScan(std::vector<PaletteItem> rows, long long token) {
    // Late results of a closed or later opening change nothing, not even the cache.
    if (!isOpen() || token != openToken_)
        return;
    // The highlight is remembered by window id because applyFilter resets the selection to 0. If
    // window 42 moves from row 2 to row 5 in the new ranking, row 5 is selected.
    std::optional<uint32_t> highlighted;
    const auto& items = model_->items();
    if (model_->selection() >= 0 && static_cast<size_t>(model_->selection()) < items.size())
        highlighted = items[static_cast<size_t>(model_->selection())].id;
    auto ranker = std::make_shared<PaletteRanker>();
    ranker->setWindows(std::move(rows));
    snapshot_ = ranker;
    // Both pointers share this ranker, so the next opening starts from these rows.
    cachedSnapshot_ = ranker;
    model_->setLoading(false);
    applyFilter();
    if (highlighted) {
        const auto& ranked = model_->items();
        for (size_t i = 0; i < ranked.size(); ++i)
            if (ranked[i].id == *highlighted) {
                model_->setSelection(static_cast<int>(i));
                break;
            }
    }
}

void CommandPaletteController::applyFilter() {
    // Static, so the reference below stays valid when there are no stats.
    static const std::map<std::string, long long> noCounts;
    PaletteRanker::Options options{config_.matchScope, config_.sortOrder, config_.maxResults};
    const auto& counts = services_.stats ? services_.stats->counts() : noCounts;
    model_->setItems(snapshot_ ? snapshot_->rank(model_->query(), options, counts) : PaletteItems{});
    model_->setSelection(0);
}

void CommandPaletteController::moveSelection(int step) {
    const int n = static_cast<int>(model_->items().size());
    if (n == 0)
        return;
    // Wraps around in both directions; the added n offsets the negative remainder C++ gives. With
    // 5 rows, 0 and -1 give (-1 + 5) % 5 = 4, and 4 and +1 give 0.
    model_->setSelection(((model_->selection() + step) % n + n) % n);
}

void CommandPaletteController::pick(int index) {
    if (index < 0 || static_cast<size_t>(index) >= model_->items().size())
        return;
    model_->setSelection(index);
    commit();
}

void CommandPaletteController::commit() {
    const int selection = model_->selection();
    // With no panel or no valid row, commit falls back to dismiss, which does nothing when there
    // is no panel.
    if (!panel_ || selection < 0 || static_cast<size_t>(selection) >= model_->items().size()) {
        dismiss();
        return;
    }
    PaletteItem item = model_->items()[static_cast<size_t>(selection)];
    if (services_.stats)
        services_.stats->record(item.bundleId);
    // Read before closePanel, which releases the panel.
    auto previous = panel_->previousFrontPid();
    closePanel();
    services_.windows->activateWindow(PaletteWindow{item.id, item.pid, item.windowTitle, item.bounds},
                                      centerMouse_, previous);
}

void CommandPaletteController::cancel() {
    // A query of blanks still counts as text: the first Escape clears it.
    if (!model_->query().empty()) {
        model_->setQuery("");
        applyFilter();
    } else {
        dismiss();
    }
}

void CommandPaletteController::dismiss() {
    if (!panel_)
        return;
    // The focus is handed back only while this process is frontmost; when another application is
    // already in front, it stays there.
    const auto front = services_.windows->frontmostPid();
    const bool wasFrontmost = front && *front == services_.windows->ownPid();
    auto previous = panel_->previousFrontPid();
    closePanel();
    if (wasFrontmost && previous)
        services_.windows->activateApplication(*previous);
}

void CommandPaletteController::closePanel() {
    wantedScan_->store(0);
    // panel_ is cleared before hide, so isOpen is false from then on and any dismiss reached
    // afterwards returns at once.
    auto panel = std::move(panel_);
    panel->hide();
}

} // namespace ovrik
