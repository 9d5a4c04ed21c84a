/*
 * Builds the settings sidebar as a list widget whose rows carry item widgets: a brand header, then
 * for each group an optional title row and one selectable row per pane. Only pane rows store their
 * pane under kPaneRole. The current-row handler reads that value back to call onSelect, and rows
 * without it snap the selection back to the last pane set from code. setSelectedPane moves the
 * current row under the updating_ guard, so changes made from code are never reported as user
 * selections.
 */
#include "ui/settings/SettingsSidebar.h"

#include "core/settings/SettingsLayout.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/Tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ovrik {

namespace {

// Custom data role holding a pane row's SettingsPane as an int; header and title rows leave it
// unset.
constexpr int kPaneRole = Qt::UserRole + 1;

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = plainLabel(text, font, color, parent);
    // Transparent to the mouse, so clicks fall through to the list row beneath the label.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QWidget* brandHeader(const QString& version) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 2, 4, 10);
    row->setSpacing(8);
    row->addWidget(new BrandTile(30, w), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label("Ovrik", TextStyles::scaled(14, QFont::DemiBold), TextStyles::primary(), w));
    texts->addWidget(label("v" + version, TextStyles::scaled(11), TextStyles::secondary(), w));
    row->addLayout(texts);
    row->addStretch(1);
    w->setAccessibleName("Ovrik, version " + version);
    return w;
}

QWidget* paneRow(SettingsPane pane) {
    const auto info = SettingsPanes::info(pane);
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    // Symbol and title are converted with their explicit size, without relying on a terminating
    // null.
    auto* tile = new AccentTile(QString::fromUtf8(info.symbol.data(), static_cast<int>(info.symbol.size())),
                                info.tint, 20, w);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    const QString title = QString::fromUtf8(info.title.data(), static_cast<int>(info.title.size()));
    row->addWidget(label(title, TextStyles::font(TextStyle::body), TextStyles::primary(), w), 1);
    w->setAccessibleName(title);
    return w;
}

// Draws rows without the style's own focus line: the kit's ring marks the row the keyboard is on,
// and only while the keyboard moves the focus. The style's line would stay after a click.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

SettingsSidebar::SettingsSidebar(const QString& version, QWidget* parent) : QListWidget(parent) {
    setFixedWidth(static_cast<int>(SettingsLayout::kSidebarWidth));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(0);
    setItemDelegate(new RowDelegate(this));
    // The fill is the window colour with its brightness divided by 1.04; it goes into the style
    // sheet as its colour name.
    const QColor fill = palette().color(QPalette::Window).darker(104);
    setStyleSheet(QString("QListWidget { background: %1; padding: 12px 8px 8px 8px; }").arg(fill.name()) +
                  "QListWidget::item { border-radius: 6px; }"
                  "QListWidget::item:selected { background: rgba(127, 127, 127, 60); }"
                  "QListWidget::item:hover:!selected { background: rgba(127, 127, 127, 22); }");

    // Each row is an item sized to its widget's size hint, with the widget laid over it; the hint
    // is read once, so the row height follows the widget as first built.
    auto add = [this](QWidget* widget, Qt::ItemFlags flags, QVariant pane) {
        auto* item = new QListWidgetItem(this);
        item->setFlags(flags);
        if (pane.isValid())
            item->setData(kPaneRole, pane);
        item->setSizeHint(widget->sizeHint());
        setItemWidget(item, widget);
    };
    // NoItemFlags keeps the header unselectable, and it gets no pane data.
    add(brandHeader(version), Qt::NoItemFlags, {});
    for (const auto& group : SettingsPanes::groups()) {
        // A group without a header adds its pane rows directly.
        if (group.header) {
            auto* title = label(QString::fromStdString(*group.header),
                                TextStyles::font(TextStyle::subheadline, QFont::DemiBold),
                                TextStyles::secondary(), nullptr);
            title->setContentsMargins(6, 10, 6, 2);
            add(title, Qt::NoItemFlags, {});
        }
        // Pane rows are the only selectable, enabled items and the only ones tagged with their
        // pane.
        for (SettingsPane pane : group.panes)
            add(paneRow(pane), Qt::ItemIsSelectable | Qt::ItemIsEnabled, static_cast<int>(pane));
    }

    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignores changes made by setSelectedPane, and row -1, which the list reports when no row
        // is current.
        if (updating_ || row < 0)
            return;
        const QVariant pane = item(row)->data(kPaneRole);
        if (!pane.isValid()) {
            // Not a pane (the brand header, a group title): the selection stays where it was.
            setSelectedPane(selected_);
            return;
        }
        // selected_ is not updated here; it keeps the pane last set through setSelectedPane until
        // the owner calls that again.
        if (onSelect)
            onSelect(static_cast<SettingsPane>(pane.toInt()));
    });
}

// Linear scan of every row; returns -1 when no row carries the pane, which setCurrentRow takes as
// clearing the current row.
int SettingsSidebar::rowOf(SettingsPane pane) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant v = item(i)->data(kPaneRole);
        if (v.isValid() && v.toInt() == static_cast<int>(pane))
            return i;
    }
    return -1;
}

void SettingsSidebar::setSelectedPane(SettingsPane pane) {
    selected_ = pane;
    // selected_ is stored first, so a bounce back from a non-pane row restores this pane. The
    // guard makes the handler ignore this change, so setting the selection from code never calls
    // onSelect.
    updating_ = true;
    setCurrentRow(rowOf(pane));
    updating_ = false;
}

} // namespace ovrik
