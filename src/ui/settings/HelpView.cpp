/*
 * Builds the Help pane: a card naming the three switchers, a live "Your shortcuts" card, and six
 * fixed cards whose bullet texts come from bullets(). The live card's content widget is deleted
 * and rebuilt by rebuildLive whenever the configuration changes, the set of shortcuts held
 * elsewhere changes, or the background desktop list reports. Each rebuild notes on a row why its
 * chord does nothing now. The Tips card's last bullet depends on whether the desktop has a tray,
 * and refreshConfigFileTip rewrites it when DesktopFacts reports a change.
 */
#include "ui/settings/HelpView.h"

#include "core/config/CommandPaletteConfig.h"
#include "core/config/SettingsStore.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/DesktopFacts.h"
#include "core/settings/LiveShortcuts.h"
#include "core/settings/LiveSpaces.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/Tiles.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/PaneWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace ovrik {

namespace {

// An application icon, or a symbol (the dashed placeholder for an application without an icon),
// in 20 by 20 points.
class RowIcon : public QWidget {
public:
    // The object name records which of three forms the row shows: an application icon, the dashed
    // placeholder, or another symbol.
    RowIcon(std::optional<QIcon> icon, QString symbol) : icon_(std::move(icon)), symbol_(std::move(symbol)) {
        setFixedSize(20, 20);
        setObjectName(icon_ ? "appIcon" : symbol_ == "square.dashed" ? "placeholder" : "symbol");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // An icon fills the whole 20 by 20 area. A symbol is inset 2 on each side, so it is drawn
        // in 16 by 16, and the placeholder takes the fainter tertiary colour.
        if (icon_)
            icon_->paint(&p, rect());
        else
            SymbolCatalog::paint(p, symbol_, QRectF(rect()).adjusted(2, 2, -2, -2),
                                 symbol_ == "square.dashed" ? TextStyles::tertiary()
                                                            : TextStyles::secondary());
    }

private:
    std::optional<QIcon> icon_;
    QString symbol_;
};

// A help card: a tile and a title above the card's content, on the card surface.
QWidget* card(const QString& title, const QString& symbol, Color tint, QVBoxLayout*& content) {
    // A surface with corner size 12 and margins of 10 holds a header row (a 26-point tile and the
    // title) above the content layout.
    auto* surface = new CardSurface(nullptr, 12);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new AccentTile(symbol, tint, 26), 0, Qt::AlignVCenter);
    header->addWidget(plainLabel(title, TextStyles::font(TextStyle::headline), TextStyles::primary()), 1);
    column->addLayout(header);
    content = new QVBoxLayout;
    content->setSpacing(8);
    column->addLayout(content);
    // The title doubles as the card's accessible name.
    surface->setAccessibleName(title);
    return surface;
}

QWidget* bullet(const std::string& s) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label =
        plainLabel(QString::fromStdString(s), TextStyles::font(TextStyle::body), TextStyles::secondary());
    label->setWordWrap(true);
    // The dot sits on the middle of the text's first line.
    auto* dotColumn = new QVBoxLayout;
    // The top margin centres the 4-point dot on the first text line. With a font 16 high it is (16
    // - 4) / 2 = 6. The stretch below keeps the dot at the top when the text wraps.
    dotColumn->setContentsMargins(0, (QFontMetrics(label->font()).height() - 4) / 2, 0, 0);
    dotColumn->addWidget(new PaneSymbol("circle.fill", TextStyles::tertiaryTint(), 4));
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);
    row->addWidget(label, 1);
    return w;
}

// A 22-point tile beside a medium-weight title and a wrapping caption; used for the three
// switchers in the first card.
QWidget* surfaceRow(const QString& symbol, Color tint, const QString& title, const QString& description) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new AccentTile(symbol, tint, 22), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        plainLabel(title, TextStyles::font(TextStyle::subheadline, QFont::Medium), TextStyles::primary()));
    auto* detail = plainLabel(description, TextStyles::font(TextStyle::caption), TextStyles::secondary());
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    return w;
}

// A binding's row; `why` says why its chord does nothing now, when it doesn't.
QWidget* liveRow(const LiveShortcuts::Row& r, std::optional<QIcon> icon, const QString& symbol,
                 const QString& why) {
    auto* w = new QWidget;
    w->setObjectName("liveRow");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new RowIcon(std::move(icon), symbol), 0, Qt::AlignVCenter);
    // A long name is shortened, as on the Shortcuts pane, and never widens the card.
    const QString label = QString::fromStdString(r.label);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = new ElidedLabel(label, Qt::ElideRight);
    name->setFont(TextStyles::font(TextStyle::callout));
    // The name is in primary colour only for a binding that is enabled and has no reason to be
    // idle; otherwise it is secondary.
    setLabelColor(name, r.enabled && why.isEmpty() ? TextStyles::primary() : TextStyles::secondary());
    name->setToolTip(label);
    names->addWidget(name);
    // The reason line is added only when there is one, so an active row is a single line.
    if (!why.isEmpty()) {
        auto* note = new ElidedLabel(why, Qt::ElideRight);
        note->setObjectName("why");
        note->setFont(TextStyles::font(TextStyle::caption));
        setLabelColor(note, TextStyles::secondary());
        note->setToolTip(why);
        names->addWidget(note);
    }
    row->addLayout(names, 1);
    row->addSpacing(12);
    row->addWidget(new KeyCapView(r.tokens, 1, r.enabled, false), 0, Qt::AlignVCenter);
    return w;
}

QWidget* liveSectionTitle(const QString& title, const QString& symbol) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new PaneSymbol(symbol, TextStyles::secondaryTint(), 13), 0, Qt::AlignVCenter);
    row->addWidget(
        plainLabel(title, TextStyles::font(TextStyle::subheadline, QFont::DemiBold), TextStyles::secondary()),
        1);
    return w;
}

// Where the configuration file is and how to open it: from the tray menu where there is one,
// else in the user's own editor; said without either while the tray is not known.
std::string configFileText(const std::string& configFile, std::optional<bool> tray) {
    // An absent `tray` adds nothing, true adds the tray-menu hint, and false adds the
    // editor-or-terminal hint. For example, with tray false the sentence reads "...in any text
    // editor (this desktop has no system tray, ...) or back it up...".
    const std::string how =
        !tray   ? ""
        : *tray ? " (Open Config File in the tray menu opens it)"
                : " (this desktop has no system tray, so open it from your editor or a terminal)";
    return "Everything is stored in " + configFile + ". You can edit it by hand in any text editor" + how +
           " or back it up from General \u203A Backup.";
}

std::string searchDefaultText() {
    // The default chord comes from a default-constructed CommandPaletteConfig. value_or gives an
    // empty chord when there is no display string.
    const auto chord = ParsedShortcut::displayString(CommandPaletteConfig{}.shortcut).value_or("");
    return "Press its hotkey (default " + chord +
           ") to open a searchable list of every window across all apps.";
}

} // namespace

// Returns six groups in a fixed order, one per card in the constructor's `fixed` table. The last
// group's last text depends on the arguments, and refreshConfigFileTip rereads exactly that entry.
std::vector<std::vector<std::string>> HelpView::bullets(const std::string& configFile,
                                                        std::optional<bool> tray) {
    return {
        {"Bind a shortcut to an app in the Shortcuts pane, then press it to jump there.",
         "One window: Ovrik focuses it (and optionally centers your mouse).",
         "Several windows: a switcher appears. Keep the modifiers held and tap the main key to cycle; hold "
         "Shift "
         "to cycle backward.",
         "\u2191 / \u2193 / Tab also move the selection. Release the modifiers to switch; Esc cancels."},
        {searchDefaultText(), "Type to filter, \u2191 / \u2193 to move, Enter to switch, Esc to close.",
         "Tune what it searches, how it's ordered, and which apps to exclude in Search Switcher \u203A "
         "Behavior."},
        {"Bind a shortcut to a desktop number (1 is your window manager's first desktop) in the Desktops "
         "pane.",
         "Press it to switch straight to that desktop, from anywhere."},
        {"A shortcut is one or more modifiers plus a single main key.", "Modifiers: Ctrl, Alt, Shift, Super.",
         "Main key: any letter or digit, or a special key like F1-F20, Tab, Space, Enter, or the arrow "
         "keys.",
         "Just click a shortcut field and press the combination you want; the recorder captures it."},
        {"The App Switcher and Search Switcher each have their own theme, size, and opacity.",
         "Pick a built-in theme, craft a custom palette, or paste a share code someone sent you.",
         "Copy your theme's share code from the bottom of an Appearance pane to share it."},
        {"A quick tap-and-release switches instantly; the switcher only appears if you keep holding. Tune "
         "the "
         "delay in App Switcher \u203A Behavior.",
         "Windows on other desktops are reachable: Ovrik switches to their desktop.",
         // Where the file really is: $XDG_CONFIG_HOME moves it.
         configFileText(configFile, tray)},
    };
}

// The pane padding is 20, 20 and 16. maxRows caps the live card's application and desktop lists.
HelpView::HelpView(const PaneContext& context, int maxRows, QWidget* parent)
    : CardPaneView(Padding{20, 20, 16}, parent), settings_(context.services.settings),
      unavailable_(context.services.unavailableShortcuts), desktop_(context.services.desktopFacts),
      icons_(context.icons), maxRows_(maxRows) {
    const auto blue = Color::system(SystemColor::blue);
    const auto purple = Color::system(SystemColor::purple);
    const auto teal = Color::system(SystemColor::teal);
    const auto green = Color::system(SystemColor::green);

    QVBoxLayout* content = nullptr;
    // The same `content` variable is reused for every card; after each card() call it points at
    // that card's layout.
    addCard(card("The three ways to switch", "square.grid.2x2.fill", green, content));
    content->addWidget(surfaceRow("macwindow.on.rectangle", blue, "App Switcher",
                                  "Hold a shortcut to jump to an app; cycle its windows while held."));
    content->addWidget(surfaceRow("rectangle.split.3x1.fill", purple, "Desktop Switcher",
                                  "Jump to a desktop by its number in your window manager."));
    content->addWidget(surfaceRow("magnifyingglass", teal, "Search Switcher",
                                  "Open a searchable list of every window and type to find it."));

    // The live card's layout is kept in liveLayout_, which is where rebuildLive puts and removes
    // its content widget.
    live_ = card("Your shortcuts", "list.bullet.rectangle.fill", green, liveLayout_);
    live_->setObjectName("yourShortcuts");
    addCard(live_);

    struct Fixed {
        const char* title;
        const char* symbol;
        Color tint;
    };
    // The order here must match bullets(): card i takes texts[i].
    const Fixed fixed[] = {
        {"App Switcher", "macwindow.on.rectangle", blue},
        {"Search Switcher", "magnifyingglass", teal},
        {"Desktop Switcher", "rectangle.split.3x1.fill", purple},
        {"Building a shortcut", "keyboard.fill", Color::system(SystemColor::indigo)},
        {"Appearance", "paintpalette.fill", Color::system(SystemColor::pink)},
        {"Tips", "lightbulb.fill", Color::system(SystemColor::orange)},
    };
    // Without DesktopFacts a tray is assumed, so the tip names the tray menu.
    const auto texts = bullets(settings_->fileURL(), desktop_ ? desktop_->tray() : std::optional<bool>(true));
    for (size_t i = 0; i < std::size(fixed); ++i) {
        addCard(card(fixed[i].title, fixed[i].symbol, fixed[i].tint, content));
        for (const auto& b : texts[i])
            content->addWidget(bullet(b));
    }
    // The last tip names the file and where to open it from, which follows the tray.
    configFileTip_ = content->itemAt(content->count() - 1)->widget()->findChild<QLabel*>();
    configFileTip_->setObjectName("configFileTip");
    if (desktop_)
        desktopChanged_ = desktop_->changed.connect([this] { refreshConfigFileTip(); });

    // The new Config passed in is ignored; rebuildLive reads the store itself.
    changed_ = settings_->configChanged.connect([this](const Config&) { rebuildLive(); });
    if (unavailable_)
        unavailableChanged_ = unavailable_->unavailableShortcutsChanged.connect([this] { rebuildLive(); });
    const auto& services = context.services;
    // The desktop list is read only when both the runtime and the desktops service exist.
    // Otherwise desktops_ stays null and no desktop row is ever called missing.
    if (services.runtime && services.desktops) {
        desktops_ = LiveSpaces::create(
            *services.runtime, [desktops = services.desktops] { return desktops->orderedSpaces(); },
            services.spaceNotices);
        // desktopsRead_ is set on the first report. Until then goneDesktops stays empty, so no
        // desktop is called missing on the strength of a list not yet read.
        desktopsChanged_ = desktops_->changed.connect([this] {
            desktopsRead_ = true;
            rebuildLive();
        });
        // Starts the first read. Its result arrives through the changed signal connected above.
        desktops_->refresh();
    }
    // Builds the live card now, before any desktop list has arrived.
    rebuildLive();
}

void HelpView::refreshConfigFileTip() {
    // Rebuilds all the texts with the current tray state and keeps only the last one, the Tips
    // card's file bullet.
    const auto texts = bullets(settings_->fileURL(), desktop_ ? desktop_->tray() : std::optional<bool>(true));
    configFileTip_->setText(QString::fromStdString(texts.back().back()));
}

void HelpView::rebuildLive() {
    // The previous content widget is taken out of the layout and deleted before a new one is built
    // in its place.
    if (liveContent_) {
        liveLayout_->removeWidget(liveContent_);
        delete liveContent_;
    }
    liveContent_ = new QWidget;
    auto* column = new QVBoxLayout(liveContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // LiveShortcuts groups the store's bindings into sections and caps application and desktop
    // rows at maxRows_.
    const auto live = LiveShortcuts::from(*settings_, maxRows_);

    // A chord another program holds, or a desktop not there now, does nothing: said on its row.
    const auto held = unavailable_ ? unavailable_->unavailableShortcuts() : std::vector<ParsedShortcut>{};
    std::set<std::string> goneDesktops;
    // A desktop binding counts as gone when no current desktop has its position. It is recorded
    // under the same "Desktop N" text a row carries as its label. For example, a binding at
    // position 3 with desktops at 1 and 2 adds "Desktop 3".
    if (desktops_ && desktopsRead_)
        for (const auto& binding : settings_->config().spaces)
            if (std::none_of(
                    desktops_->spaces().begin(), desktops_->spaces().end(),
                    [&](const SpaceManager::SpaceInfo& d) { return d.position == binding.position; }))
                goneDesktops.insert("Desktop " + std::to_string(binding.position));
    // A chord held elsewhere is checked first. The missing-desktop check applies only to rows with
    // an empty bundle id, matched by label.
    auto whyIdle = [&](const LiveShortcuts::Row& r) {
        if (ApplicationShortcuts::isUnavailable(r.tokens, r.enabled, held))
            return QString::fromUtf8(ApplicationShortcuts::kUnavailableNote);
        if (r.bundleId.empty() && goneDesktops.count(r.label))
            return QStringLiteral("No such desktop right now");
        return QString();
    };
    // The section lambda captures rowSymbol by reference, so setting it before each call picks
    // that section's fallback symbol.
    QString rowSymbol;
    auto section = [&](const QString& title, const QString& symbol, const LiveShortcuts::Section& s,
                       bool icons) {
        auto* box = new QWidget;
        box->setObjectName("liveSection");
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        v->addWidget(liveSectionTitle(title, symbol));
        // The empty hint and the rows are each shown only when present. Overflow text follows only
        // when rows were left out.
        if (s.emptyHint) {
            auto* hint = plainLabel(QString::fromStdString(*s.emptyHint),
                                    TextStyles::font(TextStyle::callout), TextStyles::secondary());
            hint->setWordWrap(true);
            v->addWidget(hint);
        }
        for (const auto& r : s.rows)
            v->addWidget(liveRow(r, icons ? icons_.icon(r.bundleId) : std::nullopt, rowSymbol, whyIdle(r)));
        if (s.overflow > 0)
            v->addWidget(plainLabel(QString::fromStdString(LiveShortcuts::overflowText(s.overflow)),
                                    TextStyles::font(TextStyle::caption), TextStyles::secondary()));
        column->addWidget(box);
    };
    rowSymbol = "square.dashed";
    section("App Switcher", "macwindow.on.rectangle", live.applications, true);
    column->addWidget(makeRule(Qt::Horizontal));
    rowSymbol = "display";
    section("Desktop Switcher", "rectangle.split.3x1.fill", live.desktops, false);
    column->addWidget(makeRule(Qt::Horizontal));
    rowSymbol = "magnifyingglass";
    // The search switcher is a single row, wrapped in a section with no overflow and no empty
    // hint.
    section("Search Switcher", "magnifyingglass",
            LiveShortcuts::Section{{live.searchSwitcher}, 0, std::nullopt}, false);
    // The new content goes at the end of the live card, below its header.
    liveLayout_->addWidget(liveContent_);
}

} // namespace ovrik
