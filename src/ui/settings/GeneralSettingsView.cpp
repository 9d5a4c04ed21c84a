/*
 * Builds the General pane's four cards (Configuration, Updates, Privacy, Backup) and keeps their
 * controls in step with the settings store and the presenter. Switches write their option straight
 * through a store binding, and buttons call presenter actions. Everything that displays state is
 * set in refresh, which runs once at the end of the constructor and again each time the
 * presenter's changed signal fires. The login item is reconciled with the system when the pane is
 * shown, and when the application becomes active while the pane is visible. Backup paths come from
 * the injected dialogs object.
 */
#include "ui/settings/GeneralSettingsView.h"

#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/PaneWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace ovrik {

namespace {

// Converts the presenter's std::string texts for Qt widgets.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A row of widgets laid out left to right, centred vertically.
QWidget* hstack(int spacing, std::initializer_list<QWidget*> items, bool stretchAfter) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // No margins, so the row adds no inset of its own inside the card row that holds it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : items)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    // A trailing stretch keeps the items packed at the left instead of letting the layout spread
    // them across the row.
    if (stretchAfter)
        layout->addStretch(1);
    return row;
}

} // namespace

// The members are initialised in their declared order: settings_, then presenter_, then dialogs_.
// The presenter is built from the same services whose settings store the switches write to.
GeneralSettingsView::GeneralSettingsView(const PaneContext& context,
                                         std::shared_ptr<BackupFileDialogs> dialogs, QWidget* parent)
    : CardPaneView(parent), settings_(context.services.settings),
      presenter_(GeneralPresenter::create(context.services)), dialogs_(std::move(dialogs)) {
    // Each switch gets its own binding to one Options field, copied into the slot. The
    // connection's context is the view, so it ends with the view. refresh blocks the switch's
    // signals while it sets the state, so redisplaying a value never writes it back.
    auto bind = [this](GradientSwitch* toggle, bool Options::*field) {
        auto binding = settings_->optionBinding(field);
        connect(toggle, &QAbstractButton::toggled, this, [binding](bool on) { binding.set(on); });
    };

    // Configuration.
    configuration_ = new SettingsCard(QString("Configuration"));
    hotReload_ = configuration_->addToggleRow("Reload config file automatically when it changes");
    bind(hotReload_, &Options::hotReloadConfig);
    launchAtLogin_ = configuration_->addToggleRow("Launch Ovrik at login");
    bind(launchAtLogin_, &Options::launchAtLogin);
    {
        // The approval row is a warning symbol, wrapping text that takes the spare width (stretch
        // 1), and a small Turn On button. Whether it shows is decided in refresh by
        // showsApprovalRow.
        auto* warning =
            new PaneSymbol("exclamationmark.triangle.fill", Color::system(SystemColor::orange), 14);
        auto* text = plainLabel(GeneralPresenter::kApprovalText,
                                TextStyles::font(TextStyle::caption, QFont::Normal), TextStyles::secondary());
        text->setWordWrap(true);
        turnOn_ = new GradientButton("Turn On", GradientButton::Style::primary);
        turnOn_->setControlSize(DesignMetrics::ControlSize::small);
        connect(turnOn_, &QPushButton::clicked, this, [this] { presenter_->turnOnLoginItem(); });
        approvalRow_ = new QWidget;
        auto* layout = new QHBoxLayout(approvalRow_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(warning, 0, Qt::AlignVCenter);
        layout->addWidget(text, 1, Qt::AlignVCenter);
        layout->addWidget(turnOn_, 0, Qt::AlignVCenter);
        approvalRow_->setObjectName("approvalRow");
        configuration_->addRow(approvalRow_);
    }
    addCard(configuration_);

    // Updates.
    updates_ = new SettingsCard(QString("Updates"));
    checkForUpdates_ = updates_->addToggleRow("Automatically check for updates");
    bind(checkForUpdates_, &Options::checkForUpdates);
    // The version text is read only here; refresh never changes it.
    version_ = plainLabel(qs(presenter_->versionText()), TextStyles::font(TextStyle::body, QFont::Normal),
                          TextStyles::secondary());
    version_->setObjectName("version");
    // The badge starts empty. refresh either fills in its symbol, text and tint or hides the whole
    // badge.
    badgeSymbol_ = new PaneSymbol({}, Color(), 12);
    badgeText_ = plainLabel({}, TextStyles::font(TextStyle::caption, QFont::Normal), TextStyles::secondary());
    badgeText_->setObjectName("badge");
    badge_ = hstack(4, {badgeSymbol_, badgeText_}, false);
    updates_->addLabeledRow("Version", hstack(8, {version_, badge_}, false));
    // Created without a title: refresh sets it from the update state each time.
    check_ = updates_->addButtonRow({});
    check_->setSymbol("arrow.down.circle");
    connect(check_, &QPushButton::clicked, this, [this] { presenter_->checkForUpdates(); });
    // The two release buttons start untitled and are titled and enabled in refresh, from the state
    // and from whether a release page is known.
    viewRelease_ = new GradientButton({}, GradientButton::Style::primary);
    connect(viewRelease_, &QPushButton::clicked, this, [this] { presenter_->openReleasePage(); });
    copy_ = new GradientButton({}, GradientButton::Style::primary);
    connect(copy_, &QPushButton::clicked, this, [this] { presenter_->copyReleasePage(); });
    releaseRow_ = hstack(8, {viewRelease_, copy_}, true);
    updates_->addRow(releaseRow_);
    addCard(updates_);

    // Privacy.
    auto* privacy = new SettingsCard(QString("Privacy"));
    analytics_ = privacy->addToggleRow("Share anonymous diagnostics");
    bind(analytics_, &Options::analyticsEnabled);
    // As with updates: a build without a report address sends nothing, and says so.
    analytics_->setEnabled(presenter_->sendsReports());
    privacy->setFooter(presenter_->sendsReports() ? GeneralPresenter::kPrivacyFooter
                                                  : GeneralPresenter::kNoReportsFooter);
    addCard(privacy);

    // Backup.
    backup_ = new SettingsCard(QString("Backup"));
    export_ = backup_->addButtonRow("Export Settings\u2026");
    export_->setSymbol("square.and.arrow.up");
    // exportPath yields no value when the dialog is cancelled, and then nothing is exported. The
    // suggested name is the presenter's backup file name.
    connect(export_, &QPushButton::clicked, this, [this] {
        if (auto path = dialogs_->exportPath(this, GeneralPresenter::kBackupFileName))
            presenter_->exportTo(*path);
    });
    import_ = backup_->addButtonRow("Import Settings\u2026");
    import_->setSymbol("square.and.arrow.down");
    connect(import_, &QPushButton::clicked, this, [this] {
        // A cancelled dialog leaves the footer as it was.
        if (auto path = dialogs_->importPath(this))
            presenter_->importFrom(*path);
    });
    addCard(backup_);
    // The notes whose text changes while they show: the login item's trouble and what the last
    // export or import did.
    holdTallestHeight(configuration_->footer());
    holdTallestHeight(backup_->footer());

    // The subscription is kept in a member so that it lives as long as the view. Every presenter
    // change redraws the whole pane through refresh.
    changed_ = presenter_->changed.connect([this] { refresh(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden pane is skipped here. showEvent reconciles it when it next appears.
        if (state == Qt::ApplicationActive && isVisible())
            presenter_->reconcileLoginItem();
    });
    // The first refresh fills every state-dependent text, visibility and enabled flag before the
    // pane is first shown.
    refresh();
}

GeneralSettingsView::~GeneralSettingsView() = default;

void GeneralSettingsView::showEvent(QShowEvent* event) {
    // The base handler runs first, then the login item is read again so the switch and approval
    // row reflect the system's current state.
    CardPaneView::showEvent(event);
    presenter_->reconcileLoginItem();
}

void GeneralSettingsView::refresh() {
    // The switch states come from the saved configuration, not from the presenter.
    const Options& options = settings_->config().options;
    for (auto [toggle, value] :
         {std::pair{hotReload_, options.hotReloadConfig}, std::pair{launchAtLogin_, options.launchAtLogin},
          std::pair{checkForUpdates_, options.checkForUpdates},
          std::pair{analytics_, options.analyticsEnabled}}) {
        // Blocking toggled keeps this programmatic update from reaching the binding set up in the
        // constructor, which would save the value again.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(value);
    }
    // The login item's error, if any, goes to the Configuration footer in error style; with none,
    // the footer is cleared.
    configuration_->setRowVisible(approvalRow_, presenter_->showsApprovalRow());
    if (const auto& error = presenter_->loginItemError())
        configuration_->setFooter(qs(*error), true);
    else
        configuration_->setFooter({});

    const UpdateChecker::State state = presenter_->updateState();
    // updateBadge yields no value for states that show no badge. Then the text is also cleared, so
    // a stale message does not linger in the hidden label.
    if (auto badge = GeneralPresenter::updateBadge(state)) {
        badgeSymbol_->setSymbol(qs(badge->symbol), badge->tint);
        badgeText_->setText(qs(badge->text));
        setLabelColor(badgeText_, toQColor(badge->tint));
        badge_->show();
    } else {
        badgeText_->clear();
        badge_->hide();
    }
    check_->setText(qs(GeneralPresenter::checkButtonTitle(state)));
    // A build without an update address checks nothing: the button and the switch say so by
    // being off, and the footer says why.
    const bool checks = presenter_->checksForUpdates();
    // The check button needs both a build that checks for updates and a state in which a check may
    // start. The switch needs only the former.
    check_->setEnabled(checks && GeneralPresenter::checkButtonEnabled(state));
    checkForUpdates_->setEnabled(checks);
    updates_->setFooter(checks ? GeneralPresenter::kUpdatesFooter : GeneralPresenter::kNoUpdatesFooter);
    // The release row shows only in states that call for it. Its buttons stay disabled until the
    // presenter knows a release page.
    updates_->setRowVisible(releaseRow_, GeneralPresenter::showsReleaseButtons(state));
    viewRelease_->setText(qs(GeneralPresenter::viewReleaseTitle(state)));
    copy_->setText(qs(GeneralPresenter::copyButtonTitle(presenter_->copied())));
    const bool hasPage = presenter_->releasePage().has_value();
    viewRelease_->setEnabled(hasPage);
    copy_->setEnabled(hasPage);

    // The backup footer reports the last export or import, in error style when it failed.
    const CardFooter footer = presenter_->backupFooter();
    backup_->setFooter(qs(footer.text), footer.isError);
}

} // namespace ovrik
