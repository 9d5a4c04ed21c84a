#include "ui/palette/PaletteView.h"

#include "ui/palette/PaletteFooter.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/palette/PaletteSymbols.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <cmath>

namespace ovrik {

namespace {

int px(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

PaletteView::PaletteView(std::shared_ptr<PaletteViewModel> model, PaletteViewCallbacks callbacks,
                         PaletteViewSettings settings, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), callbacks_(std::move(callbacks)), settings_(settings),
      shownQuery_(model_->query()), shownSelection_(model_->selection()) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    searchBar_ = new QWidget(content_);
    auto* bar = new QHBoxLayout(searchBar_);
    auto* symbol = new QLabel(searchBar_);
    symbol->setObjectName(QStringLiteral("searchSymbol"));
    bar->addWidget(symbol, 0, Qt::AlignVCenter);
    std::weak_ptr<PaletteViewModel> weakModel = model_;
    PaletteSearchField::Callbacks fieldCallbacks{[weakModel](const std::string& text) {
                                                     if (auto m = weakModel.lock())
                                                         m->setQuery(text);
                                                 },
                                                 callbacks_.onMoveUp, callbacks_.onMoveDown,
                                                 callbacks_.onCommit, callbacks_.onCancel};
    field_ = new PaletteSearchField(18 * scale(), !callbacks_.isPreview, fieldCallbacks, searchBar_);
    field_->setText(QString::fromStdString(model_->query()));
    bar->addWidget(field_, 1);
    column->addWidget(searchBar_);

    separator_ = new QWidget(content_);
    column->addWidget(separator_);
    list_ = new PaletteList(model_, callbacks_.onPick, content_);
    column->addWidget(list_);
    footer_ = new PaletteFooter(content_);
    column->addWidget(footer_);

    fade_ = new QGraphicsOpacityEffect(content_);
    fade_->setOpacity(model_->isPresented() ? 1 : 0);
    content_->setGraphicsEffect(fade_);
    fadeAnimation_ = new QPropertyAnimation(fade_, "opacity", this);

    connection_ = model_->changed.connect([this](PaletteViewModel::Property p) { onModelChanged(p); });
    rebuildLook();
    footer_->setCount(model_->items().size());
}

PaletteView::~PaletteView() = default;

double PaletteView::scale() const {
    return model_->appearance().scale;
}

void PaletteView::setSettings(PaletteViewSettings settings) {
    settings_ = settings;
    rebuildLook();
}

void PaletteView::rebuildLook() {
    look_ = PaletteLook::from(model_->appearance(), settings_.reduceTransparency, settings_.increaseContrast);
    const double s = scale();
    setFixedWidth(px(640 * s));
    searchBar_->layout()->setContentsMargins(px(18 * s), px(16 * s), px(18 * s), px(16 * s));
    static_cast<QHBoxLayout*>(searchBar_->layout())->setSpacing(px(10 * s));
    auto* symbol = searchBar_->findChild<QLabel*>(QStringLiteral("searchSymbol"));
    symbol->setPixmap(paletteSymbol(QStringLiteral("magnifyingglass"), px(16 * s), look_.textSecondary));
    field_->setFont(paletteFont(18 * s));
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Text, look_.text);
    pal.setColor(QPalette::PlaceholderText, look_.textSecondary);
    pal.setColor(QPalette::Highlight, look_.accent);
    pal.setColor(QPalette::HighlightedText, look_.accentText);
    field_->setPalette(pal);
    separator_->setFixedHeight(1); // hairlines stay one pixel at every scale
    separator_->setStyleSheet(QStringLiteral("background: %1;").arg(look_.border.name(QColor::HexArgb)));
    separator_->setAttribute(Qt::WA_StyledBackground);
    list_->setLook(look_, s, model_->appearance().truncateTitles, settings_.reduceMotion);
    footer_->setLook(look_, s);
    adjustSize();
    update();
}

void PaletteView::onModelChanged(PaletteViewModel::Property property) {
    using P = PaletteViewModel::Property;
    switch (property) {
    case P::query:
        field_->setBoundText(model_->query());
        list_->viewport()->update();
        if (model_->query() != shownQuery_) {
            shownQuery_ = model_->query();
            if (callbacks_.onQueryChanged)
                callbacks_.onQueryChanged();
        }
        break;
    case P::items:
        list_->relayout();
        footer_->setCount(model_->items().size());
        break;
    case P::selection:
        list_->viewport()->update();
        // Only a different row scrolls: new rows under the same index leave the list where it is.
        if (model_->selection() != shownSelection_) {
            shownSelection_ = model_->selection();
            list_->revealSelection();
        }
        break;
    case P::appearance:
        rebuildLook();
        break;
    case P::isPresented:
        animatePresentation();
        break;
    case P::isLoading:
        list_->viewport()->update();
        break;
    }
}

void PaletteView::animatePresentation() {
    const double target = model_->isPresented() ? 1.0 : 0.0;
    fadeAnimation_->stop();
    if (!isVisible()) {
        fade_->setOpacity(target);
        return;
    }
    fadeAnimation_->setDuration(settings_.reduceMotion ? 120 : 240);
    fadeAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    fadeAnimation_->setStartValue(fade_->opacity());
    fadeAnimation_->setEndValue(target);
    fadeAnimation_->start();
}

void PaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = look_.theme;
    const double radius = 16 * scale();
    const double inset = theme.borderWidth / 2;
    QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    // The desktop offers no blurred material to a toolkit window: the card's own colours, nearly
    // opaque so that text stays legible over anything, stand in for it.
    auto material = [&] {
        p.setOpacity(0.92);
        p.fillPath(path, gradientBrush(theme.cardGradient(), card));
        p.setOpacity(1);
    };
    if (theme.usesSystemGlass) {
        material();
    } else if (theme.showsThroughBacking()) {
        material();
        p.setOpacity(theme.cardFillOpacity());
        p.fillPath(path, gradientBrush(theme.cardGradient(), card));
        p.setOpacity(1);
    } else {
        p.fillPath(path, gradientBrush(theme.cardGradient(), card));
    }
    if (!theme.usesSystemGlass && theme.borderWidth > 0)
        p.strokePath(path, QPen(gradientBrush(theme.borderGradient(), card), theme.borderWidth));
}

} // namespace ovrik
