#include "ui/settings/SettingsView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/SettingsLayout.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/ControlText.h"
#include "ui/design/FocusMarks.h"
#include "ui/design/IconRoom.h"
#include "ui/design/ModifiedKeyGuard.h"
#include "ui/design/PaneParts.h"
#include "ui/design/ScreenTabOrder.h"
#include "ui/design/TextStyles.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/ConfigFileBannerView.h"
#include "ui/settings/SettingsPaneView.h"
#include "ui/settings/SettingsPaneViews.h"
#include "ui/settings/SettingsSidebar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ovrik {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QPushButton* headerButton(const QString& title, const QString& symbol, const QString& help) {
    auto* button = new QPushButton(title);
    control_text::setIcon(*button, SymbolCatalog::pixmap(symbol, 14, TextStyles::primary(), 2));
    button->setToolTip(help);
    button->setAutoDefault(false);
    button->setObjectName("headerAction");
    control_text::pad(*button);
    return button;
}

} // namespace

SettingsView::SettingsView(SettingsServices services, const std::optional<std::string>& initialPaneId,
                           std::shared_ptr<AppIconProvider> icons, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      icons_(icons ? std::move(icons) : std::make_shared<AppIconProvider>(services_.installedApplications)),
      selection_(SettingsPanes::initial(initialPaneId)),
      sidebar_(new SettingsSidebar(QString::fromStdString(services_.version), this)),
      detail_(new QWidget(this)), detailLayout_(new QVBoxLayout(detail_)), headerRow_(new QHBoxLayout),
      banner_(new ConfigFileBannerView(services_.settings, services_.desktopFacts, detail_)) {
    new ModifiedKeyGuard(this);
    new FocusMarks(this);
    new IconRoom(this);
    setMinimumSize(static_cast<int>(SettingsLayout::kMinimumSize.width),
                   static_cast<int>(SettingsLayout::kMinimumSize.height));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar_);
    row->addWidget(makeRule(Qt::Vertical, this));
    row->addWidget(detail_, 1);

    detailLayout_->setContentsMargins(0, 0, 0, 0);
    detailLayout_->setSpacing(0);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    detailLayout_->addLayout(headerRow_);
    detailLayout_->addWidget(banner_, 0, Qt::AlignHCenter);

    sidebar_->onSelect = [this](SettingsPane pane) { select(pane); };
    if (services_.settings)
        configChanged_ =
            services_.settings->configChanged.connect([this](const Config&) { updateHeaderAction(); });
    showPane();
}

SettingsView::~SettingsView() {
    // Panes hold the flags and services of this view: they go first.
    delete pane_;
}

void SettingsView::select(SettingsPane pane) {
    if (pane == selection_ && pane_)
        return;
    selection_ = pane;
    showPane();
}

QAbstractButton* SettingsView::headerAction() const {
    return action_ && !action_->isHidden() ? action_ : nullptr;
}

void SettingsView::showPane() {
    sidebar_->setSelectedPane(selection_);
    const auto info = SettingsPanes::info(selection_);

    if (header_) {
        headerRow_->removeWidget(header_);
        delete header_;
        header_ = nullptr;
        action_ = nullptr;
    }
    if (selection_ == SettingsPane::desktops) {
        auto* button = headerButton("Refresh", "arrow.clockwise", "Re-read your current desktops");
        connect(button, &QPushButton::clicked, this, [this] { refreshSpacesRequested_.set(true); });
        action_ = button;
    } else if (selection_ == SettingsPane::shortcuts) {
        auto* button = headerButton("Add Shortcut", "plus", "Add an application shortcut");
        connect(button, &QPushButton::clicked, this, [this] { addAppRequested_.set(true); });
        action_ = button;
    }
    header_ = new PaneHeader(qs(info.symbol), info.tint, qs(info.title),
                             qs(SettingsPanes::subtitle(selection_, !services_.feedbackEmail.empty())),
                             action_, detail_);
    header_->setObjectName("paneHeader");
    headerRow_->addWidget(header_, 0, Qt::AlignHCenter);
    updateHeaderAction();

    if (pane_) {
        detailLayout_->removeWidget(pane_);
        pane_->hide();
        pane_->deleteLater();
        pane_ = nullptr;
    }
    PaneContext context{services_, addAppRequested_, refreshSpacesRequested_,
                        [this](SettingsPane pane) { select(pane); }, *icons_};
    pane_ = makePaneView(selection_, context);
    pane_->setParent(detail_);
    pane_->installEventFilter(this);
    paneMoves_ = 0;
    detailLayout_->addWidget(pane_, 1);
    pane_->show();
    applyColumnWidth();
    ++placing_;
    QTimer::singleShot(0, this, [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        --placing_;
    });
}

void SettingsView::updateHeaderAction() {
    if (selection_ != SettingsPane::shortcuts || !action_)
        return;
    const bool any = services_.settings && !services_.settings->sortedApplications().empty();
    action_->setVisible(any);
}

void SettingsView::applyColumnWidth() {
    const auto column = SettingsLayout::paneColumn(detail_->width());
    if (header_)
        header_->setFixedWidth(static_cast<int>(std::floor(column.cap)));
    banner_->setFixedWidth(static_cast<int>(std::floor(column.cap)));
    if (pane_)
        pane_->setHorizontalInset(static_cast<int>(std::round(column.inset)));
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_ && event->type() == QEvent::Move) {
        auto* move = static_cast<QMoveEvent*>(event);
        // The first move places a new pane, as do those until the layout has settled around it (a
        // window already shown moves a pane once as it shows it, again as the layout places it),
        // and those of a window given a new size: the note there wraps anew, which is no note
        // coming or going. Later ones come from the note above it; a move across is none.
        const int moved = move->pos().y() - move->oldPos().y();
        if (paneMoves_++ > 0 && placing_ == 0 && size() == settledSize_ && moved != 0 && isVisible())
            followPane(moved);
    }
    return QWidget::eventFilter(watched, event);
}

bool SettingsView::focusNextPrevChild(bool next) {
    std::vector<QWidget*> stops{sidebar_};
    for (QWidget* stop : tabStopsInScreenOrder(detail_))
        stops.push_back(stop);
    return focusNextOf(stops, next) || QWidget::focusNextPrevChild(next);
}

QAbstractScrollArea* SettingsView::panePage() const {
    // The pane's own page: a scroll view that scrolls up and down only.
    if (pane_)
        for (auto* page : pane_->findChildren<QAbstractScrollArea*>())
            if (page->isVisible() && page->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                page->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                return page;
    return nullptr;
}

void SettingsView::followPane(int moved) {
    QAbstractScrollArea* page = panePage();
    if (!page)
        return;
    // Where the page's content was before the pane moved, in this view.
    auto contentTop = [this, page] {
        return page->viewport()->mapTo(this, QPoint(0, 0)).y() - page->verticalScrollBar()->value();
    };
    if (!followingPane_) {
        followingPane_ = true;
        contentAnchor_ = contentTop() - moved;
        // A page read from its top stays at its top when the pane moves down: a note coming above
        // it leaves the pane's first heading in sight.
        const bool keepTop = page->verticalScrollBar()->value() == 0 && moved > 0;
        // Once the layout has settled, the page scrolls so its content is back where it was.
        QTimer::singleShot(0, this, [this, contentTop, keepTop, page = QPointer<QAbstractScrollArea>(page)] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            followingPane_ = false;
            if (!page || page != panePage())
                return;
            QScrollBar* bar = page->verticalScrollBar();
            bar->setValue(keepTop ? 0 : bar->value() + contentTop() - contentAnchor_);
        });
    }
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The detail column has its width once the row is laid out.
    if (layout())
        layout()->activate();
    applyColumnWidth();
    // Settled once the layout has placed everything at the new size.
    QTimer::singleShot(0, this, [this, size = size()] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (size == this->size())
            settledSize_ = size;
    });
}

} // namespace ovrik
