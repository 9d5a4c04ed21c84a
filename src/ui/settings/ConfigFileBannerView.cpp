#include "ui/settings/ConfigFileBannerView.h"

#include "core/config/SettingsStore.h"
#include "core/settings/DesktopFacts.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

namespace {

// Aligned with the cards of the pane below it.
constexpr int kSideMargin = 20;
constexpr double kCornerRadius = 10;

Color tintOf(ConfigFileBanner::Kind kind) {
    switch (kind) {
    case ConfigFileBanner::Kind::error:
        return Color::system(SystemColor::red);
    case ConfigFileBanner::Kind::warning:
        return Color::system(SystemColor::orange);
    case ConfigFileBanner::Kind::notice:
        return Color::system(SystemColor::blue);
    }
    return Color::system(SystemColor::blue);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Paths and JSON positions are worth copying out of the window.
QLabel* wrappingLabel(const QFont& font, const QColor& color) {
    auto* label = plainLabel({}, font, color);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ConfigFileBannerView::ConfigFileBannerView(std::shared_ptr<SettingsStore> settings,
                                           std::shared_ptr<DesktopFacts> desktop, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), desktop_(std::move(desktop)),
      symbol_(new PaneSymbol({}, Color::system(SystemColor::blue), 18, this)),
      title_(wrappingLabel(TextStyles::font(TextStyle::headline), TextStyles::primary())),
      lines_(new QVBoxLayout), dismiss_(new GradientButton("OK", GradientButton::Style::secondary)) {
    setObjectName("configFileBanner");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    title_->setObjectName("configFileBannerTitle");
    dismiss_->setObjectName("configFileBannerDismiss");
    static_cast<GradientButton*>(dismiss_)->setControlSize(DesignMetrics::ControlSize::small);
    dismiss_->setToolTip("Hide this note");

    auto* row = new QHBoxLayout(this);
    // Inside the card: 12 points of padding; around it, the cards' own side margins.
    row->setContentsMargins(kSideMargin + 12, 4 + 10, kSideMargin + 12, 6 + 10);
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(title_);
    lines_->setSpacing(2);
    column->addLayout(lines_);
    // Room kept from a longer note stays below the text.
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    symbol_->show();
    title_->show();
    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (settings_)
            settings_->forgetKeptCopy();
    });

    if (settings_) {
        statusChanged_ = settings_->fileStatusChanged.connect([this] { refresh(); });
        // Whether a fixed file is read again by itself depends on the hot-reload option.
        configChanged_ = settings_->configChanged.connect([this](const Config&) { refresh(); });
    }
    // Where a fixed file is reloaded from depends on the tray.
    if (desktop_)
        desktopChanged_ = desktop_->changed.connect([this] { refresh(); });
    hide();
    refresh();
}

ConfigFileBannerView::~ConfigFileBannerView() = default;

std::vector<QLabel*> ConfigFileBannerView::lineLabels() const {
    std::vector<QLabel*> out;
    for (int i = 0; i < lines_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(lines_->itemAt(i)->widget()))
            out.push_back(label);
    return out;
}

void ConfigFileBannerView::refresh() {
    const bool trayMenu = !desktop_ || desktop_->tray().value_or(true);
    auto next = settings_ ? ConfigFileBanner::current(*settings_, trayMenu) : std::nullopt;
    if (next == banner_)
        return;
    // The tallest height a note has been seen at is kept until the note goes: a shorter one in
    // its place moves no row under the pointer. A file read again is told before its settings
    // are adopted, so within one turn of the event loop a note may give way to another by way of
    // none, or of a note made of the new file and the old settings; what a turn ends with is what
    // was seen, and a note has gone only once a turn ends without one.
    banner_ = std::move(next);
    setVisible(banner_.has_value());
    const int shown = ++changes_;
    QTimer::singleShot(0, this, [this, shown] { turnEnded(shown); });
    if (!banner_)
        return;
    symbol_->setSymbol(qs(banner_->symbol), tintOf(banner_->kind));
    title_->setText(qs(banner_->title));
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& line : banner_->lines) {
        auto* label = wrappingLabel(TextStyles::font(TextStyle::callout), TextStyles::secondary());
        label->setText(qs(line));
        lines_->addWidget(label);
        // Shown now, not from the event loop, so that the height below counts it.
        label->show();
    }
    dismiss_->setVisible(banner_->dismissible);
    updateGeometry();
    update();
}

void ConfigFileBannerView::turnEnded(int change) {
    if (change != changes_)
        return;
    reserved_ = banner_ ? std::max(reserved_, sizeHint().height()) : 0;
}

QSize ConfigFileBannerView::sizeHint() const {
    // Before the shell gives it the column's width, the narrowest column.
    const int w = width() > 1 ? width() : 480;
    return {w, std::max(layout()->heightForWidth(w), reserved_)};
}

void ConfigFileBannerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        // A new width is a new layout: the note takes the height its lines need there.
        reserved_ = 0;
        updateGeometry();
        const int shown = ++changes_;
        QTimer::singleShot(0, this, [this, shown] { turnEnded(shown); });
    }
}

void ConfigFileBannerView::paintEvent(QPaintEvent*) {
    if (!banner_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kSideMargin + 0.5, 4.5, -kSideMargin - 0.5, -6.5);
    DesignPaint::cardSurface(p, card, kCornerRadius);
    QColor tint = toQColor(tintOf(banner_->kind));
    QColor fill = tint;
    fill.setAlphaF(0.12);
    QColor edge = tint;
    edge.setAlphaF(0.55);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(DesignPaint::roundedRect(card, kCornerRadius));
}

} // namespace ovrik
