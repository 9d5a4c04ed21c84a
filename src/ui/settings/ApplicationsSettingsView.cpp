/*
 * Lists the application shortcut bindings as rows that are rebuilt in full whenever the
 * configuration or the set of unavailable chords changes. Each rebuild retires the old content and
 * shows either an empty state or a lazily filled column. Rows are named "row:<binding>", which the
 * lookup helpers rely on to find a row, its recorder and its notes. The editor sheet and the
 * delete confirmation are kept one at a time: opening either one closes any earlier instance.
 */
#include "ui/settings/ApplicationsSettingsView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/AppBindingEditor.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/theming/Color.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ovrik {

// The services, the icon provider and the request flag are held by reference, so each must outlive
// this view.
ApplicationsSettingsView::ApplicationsSettingsView(const PaneContext& context, QWidget* parent)
    : ListPaneView(parent), services_(context.services), icons_(context.icons),
      addRequested_(context.addAppRequested) {
    // Any configuration change rebuilds the whole list, so rows never patch themselves in place.
    configConnection_ = services_.settings->configChanged.connect([this](const Config&) { rebuild(); });
    // Only a request raised while the pane is shown opens the sheet.
    addConnection_ = addRequested_.changed.connect([this](bool raised) {
        // Lowering the flag also fires `changed`; returning here keeps that from opening a second
        // sheet.
        if (!raised)
            return;
        openEditor(EditorContext{});
        // Resets the flag so the next raise fires `changed` again; that nested call returns early
        // above.
        addRequested_.set(false);
    });
    // The unavailable-chord service is optional. Without it no subscription is made and no
    // unavailable notes appear.
    if (services_.unavailableShortcuts)
        unavailableConnection_ =
            services_.unavailableShortcuts->unavailableShortcutsChanged.connect([this] { rebuild(); });
    // Builds the first content right away, before any signal has fired.
    rebuild();
}

ApplicationsSettingsView::~ApplicationsSettingsView() = default;

void ApplicationsSettingsView::rebuild() {
    // Old rows go away here, so the stale `emptyState_` and `footer_` pointers are cleared before
    // either is rebuilt.
    retireContent();
    emptyState_ = nullptr;
    footer_ = nullptr;

    const auto apps = services_.settings->sortedApplications();
    if (apps.empty()) {
        auto* add = new GradientButton(QStringLiteral("Add Shortcut"));
        add->setSymbol(QStringLiteral("plus"));
        connect(add, &QPushButton::clicked, this, [this] { openEditor(EditorContext{}); });
        emptyState_ = new SettingsEmptyState(
            QStringLiteral("keyboard"), QStringLiteral("No shortcuts yet"),
            QStringLiteral("Add an application and record a keyboard shortcut to jump straight to it."),
            Color::system(SystemColor::blue), add);
        showContent(emptyState_);
    } else {
        auto* column = makeRows();
        column->addStretch(1);
        // Thousands of bindings would be as many rows of widgets: made as they scroll into view.
        auto shared = std::make_shared<const decltype(apps)>(apps);
        std::vector<RowMaker> items;
        // Room for a row and a divider per binding. Three bindings yield five makers: row, line,
        // row, line, row.
        items.reserve(apps.size() * 2);
        for (size_t i = 0; i < apps.size(); ++i) {
            const bool last = i + 1 == apps.size();
            items.push_back([this, shared, i, last] {
                const auto& app = (*shared)[i];
                return makeRow(app.name, app.config, last);
            });
            // A divider only goes between rows, never after the last one.
            if (!last)
                items.push_back([this] {
                    auto* line = makeHairline(rows());
                    line->setObjectName(QStringLiteral("divider"));
                    return line;
                });
        }
        addRowsAsScrolled(column, std::move(items));
        // The footer counts all bindings, not only the rows made so far.
        footer_ = plainLabel(QString::fromStdString(ApplicationShortcuts::countFooter(apps.size())),
                             TextStyles::font(TextStyle::caption), TextStyles::secondary(), nullptr);
        showContent(new SettingsListScaffold(rows(), footer_));
    }
}

QWidget* ApplicationsSettingsView::makeRow(const std::string& name, const ApplicationConfig& app, bool) {
    auto* row = new QWidget;
    // The prefixed object name is the key that `rowNames`, `row` and `recorder` search for.
    row->setObjectName(QString::fromStdString("row:" + name));
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(makeAppIcon(icons_.icon(app.bundleId), 24, row));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Whatever is cut off stays readable in the tooltip.
    auto* title = new ElidedLabel(QString::fromStdString(name), Qt::ElideRight, row);
    title->setToolTip(title->fullText());
    names->addWidget(title);
    auto* id = new ElidedLabel(QString::fromStdString(app.bundleId), Qt::ElideMiddle, row);
    id->setToolTip(id->fullText());
    // Both ask for their whole text, which the shortcut's recorder leaves them where the row has room.
    for (auto* label : {title, id})
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    id->setFont(TextStyles::font(TextStyle::caption));
    setLabelColor(id, TextStyles::secondary());
    names->addWidget(id);
    // The lambdas below copy this pointer and the name instead of reading the row's captured
    // `app`, so they act on the current store.
    auto settings = services_.settings;
    auto* recorder = new InlineShortcutEditor(
        {[settings, name] { return ApplicationShortcuts::shortcut(*settings, name); },
         [settings, name](const std::vector<std::string>& tokens) {
             settings->setApplicationShortcut(tokens, name);
         }},
        services_.localKeys, app.enabled, QStringLiteral("Set Shortcut"), row);
    recorder->setObjectName(QStringLiteral("recorder"));
    line->addLayout(new NamesBesideControlLayout(names, recorder, 24), 1);

    auto* toggle = new GradientSwitch(QString(), row);
    toggle->setControlSize(DesignMetrics::ControlSize::small);
    // The switch starts from the stored state, not from `app.enabled`, and writes straight back to
    // the store on each toggle.
    toggle->setChecked(ApplicationShortcuts::enabled(*settings, name));
    toggle->setToolTip(QStringLiteral("Enable or disable this shortcut"));
    toggle->setAccessibleName(QString::fromStdString("Enable " + name + " shortcut"));
    connect(toggle, &QAbstractButton::toggled, this,
            [settings, name](bool on) { ApplicationShortcuts::setEnabled(*settings, name, on); });
    line->addWidget(toggle);

    auto* edit =
        new SymbolButton(QStringLiteral("pencil"), TextStyles::secondary(), 14, QStringLiteral("Edit"),
                         QString::fromStdString("Edit " + name + " shortcut"), row);
    // Looks the binding up again at click time. If it has been removed since the row was built,
    // the click does nothing.
    connect(edit, &QAbstractButton::clicked, this, [this, name] {
        const auto& apps = services_.settings->config().applications;
        if (auto it = apps.find(name); it != apps.end())
            openEditor(EditorContext::existing(name, it->second));
    });
    line->addWidget(edit);
    auto* remove = new SymbolButton(QStringLiteral("trash"), toQColor(Color::system(SystemColor::red)), 14,
                                    QStringLiteral("Delete"),
                                    QString::fromStdString("Delete " + name + " shortcut"), row);
    connect(remove, &QAbstractButton::clicked, this, [this, name] { confirmDeletion(name); });
    line->addWidget(remove);
    stack->addLayout(line);

    // Each note gets the object name "note", which `notes` collects in the order the notes were
    // added.
    auto addNote = [&](const std::string& text) {
        auto* note = makeWarning(QString::fromStdString(text), true, row);
        note->setObjectName(QStringLiteral("note"));
        stack->addWidget(note);
    };
    // A conflict note always comes before an unavailable note.
    if (auto conflict = ApplicationShortcuts::shortcutConflict(*settings, name, app.shortcut))
        addNote(*conflict);
    if (services_.unavailableShortcuts &&
        ApplicationShortcuts::isUnavailable(app.shortcut, app.enabled,
                                            services_.unavailableShortcuts->unavailableShortcuts()))
        addNote(ApplicationShortcuts::kUnavailableNote);
    return row;
}

// Only direct children whose names carry the "row:" prefix count, so dividers are skipped.
// `mid(4)` strips the four-character prefix.
QStringList ApplicationsSettingsView::rowNames() const {
    QStringList out;
    if (!rows())
        return out;
    for (auto* child : rows()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName().startsWith(QLatin1String("row:")))
            out << child->objectName().mid(4);
    return out;
}

// Returns null while no content exists or while the row has not been made yet.
QWidget* ApplicationsSettingsView::row(const std::string& name) const {
    if (!rows())
        return nullptr;
    return rows()->findChild<QWidget*>(QString::fromStdString("row:" + name), Qt::FindDirectChildrenOnly);
}

InlineShortcutEditor* ApplicationsSettingsView::recorder(const std::string& name) const {
    auto* r = row(name);
    return r ? r->findChild<InlineShortcutEditor*>(QStringLiteral("recorder")) : nullptr;
}

QStringList ApplicationsSettingsView::notes(const std::string& name) const {
    QStringList out;
    if (auto* r = row(name))
        for (auto* note : r->findChildren<SymbolLabel*>(QStringLiteral("note")))
            out << note->label()->text();
    return out;
}

QString ApplicationsSettingsView::footerText() const {
    return footer_ ? footer_->text() : QString();
}

void ApplicationsSettingsView::openEditor(const EditorContext& context) {
    // Closing the previous sheet deletes it through `WA_DeleteOnClose`, which also clears the
    // guarded pointer.
    if (sheet_)
        sheet_->close();
    sheet_ = new AppBindingEditorView(services_, icons_, context, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

void ApplicationsSettingsView::confirmDeletion(const std::string& name) {
    // A pending confirmation is closed before a new one replaces it, so at most one is open.
    if (confirmation_)
        confirmation_->close();
    auto settings = services_.settings;
    // The removal captures the settings pointer and the name by value, so it still works if this
    // view has been rebuilt since.
    confirmation_ = confirmShortcutDeletion(
        name, [settings, name] { settings->removeApplication(name); }, this);
}

} // namespace ovrik
