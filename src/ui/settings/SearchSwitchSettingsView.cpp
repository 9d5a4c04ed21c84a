/*
 * Builds the search switcher's settings pane from four cards: switching, results, excluded apps
 * and a comparison of the two ways of switching. Each control writes its change straight through a
 * settings binding or a SearchSwitchOptions call, and refresh() reads the stored configuration
 * back into every control. While refresh() runs, refreshing_ is set so that the signals fired by
 * its own updates store nothing. refresh() runs once at the end of construction and again whenever
 * the configuration or the set of unavailable shortcuts changes.
 */
#include "ui/settings/SearchSwitchSettingsView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/BehaviorOptions.h"
#include "core/settings/SearchSwitchOptions.h"
#include "core/settings/UnavailableShortcuts.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/ControlText.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"

#include "ui/settings/EnumPickerRow.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovrik {

namespace {

// Each array lists the values its picker offers.
constexpr HUDPlacement kPlacements[] = {HUDPlacement::mouseScreen, HUDPlacement::menuBarScreen};
constexpr PaletteSortOrder kOrders[] = {PaletteSortOrder::appGrouped, PaletteSortOrder::alphabetical,
                                        PaletteSortOrder::mostUsed};
constexpr PaletteMatchScope kScopes[] = {PaletteMatchScope::titleAndApp, PaletteMatchScope::titleOnly,
                                         PaletteMatchScope::appOnly};

// Passes the length explicitly, so a string_view that is not null-terminated converts correctly.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A line of the comparison card: a symbol and a sentence with one word in bold.
QWidget* comparisonLine(const QString& symbol, const QString& richText) {
    // Aligned to the top, the symbol stays beside the first line when the sentence wraps; the
    // stretch factor of 1 gives the text all the width left over.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new PaneSymbol(symbol, TextStyles::secondaryTint(), 16, line), 0, Qt::AlignTop);
    auto* text = new QLabel(richText, line);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(TextStyles::font(TextStyle::body));
    row->addWidget(text, 1);
    return line;
}

} // namespace

// Builds the cards and wires their controls first. The refresh() call comes last, so the controls
// show the stored values before the pane is seen.
SearchSwitchSettingsView::SearchSwitchSettingsView(const PaneContext& context, QWidget* parent)
    : CardPaneView(parent), settings_(context.services.settings),
      installed_(context.services.installedApplications), workspace_(context.services.workspace),
      icons_(context.icons) {
    // Switching
    auto* switching = new SettingsCard(QStringLiteral("Switching"));
    switching_ = switching;
    enabled_ = switching->addToggleRow(QStringLiteral("Enable Search Switcher"));
    auto enabledBinding = settings_->paletteEnabledBinding();
    // refresh() calls setChecked, which emits toggled; without the guard every refresh would write
    // the stored value back into the settings.
    connect(enabled_, &QAbstractButton::toggled, this, [this, enabledBinding](bool on) {
        if (!refreshing_)
            enabledBinding.set(on);
    });
    recorder_ = new InlineShortcutEditor(settings_->paletteShortcutBinding(), context.services.localKeys);
    // Its row is aligned to the trailing edge and holds nothing else that needs the room.
    recorder_->setReservesHintRoom(true);
    switching->addLabeledRow(QStringLiteral("Shortcut"), recorder_);
    // A chord another program holds never reaches us: said beside it.
    unavailable_ = makeWarning(QString::fromUtf8(ApplicationShortcuts::kUnavailableNote), true);
    switching->addRow(unavailable_);
    // Gets the same refreshing_ flag as the toggle, so showing a stored value is not taken for a
    // choice by the user.
    placement_ = addEnumPickerRow(
        *switching, QStringLiteral("Show on"),
        enumChoices(kPlacements, [](HUDPlacement p) { return qs(BehaviorOptions::placementLabel(p)); }),
        refreshing_, settings_->paletteBinding(&CommandPaletteConfig::placement));
    switching->setFooter(QStringLiteral(
        "Press the shortcut to open a searchable list of every window across all apps: type to filter, "
        "\u2191\u2193 to move, Enter to switch, Esc to close."));
    addCard(switching);

    // Results
    auto* results = new SettingsCard(QStringLiteral("Results"));
    order_ = addEnumPickerRow(
        *results, QStringLiteral("Order"),
        enumChoices(kOrders, [](PaletteSortOrder o) { return qs(SearchSwitchOptions::sortOrderLabel(o)); }),
        refreshing_, settings_->paletteBinding(&CommandPaletteConfig::sortOrder));
    match_ = addEnumPickerRow(
        *results, QStringLiteral("Match"),
        enumChoices(kScopes, [](PaletteMatchScope s) { return qs(SearchSwitchOptions::matchScopeLabel(s)); }),
        refreshing_, settings_->paletteBinding(&CommandPaletteConfig::matchScope));
    auto* stepper = new QWidget;
    auto* stepperRow = new QHBoxLayout(stepper);
    stepperRow->setContentsMargins(0, 0, 0, 0);
    stepperRow->setSpacing(6);
    limit_ = plainLabel({}, TextStyles::font(TextStyle::body), TextStyles::secondary(), stepper);
    // Wide enough for every label, so the arrows stay put while stepping.
    limit_->setMinimumWidth(limit_->fontMetrics().horizontalAdvance(QStringLiteral("No limit")));
    limit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stepperRow->addWidget(limit_);
    down_ = new QToolButton(stepper);
    down_->setArrowType(Qt::DownArrow);
    down_->setAccessibleName(QStringLiteral("Decrement"));
    up_ = new QToolButton(stepper);
    up_->setArrowType(Qt::UpArrow);
    up_->setAccessibleName(QStringLiteral("Increment"));
    stepperRow->addWidget(down_);
    stepperRow->addWidget(up_);
    auto limitBinding = settings_->paletteBinding(&CommandPaletteConfig::maxResults);
    // Steps from the stored value rather than the label's text, and
    // SearchSwitchOptions::steppedLimit picks the next value. The buttons need no refreshing_
    // guard because refresh() never clicks them.
    auto step = [limitBinding](int direction) {
        limitBinding.set(SearchSwitchOptions::steppedLimit(limitBinding.get(), direction));
    };
    connect(up_, &QToolButton::clicked, this, [step] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [step] { step(-1); });
    results->addLabeledRow(QStringLiteral("Limit results"), stepper);
    results->setFooter(
        QStringLiteral("Order applies when the search field is empty; while typing, best matches "
                       "come first. Match picks which fields your query searches."));
    addCard(results);

    // Excluded Apps
    auto* excludedCard = new SettingsCard(QStringLiteral("Excluded Apps"));
    excluded_ = new QWidget;
    excludedLayout_ = new QVBoxLayout(excluded_);
    excludedLayout_->setContentsMargins(0, 0, 0, 0);
    excludedLayout_->setSpacing(6);
    excludedCard->addRow(excluded_);
    auto* buttonRow = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    exclude_ = new QPushButton(QStringLiteral("Exclude an App\u2026"), buttonRow);
    control_text::setIcon(*exclude_,
                          SymbolCatalog::pixmap(QStringLiteral("plus"), 14, TextStyles::primary(), 2));
    control_text::pad(*exclude_);
    buttonLayout->addWidget(exclude_);
    buttonLayout->addStretch(1);
    excludedCard->addRow(buttonRow);
    excludedCard->setFooter(
        QStringLiteral("Windows from these apps are hidden from the Search Switcher list."));
    // Opens nothing without a list of installed applications. The running applications are handed
    // over too, or an empty list when there is no workspace.
    connect(exclude_, &QPushButton::clicked, this, [this] {
        if (!installed_)
            return;
        entryPicker_ = new DesktopEntryPicker(*installed_, &icons_, this,
                                              workspace_ ? workspace_->runningApplications()
                                                         : std::vector<platform::RunningApplication>{});
        // With WA_DeleteOnClose the picker goes when it closes, and the QPointer in entryPicker_
        // then reads null.
        entryPicker_->setAttribute(Qt::WA_DeleteOnClose);
        auto settings = settings_;
        // Captures the store's shared pointer rather than this. An application without a bundle id
        // is ignored, since it has nothing to store.
        entryPicker_->onPick = [settings](const platform::InstalledApplication& app) {
            if (!app.bundleId.empty())
                SearchSwitchOptions::addExcluded(*settings, app.bundleId);
        };
        entryPicker_->open();
    });
    addCard(excludedCard);

    // How It's Different
    auto* different = new SettingsCard(QStringLiteral("How It's Different"));
    different->addRow(comparisonLine(
        QStringLiteral("magnifyingglass"),
        QStringLiteral("Search Switcher searches <b>all</b> windows and you type to find them.")));
    different->addRow(comparisonLine(
        QStringLiteral("keyboard"),
        QStringLiteral("App shortcuts jump straight to <b>one</b> app's windows with a held chord.")));
    addCard(different);
    // Keeps the cards at the top of the column when the pane is taller than they are.
    column()->addStretch(1);

    // Both connections lead to the same full refresh; the unavailable-shortcuts one is made only
    // when that service exists.
    configConnection_ = settings_->configChanged.connect([this](const Config&) { refresh(); });
    unavailableShortcuts_ = context.services.unavailableShortcuts;
    if (unavailableShortcuts_)
        unavailableConnection_ =
            unavailableShortcuts_->unavailableShortcutsChanged.connect([this] { refresh(); });
    refresh();
}

// isHidden reports only this note's own flag, so the answer holds even while the pane itself is
// not shown.
bool SearchSwitchSettingsView::showsUnavailableNote() const {
    return !unavailable_->isHidden();
}

SearchSwitchSettingsView::~SearchSwitchSettingsView() = default;

// Only updates the controls to match the configuration; it never writes to it.
void SearchSwitchSettingsView::refresh() {
    refreshing_ = true;
    const CommandPaletteConfig& palette = settings_->config().palette;
    enabled_->setChecked(palette.enabled);
    recorder_->refresh();
    showEnumValue(*placement_, palette.placement);
    showEnumValue(*order_, palette.sortOrder);
    showEnumValue(*match_, palette.matchScope);
    limit_->setText(QString::fromStdString(SearchSwitchOptions::limitLabel(palette.maxResults)));
    // Disabling each arrow at its bound means steppedLimit is never asked to step past kLimitMax
    // or kLimitMin.
    up_->setEnabled(palette.maxResults < SearchSwitchOptions::kLimitMax);
    down_->setEnabled(palette.maxResults > SearchSwitchOptions::kLimitMin);
    // Through the card, so the dividers stay between the rows shown.
    switching_->setRowVisible(
        unavailable_, unavailableShortcuts_ &&
                          ApplicationShortcuts::isUnavailable(palette.shortcut, palette.enabled,
                                                              unavailableShortcuts_->unavailableShortcuts()));
    // The count check covers the first call. shownExcluded_ starts empty and so equals an empty
    // stored list, and without the check the "No apps excluded" label would never be built.
    if (palette.excludedBundleIds != shownExcluded_ || excludedLayout_->count() == 0)
        rebuildExcluded();
    refreshing_ = false;
}

// Records the ids it shows first, so refresh() can tell later whether the list changed.
void SearchSwitchSettingsView::rebuildExcluded() {
    shownExcluded_ = settings_->config().palette.excludedBundleIds;
    // Takes items from the front until takeAt returns null. Each widget is hidden at once and
    // deleted later, because the row's own remove button may be the one whose click led here.
    while (auto* item = excludedLayout_->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // An empty list gets a single label named "none" in place of rows.
    if (shownExcluded_.empty()) {
        auto* none = plainLabel(QStringLiteral("No apps excluded. Every app's windows appear."),
                                TextStyles::font(TextStyle::callout), TextStyles::secondary(), excluded_);
        none->setObjectName(QStringLiteral("none"));
        excludedLayout_->addWidget(none);
        none->show();
        return;
    }
    const auto running =
        workspace_ ? workspace_->runningApplications() : std::vector<platform::RunningApplication>{};
    for (const auto& id : shownExcluded_) {
        // When appName gives back the id itself, the running applications are searched for one
        // with that id and a non-empty localised name. Otherwise the id stays as the shown name.
        std::string shown = SearchSwitchOptions::appName(installed_.get(), id);
        // A program without a desktop entry goes by the name its windows give, as the picker
        // listed it, while it runs.
        if (shown == id)
            for (const auto& app : running)
                if (app.bundleId == id && app.localizedName && !app.localizedName->empty()) {
                    shown = *app.localizedName;
                    break;
                }
        const QString name = QString::fromStdString(shown);
        // Each row is named "excluded" and holds a 20-point icon, a plain-text label named "name"
        // and a remove button named "remove". excludedRows() and clickRemove() find them by those
        // names.
        auto* row = new QWidget(excluded_);
        row->setObjectName(QStringLiteral("excluded"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(makeAppIcon(icons_.icon(id), 20, row));
        auto* label = new QLabel(name, row);
        // Plain text, so an application name containing markup is shown as typed.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("name"));
        line->addWidget(label);
        line->addStretch(1);
        auto* remove = new SymbolButton(QStringLiteral("minus.circle.fill"), TextStyles::secondary(), 14,
                                        QStringLiteral("Show this app again"),
                                        QStringLiteral("Stop excluding ") + name, row);
        remove->setObjectName(QStringLiteral("remove"));
        // The lambda copies the id and the store pointer, so it stays valid after shownExcluded_
        // is replaced by the next rebuild.
        auto settings = settings_;
        connect(remove, &QAbstractButton::clicked, this,
                [settings, id] { SearchSwitchOptions::removeExcluded(*settings, id); });
        line->addWidget(remove);
        excludedLayout_->addWidget(row);
        row->show();
    }
}

// The "none" label is itself a QLabel, while each application row is a plain QWidget holding a
// label named "name". Rows already taken out for deletion are no longer in the layout and are not
// listed.
QStringList SearchSwitchSettingsView::excludedRows() const {
    QStringList out;
    for (int i = 0; i < excludedLayout_->count(); ++i) {
        auto* w = excludedLayout_->itemAt(i)->widget();
        if (!w)
            continue;
        if (auto* none = qobject_cast<QLabel*>(w))
            out << none->text();
        else if (auto* name = w->findChild<QLabel*>(QStringLiteral("name")))
            out << name->text();
    }
    return out;
}

// An index past the end gives a null item and does nothing. The "none" label has no remove button,
// so clicking it does nothing either.
void SearchSwitchSettingsView::clickRemove(int index) {
    auto* item = excludedLayout_->itemAt(index);
    if (!item || !item->widget())
        return;
    // Goes through click(), so the same clicked handler as a real press does the removal.
    if (auto* button = item->widget()->findChild<SymbolButton*>(QStringLiteral("remove")))
        button->click();
}

} // namespace ovrik
