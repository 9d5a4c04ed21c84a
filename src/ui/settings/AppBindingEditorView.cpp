#include "ui/settings/AppBindingEditorView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/SettingsServices.h"
#include "core/theming/Color.h"
#include "ui/NamedIcons.h"
#include "ui/design/ControlText.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/ScreenTabOrder.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/Tiles.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

constexpr int kSheetWidth = 460;
// Room for the menu's arrow and the button's edges beside the picker's text.
constexpr int kPickerChrome = 40;

// The running-application picker: a button that opens its menu, its text starting where a
// drop-down's and a text field's do rather than in its middle.
class PickerButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString label = option.text;
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        const QRect room = rect().adjusted(control_text::kLeft, 0, -indicator - control_text::kLeft, 0);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(label, Qt::ElideRight, room.width()));
    }
};

// The form's labels, the widest of which sets their column in whatever font the desktop gives.
constexpr const char* kFormLabels[] = {"Application", "Display name", "Desktop entry id", "Shortcut",
                                       "Enabled"};

int labelColumnWidth() {
    const QFontMetricsF fm(TextStyles::font(TextStyle::body));
    double widest = 0;
    for (const char* label : kFormLabels)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(label)));
    return std::max(130, static_cast<int>(std::ceil(widest)) + 1);
}

// A form row: its label in a column as wide for every row, the control after it.
QWidget* formRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    auto* text = plainLabel(label, TextStyles::font(TextStyle::body), TextStyles::primary(), row);
    text->setFixedWidth(labelColumnWidth());
    layout->addWidget(text);
    layout->addWidget(control, 1);
    return row;
}

QWidget* divider(QWidget* parent) {
    return makeHairline(parent);
}

} // namespace

AppBindingEditorView::AppBindingEditorView(const SettingsServices& services, AppIconProvider& icons,
                                           EditorContext context, QWidget* parent)
    : QDialog(parent), editor_(services.settings, services.workspace, services.installedApplications,
                               static_cast<int32_t>(QCoreApplication::applicationPid()), std::move(context)),
      settings_(services.settings), installed_(services.installedApplications), icons_(icons) {
    setWindowTitle(QString::fromStdString(editor_.title()));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header: the application's icon (or a keyboard tile), the title and the name.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    headerRow->setSpacing(12);
    iconSlot_ = new QWidget(header);
    {
        // As large as the keyboard tile with its shadow's room, whichever of the two it shows.
        const AccentTile probe(QStringLiteral("keyboard.fill"), Color::system(SystemColor::blue), 40);
        iconSlot_->setFixedSize(probe.sizeHint().expandedTo(QSize(40, 40)));
    }
    new QHBoxLayout(iconSlot_);
    iconSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    iconSlot_->layout()->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(iconSlot_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = plainLabel(QString::fromStdString(editor_.title()),
                        TextStyles::font(TextStyle::title3, QFont::DemiBold), TextStyles::primary(), header);
    subtitle_ = plainLabel({}, TextStyles::font(TextStyle::caption), TextStyles::secondary(), header);
    // One line, there or not: the header keeps its height while an application is chosen.
    subtitle_->setFixedHeight(QFontMetrics(subtitle_->font()).height());
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(8);
    stack->addWidget(header);

    // The form: which application, then its chord and switch.
    auto* form = new QWidget(this);
    auto* formStack = new QVBoxLayout(form);
    formStack->setContentsMargins(20, 0, 20, 12);
    formStack->setSpacing(12);

    auto* first = new CardSurface(form, 8);
    auto* firstRows = new QVBoxLayout(first);
    firstRows->setContentsMargins(0, 2, 0, 2);
    firstRows->setSpacing(0);
    auto* appControls = new QWidget(first);
    auto* appRow = new QHBoxLayout(appControls);
    appRow->setContentsMargins(0, 0, 0, 0);
    picker_ = new PickerButton(appControls);
    // One width whatever it shows, so "Browse…" stays where it is: the prompt's whole, in the
    // window's font, and never less than 176.
    {
        AppBindingEditor unchosen = editor_;
        unchosen.context.name.clear();
        const QString prompt = QString::fromStdString(unchosen.pickerLabel());
        picker_->setFixedWidth(
            std::max(176, picker_->fontMetrics().horizontalAdvance(prompt) + kPickerChrome));
    }
    // Return saves the sheet: neither the menu button nor "Browse…" takes the default role when
    // it has the focus.
    picker_->setAutoDefault(false);
    auto* menu = new QMenu(picker_);
    // Its icons are read off the main thread: it is drawn again as they come.
    NamedIcons::redrawWhenRead(menu);
    picker_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        menuApps_ = editor_.runningApps();
        for (size_t i = 0; i < menuApps_.size(); ++i) {
            // Each with its icon, or the placeholder the lists show: no slot stays empty.
            const auto icon = icons_.icon(menuApps_[i].bundleId);
            QAction* action = menu->addAction(icon ? *icon : AppIconProvider::placeholder(),
                                              QString::fromStdString(menuApps_[i].name));
            action->setData(QString::fromStdString(menuApps_[i].bundleId));
            connect(action, &QAction::triggered, this, [this, app = menuApps_[i]] { chooseApp(app); });
        }
    });
    appRow->addWidget(picker_);
    browse_ = new QPushButton(QStringLiteral("Browse\u2026"), appControls);
    browse_->setAutoDefault(false);
    control_text::pad(*browse_);
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    appRow->addWidget(browse_);
    appRow->addStretch(1);
    firstRows->addWidget(formRow(QStringLiteral("Application"), appControls, first));
    firstRows->addWidget(divider(first));
    name_ = new QLineEdit(QString::fromStdString(editor_.context.name), first);
    name_->setAccessibleName(QStringLiteral("Display name"));
    control_text::pad(*name_);
    firstRows->addWidget(formRow(QStringLiteral("Display name"), name_, first));
    firstRows->addWidget(divider(first));
    bundleId_ = new QLineEdit(QString::fromStdString(editor_.context.bundleId), first);
    bundleId_->setAccessibleName(QStringLiteral("Desktop entry id"));
    control_text::pad(*bundleId_);
    bundleId_->setPlaceholderText(QStringLiteral("e.g. org.gnome.Nautilus"));
    bundleId_->setToolTip(
        QStringLiteral("The name of the application's desktop entry without "
                       "\u201C.desktop\u201D; for a program without one, its window class."));
    firstRows->addWidget(formRow(QStringLiteral("Desktop entry id"), bundleId_, first));
    formStack->addWidget(first);

    auto* second = new CardSurface(form, 8);
    auto* secondRows = new QVBoxLayout(second);
    secondRows->setContentsMargins(0, 2, 0, 2);
    secondRows->setSpacing(0);
    recorder_ = new InlineShortcutEditor({[this] { return editor_.context.tokens; },
                                          [this](const std::vector<std::string>& tokens) {
                                              editor_.context.tokens = tokens;
                                              refresh();
                                          }},
                                         services.localKeys, true, QStringLiteral("Set Shortcut"), second);
    auto* recorderSlot = new QWidget(second);
    auto* recorderRow = new QHBoxLayout(recorderSlot);
    recorderRow->setContentsMargins(0, 0, 0, 0);
    // At the row's trailing edge, as the switch under it: the caps and the recording hint's end
    // stay in one place whatever the recorder shows.
    recorder_->setReservesHintRoom(true);
    recorderRow->addStretch(1);
    recorderRow->addWidget(recorder_);
    secondRows->addWidget(formRow(QStringLiteral("Shortcut"), recorderSlot, second));
    secondRows->addWidget(divider(second));
    enabled_ = new GradientSwitch(QStringLiteral("Enabled"), second);
    enabled_->setChecked(editor_.context.enabled);
    auto* switchSlot = new QWidget(second);
    auto* switchRow = new QHBoxLayout(switchSlot);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->addStretch(1);
    switchRow->addWidget(enabled_);
    secondRows->addWidget(formRow(QStringLiteral("Enabled"), switchSlot, second));
    formStack->addWidget(second);
    stack->addWidget(form);

    // Warnings, in room kept for them whether or not there are any: the sheet keeps one height
    // while it is filled in, so Save stays under the pointer. More than fit scroll.
    warnings_ = new QWidget;
    warnings_->setAutoFillBackground(false);
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(20, 0, 20, 4);
    warningsLayout_->setSpacing(6);
    warningsLayout_->setAlignment(Qt::AlignTop);
    auto* warningRoom = new QScrollArea(this);
    warningRoom->setObjectName(QStringLiteral("warnings"));
    warningRoom->setFrameShape(QFrame::NoFrame);
    warningRoom->setFocusPolicy(Qt::NoFocus);
    warningRoom->setWidgetResizable(true);
    warningRoom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    warningRoom->viewport()->setAutoFillBackground(false);
    warningRoom->setWidget(warnings_);
    {
        // Four lines of warnings: all four kinds at once, or two that wrap.
        const QFontMetrics fm(TextStyles::font(TextStyle::callout));
        warningRoom->setFixedHeight(4 * fm.lineSpacing() + 3 * warningsLayout_->spacing() + 4);
    }
    stack->addWidget(warningRoom);

    stack->addWidget(divider(this));
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 20, 20, 20);
    footerRow->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel_->setAutoDefault(false);
    footerRow->addWidget(cancel_);
    save_ = new QPushButton(QStringLiteral("Save"), footer);
    save_->setDefault(true);
    control_text::pad(*cancel_);
    control_text::pad(*save_);
    footerRow->addWidget(save_);
    stack->addWidget(footer);

    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editor_.context.name = text.toStdString();
        refresh();
    });
    connect(bundleId_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editor_.context.bundleId = text.toStdString();
        refresh();
    });
    connect(enabled_, &QAbstractButton::toggled, this, [this](bool on) { editor_.context.enabled = on; });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        // The button is disabled while the form is not valid; Return goes through it.
        if (!editor_.isValid())
            return;
        editor_.save();
        accept();
    });
    // The name check reads the stored bindings, which may change while the sheet is open.
    configConnection_ = settings_->configChanged.connect([this](const Config&) { refresh(); });
    // 460 for a body text of 13, as much wider as the desktop's font is larger, and never
    // narrower than its rows need: the picker's prompt whole beside "Browse…", the labels'
    // column beside its fields.
    setFixedWidth(std::max(static_cast<int>(std::ceil(kSheetWidth * desktopFontScale())),
                           layout()->totalMinimumSize().width()));
    refresh();
}

AppBindingEditorView::~AppBindingEditorView() = default;

void AppBindingEditorView::refresh() {
    refreshHeader();
    // Shortened as it is drawn; said whole by its tool tip.
    picker_->setText(QString::fromStdString(editor_.pickerLabel()));
    picker_->setToolTip(picker_->text());
    recorder_->refresh();

    while (auto* item = warningsLayout_->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto warnings = editor_.warnings();
    for (const auto& warning : warnings) {
        auto* label = makeWarning(QString::fromStdString(warning.text), warning.blocking, warnings_);
        warningsLayout_->addWidget(label);
        label->show();
    }
    save_->setEnabled(editor_.isValid());
}

void AppBindingEditorView::refreshHeader() {
    const QFontMetrics metrics(subtitle_->font());
    // The header's room beside the icon: 340 at the sheet's designed width.
    subtitle_->setText(metrics.elidedText(QString::fromStdString(editor_.subtitle()), Qt::ElideMiddle,
                                          width() - (kSheetWidth - 340)));
    // The icon follows the identifier as typed; a lookup that found nothing is asked again.
    const std::string id = editor_.context.bundleId;
    if (icon_ && id == shownIconFor_ && showsAppIcon())
        return;
    shownIconFor_ = id;
    if (icon_) {
        icon_->hide();
        icon_->deleteLater();
    }
    if (auto icon = icons_.icon(id)) {
        icon_ = new AppIconView(*icon, 40, iconSlot_);
        icon_->setObjectName(QStringLiteral("appIcon"));
    } else {
        icon_ =
            new AccentTile(QStringLiteral("keyboard.fill"), Color::system(SystemColor::blue), 40, iconSlot_);
    }
    iconSlot_->layout()->addWidget(icon_);
    icon_->show();
}

bool AppBindingEditorView::focusNextPrevChild(bool next) {
    return focusNextOf(tabStopsInScreenOrder(this), next) || QDialog::focusNextPrevChild(next);
}

bool AppBindingEditorView::showsAppIcon() const {
    return icon_ && icon_->objectName() == QLatin1String("appIcon");
}

QStringList AppBindingEditorView::warningTexts() const {
    QStringList out;
    for (const auto& w : editor_.warnings())
        out << QString::fromStdString(w.text);
    return out;
}

QStringList AppBindingEditorView::pickerItems() const {
    QStringList out;
    for (const auto& app : editor_.runningApps())
        out << QString::fromStdString(app.name);
    return out;
}

void AppBindingEditorView::choosePickerItem(int index) {
    const auto apps = editor_.runningApps();
    if (index >= 0 && static_cast<size_t>(index) < apps.size())
        chooseApp(apps[static_cast<size_t>(index)]);
}

void AppBindingEditorView::chooseApp(const AppBindingEditor::RunningApp& app) {
    editor_.choose(app);
    name_->setText(QString::fromStdString(editor_.context.name));
    bundleId_->setText(QString::fromStdString(editor_.context.bundleId));
    refresh();
}

void AppBindingEditorView::browse() {
    if (!installed_)
        return;
    entryPicker_ = new DesktopEntryPicker(*installed_, &icons_, this);
    entryPicker_->setAttribute(Qt::WA_DeleteOnClose);
    entryPicker_->onPick = [this](const platform::InstalledApplication& app) {
        editor_.choose(app);
        name_->setText(QString::fromStdString(editor_.context.name));
        bundleId_->setText(QString::fromStdString(editor_.context.bundleId));
        refresh();
    };
    entryPicker_->open();
}

} // namespace ovrik
