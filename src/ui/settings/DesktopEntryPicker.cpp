/*
 * Lists the installed applications' shown desktop entries, plus running regular programs whose
 * identifier none of them has, sorted by name, one row per entry, and lets the user pick one. Rows
 * are made from `entries_` after sorting, so row i always stands for `entries_[i]`; filtering only
 * hides rows and never removes them, which is why `setFilter`, `select` and `accept` can go from a
 * row's index to its entry. Accepting a visible current row closes the dialog and then hands a
 * copy of the entry to `onPick`.
 */
#include "ui/settings/DesktopEntryPicker.h"

#include "core/text/Text.h"
#include "ui/NamedIcons.h"
#include "ui/design/ControlText.h"
#include "ui/design/ScreenTabOrder.h"
#include "ui/settings/AppIconProvider.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

namespace {
// Data role under which each row keeps its entry's identifier, one past the first user role.
constexpr int kIdRole = Qt::UserRole + 1;
} // namespace

DesktopEntryPicker::DesktopEntryPicker(const platform::InstalledApplications& installed,
                                       AppIconProvider* icons, QWidget* parent,
                                       const std::vector<platform::RunningApplication>& running)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose an Application"));
    for (auto& app : installed.all())
        if (!app.noDisplay && !app.hidden && !app.name.empty())
            entries_.push_back(app);
    // A program without a shown desktop entry still has windows to pick by; it is known by its
    // entry's name or its window class. Background helpers have none to show.
    for (const auto& app : running) {
        // Running programs with no identifier, an empty one, or a policy other than Regular get no
        // row.
        if (!app.bundleId || app.bundleId->empty() ||
            app.activationPolicy != platform::ActivationPolicy::Regular)
            continue;
        const auto& id = *app.bundleId;
        // Checked against the list as it grows, so two running programs with the same identifier,
        // or one already listed from the installed entries, yield one row.
        const bool known =
            std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.bundleId == id; });
        if (known)
            continue;
        // With no entry for the identifier, an empty entry is filled in. Its name falls back to
        // the window's localized name, then to the identifier itself: a program with an empty
        // localized name and no entry is listed as its identifier.
        auto entry = installed.application(id).value_or(platform::InstalledApplication{});
        entry.bundleId = id;
        if (entry.name.empty())
            entry.name = app.localizedName && !app.localizedName->empty() ? *app.localizedName : id;
        entries_.push_back(std::move(entry));
    }
    // Stable, so entries with equal names keep the order they were gathered in: installed entries
    // first, then running programs.
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });

    auto* stack = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    control_text::pad(*search_);
    search_->setClearButtonEnabled(true);
    // Lets the search field pass the keys that move through the list on to the list (see
    // eventFilter).
    search_->installEventFilter(this);
    stack->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setIconSize(QSize(24, 24));
    list_->setUniformItemSizes(true);
    // An entry without an icon has the placeholder the other lists show, so every name starts in
    // one column.
    const QIcon placeholder = AppIconProvider::placeholder();
    for (const auto& app : entries_) {
        auto* item = new QListWidgetItem(QString::fromStdString(app.name), list_);
        item->setData(kIdRole, QString::fromStdString(app.bundleId));
        item->setToolTip(QString::fromStdString(app.bundleId));
        const auto icon = icons ? icons->icon(app.bundleId) : std::nullopt;
        item->setIcon(icon ? *icon : placeholder);
    }
    // Icons are read off the main thread: the rows are drawn again as they come.
    NamedIcons::redrawWhenRead(list_->viewport());
    stack->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    choose_ = buttons->addButton(QStringLiteral("Choose"), QDialogButtonBox::AcceptRole);
    choose_->setDefault(true);
    // Off until a visible row is current, which the two handlers below and setFilter keep up to
    // date.
    choose_->setEnabled(false);
    stack->addWidget(buttons);
    resize(380, 440);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { setFilter(q); });
    connect(list_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { choose_->setEnabled(item && !item->isHidden()); });
    // Activating a row, by double-click or Return in the list, accepts at once.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { accept(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &DesktopEntryPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool DesktopEntryPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != search_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The list moves its highlight over the shown rows only, and keeps it selected.
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(list_, &forwarded);
        if (auto* item = list_->currentItem())
            item->setSelected(true);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void DesktopEntryPicker::setFilter(const QString& query) {
    // Surrounding spaces are dropped, and an all-blank query shows every row.
    const std::string q = query.trimmed().toStdString();
    QListWidgetItem* firstVisible = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        auto* item = list_->item(i);
        const auto& app = entries_[static_cast<size_t>(i)];
        const bool shown = q.empty() || text::localizedCaseInsensitiveContains(app.name, q) ||
                           text::localizedCaseInsensitiveContains(app.bundleId, q);
        item->setHidden(!shown);
        if (shown && !firstVisible)
            firstVisible = item;
    }
    // The current row stays when still shown; otherwise it moves to the first shown row, or to
    // none when nothing matches, which then disables Choose. Typing a name that hides the current
    // row moves the highlight to the first match.
    if (!list_->currentItem() || list_->currentItem()->isHidden())
        list_->setCurrentItem(firstVisible);
    choose_->setEnabled(list_->currentItem() && !list_->currentItem()->isHidden());
}

QStringList DesktopEntryPicker::visibleNames() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden())
            out << list_->item(i)->text();
    return out;
}

// Hidden rows are skipped, so an entry filtered out cannot be selected.
bool DesktopEntryPicker::select(const std::string& bundleId) {
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden() && entries_[static_cast<size_t>(i)].bundleId == bundleId) {
            list_->setCurrentRow(i);
            return true;
        }
    return false;
}

void DesktopEntryPicker::accept() {
    auto* item = list_->currentItem();
    if (!item || item->isHidden())
        return;
    // The entry is copied and the dialog accepted before `onPick` runs.
    const auto app = entries_[static_cast<size_t>(list_->row(item))];
    QDialog::accept();
    if (onPick)
        onPick(app);
}

bool DesktopEntryPicker::focusNextPrevChild(bool next) {
    // Falls back to the toolkit's own order when the screen order has no next stop.
    return focusNextOf(tabStopsInScreenOrder(this), next) || QDialog::focusNextPrevChild(next);
}

} // namespace ovrik
