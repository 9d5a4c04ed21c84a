/*
 * Builds the desktop-shortcut pane from the last finished read of a LiveSpaces source. It rebuilds
 * all content when a read differs from what is drawn, when the saved config changes, or when the
 * unavailable-shortcut list changes. rebuild snapshots the read into drawn_, then shows either an
 * empty state or a scaffold made by makeList and makeFooter. makeList places the desktop map at
 * once and queues row makers for addRowsAsScrolled. Widgets carry object names such as "row:3"
 * that the lookup methods at the end search for among the direct children of rows().
 */
#include "ui/settings/SpacesSettingsView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/LiveSpaces.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/theming/Color.h"
#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/DesktopMapView.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace ovrik {

namespace {

using SpaceInfo = SpaceManager::SpaceInfo;

// The position number in a small rounded box, accented for the desktop shown now.
class PositionBadge : public QWidget {
public:
    // A fixed 26 × 24 box whose tooltip comes from SpaceShortcuts::badgeHelp for the same position
    // and current flag.
    PositionBadge(int64_t position, bool isCurrent, QWidget* parent)
        : QWidget(parent), position_(position), isCurrent_(isCurrent) {
        setFixedSize(26, 24);
        setObjectName(QStringLiteral("badge"));
        setToolTip(QString::fromStdString(SpaceShortcuts::badgeHelp(position, isCurrent)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        const QColor accent = toQColor(Color::system(SystemColor::accent));
        p.fillPath(DesignPaint::roundedRect(frame, 5),
                   toQColor(isCurrent_ ? DesignSystem::Colors::accentFill() : DesignSystem::Colors::fill()));
        if (isCurrent_) {
            p.setPen(QPen(accent, 1));
            // The outline is inset half a pixel and its radius is half a point smaller than the
            // fill's, so the 1-pixel pen stays inside the widget and follows the fill's corners.
            p.drawPath(DesignPaint::roundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4.5));
        }
        p.setFont(TextStyles::font(TextStyle::body, QFont::Medium));
        p.setPen(isCurrent_ ? TextStyles::link() : TextStyles::primary());
        p.drawText(frame, Qt::AlignCenter, QString::number(position_));
    }

private:
    int64_t position_;
    bool isCurrent_;
};

// sectionTitles looks for the "section" object name. The margins put 8 above the text and 4 below
// it.
QWidget* sectionHeader(const QString& title, QWidget* parent) {
    auto* label = plainLabel(title, TextStyles::font(TextStyle::subheadline, QFont::DemiBold),
                             TextStyles::secondary(), parent);
    label->setObjectName(QStringLiteral("section"));
    label->setContentsMargins(0, 8, 0, 4);
    return label;
}

QWidget* divider(QWidget* parent) {
    auto* line = makeHairline(parent);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

// A desktop's symbol or its full-screen application's icon, in a 24-point square.
QWidget* desktopIcon(const SpaceInfo& space, AppIconProvider& icons, QWidget* parent) {
    // The "icon" name and 24-point size match the placeholder in makeStaleRow, so live rows and
    // stale rows line up.
    return makeIconOrSymbol(spaceIcon(space, &icons),
                            space.isFullscreen ? QStringLiteral("macwindow") : QStringLiteral("display"),
                            QStringLiteral("icon"), 24, parent);
}

SymbolButton* trashButton(const QString& tooltip, const QString& accessibleName, QWidget* parent) {
    auto* button = new SymbolButton(QStringLiteral("trash"), toQColor(Color::system(SystemColor::red)), 14,
                                    tooltip, accessibleName, parent);
    button->setObjectName(QStringLiteral("trash"));
    return button;
}

} // namespace

// The pane keeps references into PaneContext, so the services, the icon cache and the refresh flag
// must outlive it. With no runtime, no LiveSpaces is made, drawn_ stays empty and only saved
// bindings can show.
SpacesSettingsView::SpacesSettingsView(const PaneContext& context, QWidget* parent)
    : ListPaneView(parent), services_(context.services), icons_(context.icons),
      refreshRequested_(context.refreshSpacesRequested) {
    if (services_.runtime) {
        // The reader lambda captures its own copy of the desktops handle rather than the pane. A
        // null handle reads as no desktops.
        live_ = LiveSpaces::create(
            *services_.runtime,
            [desktops = services_.desktops] {
                return desktops ? desktops->orderedSpaces() : std::vector<SpaceInfo>{};
            },
            services_.spaceNotices);
        liveConnection_ = live_->changed.connect([this] {
            // A read that found what is shown already leaves the rows, and a recorder in them, be.
            if (live_->spaces() != drawn_)
                rebuild();
        });
    }
    configConnection_ = services_.settings->configChanged.connect([this](const Config&) { rebuild(); });
    if (services_.unavailableShortcuts)
        unavailableConnection_ =
            services_.unavailableShortcuts->unavailableShortcutsChanged.connect([this] { rebuild(); });
    // The header raises the flag. The pane then reads again and lowers it, so one request is
    // handled once; a lowered flag is ignored.
    refreshConnection_ = refreshRequested_.changed.connect([this](bool raised) {
        if (!raised)
            return;
        refresh();
        refreshRequested_.set(false);
    });
    // Each activation of the application starts a new background read.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    // Each focus change to one of the application's windows also starts a read. A null window
    // means no window of the application has focus and is skipped.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            refresh();
    });
    rebuild();
}

SpacesSettingsView::~SpacesSettingsView() = default;

// Does nothing without a runtime. The result arrives later through live_->changed, which rebuilds
// only when the desktops differ from drawn_.
void SpacesSettingsView::refresh() {
    if (live_)
        live_->refresh();
}

const std::vector<SpaceInfo>& SpacesSettingsView::liveSpaces() const {
    return drawn_;
}

// Only a show the application itself causes, such as switching to this pane, reads again. A
// spontaneous show from the window system does not.
void SpacesSettingsView::showEvent(QShowEvent* event) {
    SettingsPaneView::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

void SpacesSettingsView::rebuild() {
    // The previous content is retired, so every pointer into it is cleared before anything is
    // built. The getters then report only what this build makes.
    retireContent();
    emptyState_ = unreadable_ = nullptr;
    map_ = nullptr;
    footer_ = nullptr;
    defaults_ = nullptr;
    drawn_ = live_ ? live_->spaces() : std::vector<SpaceInfo>{};

    // The empty state needs both no desktops and no saved bindings. With saved bindings but an
    // empty read, makeList shows the unreadable message instead.
    if (drawn_.empty() && services_.settings->config().spaces.empty()) {
        auto* again = new GradientButton(QStringLiteral("Refresh"));
        connect(again, &QPushButton::clicked, this, [this] { refresh(); });
        emptyState_ = new SettingsEmptyState(
            QStringLiteral("rectangle.split.3x1"), QStringLiteral("Can\u2019t read your desktops yet"),
            QString::fromUtf8(SpaceShortcuts::kNoDesktopsMessage), Color::system(SystemColor::purple), again);
        showContent(emptyState_);
    } else {
        showContent(new SettingsListScaffold(makeList(), makeFooter()));
    }
}

QWidget* SpacesSettingsView::makeList() {
    auto* column = makeRows();
    // A desktop with very many desktops would be as many rows of widgets: the rows below the map
    // are made as they scroll into view.
    std::vector<RowMaker> items;

    // The groups live behind a shared pointer because the row makers run after makeList has
    // returned, as rows scroll into view. Each lambda holds a copy of the pointer and indices, not
    // the SpaceInfo itself.
    auto groups = std::make_shared<const std::vector<SpaceShortcuts::DisplayGroup>>(
        SpaceShortcuts::spacesByDisplay(drawn_));
    if (!drawn_.empty()) {
        map_ = new DesktopMapView(*groups, &icons_, rows());
        map_->setObjectName(QStringLiteral("map"));
        column->addWidget(map_);
        column->addWidget(divider(rows()));
        // Queued per display: a header, then its rows with a divider between neighbours. A display
        // with 3 desktops gives row, divider, row, divider, row, with no divider after the last.
        for (size_t g = 0; g < groups->size(); ++g) {
            items.push_back([this, groups, g] {
                return sectionHeader(QString::fromStdString(SpaceShortcuts::sectionTitle(
                                         groups->size(), (*groups)[g].displayIndex)),
                                     rows());
            });
            const size_t count = (*groups)[g].spaces.size();
            for (size_t i = 0; i < count; ++i) {
                items.push_back([this, groups, g, i] { return makeRow((*groups)[g].spaces[i]); });
                if (i + 1 < count)
                    items.push_back([this] { return divider(rows()); });
            }
        }
    } else {
        // Stands in for the map and the live rows when the read found no desktops but bindings
        // exist. It is built at once rather than queued.
        unreadable_ = new QWidget(rows());
        unreadable_->setObjectName(QStringLiteral("unreadable"));
        auto* stack = new QVBoxLayout(unreadable_);
        stack->setContentsMargins(0, 6, 0, 6);
        stack->setSpacing(8);
        stack->addWidget(new SymbolLabel(
            QStringLiteral("exclamationmark.triangle"),
            QStringLiteral(
                "Couldn't read your desktops just now. Your saved shortcuts are still active. Click "
                "Refresh or reopen this tab to see them."),
            TextStyles::secondaryTint(), TextStyles::font(TextStyle::callout), TextStyles::secondary(),
            unreadable_));
        auto* again =
            new GradientButton(QStringLiteral("Refresh"), GradientButton::Style::secondary, unreadable_);
        connect(again, &QPushButton::clicked, this, [this] { refresh(); });
        stack->addWidget(again, 0, Qt::AlignLeft);
        column->addWidget(unreadable_);
    }

    // Each position SpaceShortcuts::stalePositions returns for this read and the saved bindings
    // gets a stale row under its own header. The rows follow the same divider rule and end with an
    // explanation.
    const auto stale = SpaceShortcuts::stalePositions(drawn_, services_.settings->config().spaces);
    if (!stale.empty()) {
        items.push_back([this] { return sectionHeader(QStringLiteral("Unavailable positions"), rows()); });
        for (size_t i = 0; i < stale.size(); ++i) {
            items.push_back([this, position = stale[i]] { return makeStaleRow(position); });
            if (i + 1 < stale.size())
                items.push_back([this] { return divider(rows()); });
        }
        items.push_back([this]() -> QWidget* {
            auto* explanation =
                plainLabel(QString::fromUtf8(SpaceShortcuts::kStaleExplanation),
                           TextStyles::font(TextStyle::caption), TextStyles::secondary(), rows());
            explanation->setObjectName(QStringLiteral("explanation"));
            explanation->setWordWrap(true);
            explanation->setContentsMargins(0, 4, 0, 0);
            return explanation;
        });
    }
    column->addStretch(1);
    addRowsAsScrolled(column, std::move(items));
    return rows();
}

QWidget* SpacesSettingsView::makeRow(const SpaceInfo& space) {
    const int64_t position = space.position;
    const std::string title = SpaceShortcuts::title(space);
    auto settings = services_.settings;
    // No binding means nothing is saved for this position. The switch and clear button are then
    // left out, and the recorder starts enabled.
    const auto binding = settings->spaceBinding(position);

    auto* row = new QWidget(rows());
    row->setObjectName(QStringLiteral("row:%1").arg(position));
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(new PositionBadge(position, space.isCurrent, row));
    line->addWidget(desktopIcon(space, icons_, row));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* titleLabel = new ElidedLabel(QString::fromStdString(title), Qt::ElideRight, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    // Asks for its whole text, which the shortcut's recorder leaves it where the row has room.
    titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titleLabel->setToolTip(titleLabel->fullText());
    names->addWidget(titleLabel);
    if (space.isCurrent) {
        auto* current = plainLabel(QStringLiteral("Current"), TextStyles::font(TextStyle::caption),
                                   TextStyles::secondary(), row);
        current->setObjectName(QStringLiteral("current"));
        names->addWidget(current);
    }
    // The recorder gets a getter and a setter bound to this position, and each recorded chord goes
    // straight to setSpaceShortcut. It starts disabled only when a saved binding is switched off.
    auto* recorder = new InlineShortcutEditor(
        {[settings, position] { return SpaceShortcuts::shortcut(*settings, position); },
         [settings, position](const std::vector<std::string>& tokens) {
             settings->setSpaceShortcut(tokens, position);
         }},
        services_.localKeys, !binding || binding->enabled, QStringLiteral("Set Shortcut"), row);
    recorder->setObjectName(QStringLiteral("recorder"));
    line->addLayout(new NamesBesideControlLayout(names, recorder, 24), 1);

    if (binding) {
        auto* toggle = new GradientSwitch(QString(), row);
        toggle->setObjectName(QStringLiteral("toggle"));
        toggle->setControlSize(DesignMetrics::ControlSize::small);
        toggle->setChecked(binding->enabled);
        toggle->setToolTip(QStringLiteral("Enable or disable this shortcut"));
        toggle->setAccessibleName(QString::fromStdString("Enable shortcut for " + title));
        connect(toggle, &QAbstractButton::toggled, this,
                [settings, position](bool on) { settings->setSpaceEnabled(on, position); });
        line->addWidget(toggle);
        auto* clear = trashButton(QStringLiteral("Clear shortcut"),
                                  QString::fromStdString("Clear shortcut for " + title), row);
        // Clearing goes through confirmDeletion rather than removing the binding at once.
        connect(clear, &QAbstractButton::clicked, this,
                [this, position, title] { confirmDeletion(position, title); });
        line->addWidget(clear);
    }
    stack->addLayout(line);

    // Notes stack under the row's line, so one row can carry both a conflict note and an
    // unavailable note, in that order.
    auto addNote = [&](const QString& text) {
        auto* note = makeWarning(text, true, row);
        note->setObjectName(QStringLiteral("note"));
        stack->addWidget(note);
    };
    if (auto conflict = SpaceShortcuts::conflict(*settings, position))
        addNote(QString::fromStdString(*conflict));
    // A chord another program holds never reaches us: said beside it, as on the other panes.
    if (binding && services_.unavailableShortcuts &&
        ApplicationShortcuts::isUnavailable(binding->shortcut, binding->enabled,
                                            services_.unavailableShortcuts->unavailableShortcuts()))
        addNote(QString::fromUtf8(ApplicationShortcuts::kUnavailableNote));
    return row;
}

QWidget* SpacesSettingsView::makeStaleRow(int64_t position) {
    // A stale row has no SpaceInfo, so its title is built here, for example "Desktop 7". It has no
    // recorder or switch, only the saved caps when a binding exists, plus a remove button.
    const std::string name = "Desktop " + std::to_string(position);
    auto* row = new QWidget(rows());
    row->setObjectName(QStringLiteral("stale:%1").arg(position));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(new PositionBadge(position, false, row));
    // The symbol a live desktop's row has, so the names of all rows start in one column.
    line->addWidget(
        makeIconOrSymbol(std::nullopt, QStringLiteral("display"), QStringLiteral("icon"), 24, row));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // The title as a live row sets it.
    auto* titleLabel = new ElidedLabel(QString::fromStdString(name), Qt::ElideRight, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    names->addWidget(titleLabel);
    names->addWidget(plainLabel(QStringLiteral("No such desktop right now"),
                                TextStyles::font(TextStyle::caption), TextStyles::secondary(), row));
    line->addLayout(names, 1);
    line->addSpacing(12);
    if (auto binding = services_.settings->spaceBinding(position)) {
        auto* caps = new KeyCapView(binding->shortcut, 1.0, binding->enabled, false, row);
        caps->setObjectName(QStringLiteral("caps"));
        line->addWidget(caps);
        // In line with a live row's caps, which have its switch after them and a focus ring's
        // room around them.
        GradientSwitch probe;
        probe.setControlSize(DesignMetrics::ControlSize::small);
        // The gap is measured from a throwaway small switch, so it follows the switch's real size
        // hint. For example, a switch 40 wide with spacing 12 reserves 54.
        line->addSpacing(probe.sizeHint().width() + line->spacing() + 2);
    }
    auto* remove = trashButton(QStringLiteral("Remove this orphaned binding"),
                               QString::fromStdString("Remove orphaned binding for " + name), row);
    connect(remove, &QAbstractButton::clicked, this,
            [this, position, name] { confirmDeletion(position, name); });
    line->addWidget(remove);
    return row;
}

QWidget* SpacesSettingsView::makeFooter() {
    auto* bar = new QWidget;
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    // As tall with the defaults button as without it, so the list above does not jump when the
    // button comes or goes.
    GradientButton probe(QString::fromStdString(SpaceShortcuts::defaultsButtonTitle()),
                         GradientButton::Style::secondary);
    probe.setControlSize(DesignMetrics::ControlSize::small);
    bar->setMinimumHeight(probe.sizeHint().height());
    // footer_ is kept so footerText can read back the count line for the desktops drawn.
    footer_ = plainLabel(QString::fromStdString(SpaceShortcuts::liveCountFooter(drawn_.size())),
                         TextStyles::font(TextStyle::caption), TextStyles::secondary(), bar);
    line->addWidget(footer_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // The defaults button needs at least one live desktop and canOfferDefaults' approval for the
    // drawn count and the saved bindings.
    if (!drawn_.empty() &&
        SpaceShortcuts::canOfferDefaults(drawn_.size(), services_.settings->config().spaces)) {
        auto* button = new GradientButton(QString::fromStdString(SpaceShortcuts::defaultsButtonTitle()),
                                          GradientButton::Style::secondary, bar);
        button->setControlSize(DesignMetrics::ControlSize::small);
        button->setToolTip(QString::fromStdString(SpaceShortcuts::defaultsButtonHelp()));
        auto settings = services_.settings;
        connect(button, &QPushButton::clicked, this, [this, settings] {
            // Applies defaults for as many desktops as are drawn; 4 live desktops pass 4.
            settings->applyDefaultSpaceShortcuts(static_cast<int64_t>(drawn_.size()));
        });
        defaults_ = button;
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    return bar;
}

// Only direct children of rows() named "section" count, so headers not yet made by scrolling are
// missing. They appear in the order they were made.
QStringList SpacesSettingsView::sectionTitles() const {
    QStringList out;
    if (rows())
        for (auto* label :
             rows()->findChildren<QLabel*>(QStringLiteral("section"), Qt::FindDirectChildrenOnly))
            out << label->text();
    return out;
}

// Parses the number after the prefix: "stale:12" with prefix "stale:" gives 12. A name that has
// the prefix but no number after it gives 0, because toLongLong returns 0 on failure.
std::vector<int64_t> SpacesSettingsView::positionsOf(const QString& prefix) const {
    std::vector<int64_t> out;
    if (rows())
        for (auto* child : rows()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->objectName().startsWith(prefix))
                out.push_back(child->objectName().mid(prefix.size()).toLongLong());
    return out;
}

// Searches only the direct children of rows(), so a row that has not scrolled into view yet
// returns null.
QWidget* SpacesSettingsView::row(int64_t position) const {
    return rows() ? rows()->findChild<QWidget*>(QStringLiteral("row:%1").arg(position),
                                                Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QWidget* SpacesSettingsView::staleRow(int64_t position) const {
    return rows() ? rows()->findChild<QWidget*>(QStringLiteral("stale:%1").arg(position),
                                                Qt::FindDirectChildrenOnly)
                  : nullptr;
}

InlineShortcutEditor* SpacesSettingsView::recorder(int64_t position) const {
    auto* r = row(position);
    // findChild searches the row's whole subtree. The result is null for a missing row, a missing
    // recorder, or a widget of another type under that name.
    return r ? dynamic_cast<InlineShortcutEditor*>(r->findChild<QWidget*>(QStringLiteral("recorder")))
             : nullptr;
}

// Collects every descendant named "note" that is a SymbolLabel, so other widgets with that name
// are skipped.
QStringList SpacesSettingsView::notes(int64_t position) const {
    QStringList out;
    if (auto* r = row(position))
        for (auto* child : r->findChildren<QWidget*>(QStringLiteral("note")))
            if (auto* note = dynamic_cast<SymbolLabel*>(child))
                out << note->label()->text();
    return out;
}

QString SpacesSettingsView::footerText() const {
    return footer_ ? footer_->text() : QString();
}

void SpacesSettingsView::confirmDeletion(int64_t position, const std::string& name) {
    // Only one confirmation is open at a time: one still showing is closed before a new one is
    // made. QPointer keeps this check from reaching a sheet that has already deleted itself.
    if (confirmation_)
        confirmation_->close();
    auto settings = services_.settings;
    // The removal captures only the settings handle and the position, not the row, which a later
    // rebuild replaces.
    confirmation_ = confirmShortcutDeletion(
        name, [settings, position] { settings->removeSpaceBinding(position); }, this);
}

} // namespace ovrik
