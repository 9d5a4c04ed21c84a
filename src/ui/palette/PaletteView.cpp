#include "ui/palette/PaletteView.h"

#include "ui/SymbolCatalog.h"
#include "ui/palette/PaletteFooter.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PaletteSearchField.h"

#include "ui/switcher/ThemeDrawing.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ovrik {

namespace {

int px(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

// Draws the content scaled about its centre and faded, as the entrance has it at this frame.
// Widgets cannot be scaled themselves, so the effect scales a picture of them: taken once when
// the entrance starts and again only when the content itself asks to be drawn anew, so that a
// frame of the entrance only places the picture. At rest the content is drawn straight through.
class PaletteEntranceEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setFrame(EntranceAnimation::Frame frame) {
        if (frame.scale == frame_.scale && frame.opacity == frame_.opacity)
            return;
        frame_ = frame;
        frameOnly_ = true;
        update();
    }
    // The content changed: the next frame takes a new picture.
    void invalidate() { picture_ = QPixmap(); }

protected:
    void draw(QPainter* painter) override {
        // A paint this effect did not ask for comes from the content.
        if (!frameOnly_)
            picture_ = QPixmap();
        frameOnly_ = false;
        if (frame_.opacity <= 0)
            return;
        if (frame_.scale == 1 && frame_.opacity >= 1) {
            picture_ = QPixmap();
            drawSource(painter); // at rest: straight through, with nothing resampled
            return;
        }
        if (picture_.isNull())
            picture_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
        const QRectF area(offset_, picture_.deviceIndependentSize());
        QTransform placement;
        placement.translate(area.center().x(), area.center().y());
        placement.scale(frame_.scale, frame_.scale);
        placement.translate(-area.center().x(), -area.center().y());
        placement.translate(offset_.x(), offset_.y());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(frame_.opacity);
        theme_drawing::drawPicture(*painter, picture_, placement);
        painter->restore();
    }
    void sourceChanged(ChangeFlags) override { picture_ = QPixmap(); }

private:
    EntranceAnimation::Frame frame_{1, 1};
    bool frameOnly_ = false;
    QPixmap picture_;
    QPoint offset_;
};

PaletteView::PaletteView(std::shared_ptr<PaletteViewModel> model, PaletteViewCallbacks callbacks,
                         platform::Runtime& runtime, std::shared_ptr<platform::SystemAppearance> system,
                         QWidget* parent)
    : QWidget(parent), model_(std::move(model)), callbacks_(std::move(callbacks)), runtime_(runtime),
      system_(std::move(system)), entrance_(model_->isPresented(), EntranceAnimation::paletteMotion),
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
    PaletteSearchField::Callbacks fieldCallbacks{
        [weakModel](const std::string& text) {
            if (auto m = weakModel.lock())
                m->setQuery(text);
        },
        [this] { call(callbacks_.onMoveUp); }, [this] { call(callbacks_.onMoveDown); },
        [this] { call(callbacks_.onCommit); }, [this] { call(callbacks_.onCancel); }};
    field_ = new PaletteSearchField(18 * scale(), !callbacks_.isPreview, fieldCallbacks, searchBar_);
    field_->setText(QString::fromStdString(model_->query()));
    bar->addWidget(field_, 1);
    column->addWidget(searchBar_);

    separator_ = new QWidget(content_);
    column->addWidget(separator_);
    list_ = new PaletteList(
        model_,
        [this](int index) {
            if (auto pick = callbacks_.onPick)
                pick(index);
        },
        content_);
    column->addWidget(list_);
    footer_ = new PaletteFooter(content_);
    column->addWidget(footer_);

    effect_ = new PaletteEntranceEffect(content_);
    content_->setGraphicsEffect(effect_);
    showFrame();

    connection_ = model_->changed.connect([this](PaletteViewModel::Property p) { onModelChanged(p); });
    systemObservation_ = system_->observe([this] { rebuildLook(); });
    rebuildLook();
    footer_->setCount(model_->items().size());
}

PaletteView::~PaletteView() {
    if (frames_)
        frames_->invalidate();
}

void PaletteView::call(const std::function<void()>& action) {
    // A copy: what the action does may hand this view to the next opening, which replaces the
    // callbacks while the action still runs.
    if (auto run = action)
        run();
}

void PaletteView::setCallbacks(PaletteViewCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

void PaletteView::settleHidden() {
    entrance_ = EntranceAnimation(false, EntranceAnimation::paletteMotion);
    if (frames_) {
        frames_->invalidate();
        frames_.reset();
    }
    showFrame();
    list_->scrollToTop();
}

double PaletteView::scale() const {
    return model_->appearance().scale;
}

void PaletteView::setOpaqueOnly(bool opaqueOnly) {
    opaqueOnly_ = opaqueOnly;
    rebuildLook();
}

PaletteView::Card PaletteView::card() const {
    if (look_.theme.usesSystemGlass)
        return Card::material;
    return look_.theme.showsThroughBacking() ? Card::veil : Card::themed;
}

void PaletteView::rebuildLook() {
    effect_->invalidate();
    card_ = QPixmap();
    look_ = PaletteLook::from(
        model_->appearance(), SystemPalette::from(*system_),
        {!callbacks_.isPreview, opaqueOnly_, system_->reduceTransparency(), system_->increaseContrast()});
    const double s = scale();
    setFixedWidth(px(640 * s));
    searchBar_->layout()->setContentsMargins(px(18 * s), px(16 * s), px(18 * s), px(16 * s));
    static_cast<QHBoxLayout*>(searchBar_->layout())->setSpacing(px(10 * s));
    auto* symbol = searchBar_->findChild<QLabel*>(QStringLiteral("searchSymbol"));
    symbol->setPixmap(
        SymbolCatalog::pixmap(QStringLiteral("magnifyingglass"), px(16 * s), look_.textSecondary));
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
    list_->setLook(look_, s, model_->appearance().truncateTitles, system_->reduceMotion());
    footer_->setLook(look_, s);
    // Every size cached on the way up was measured at the old look, and layouts pass a change up
    // one widget at a time through posted events: too late for a panel that opens before the
    // event loop turns again. Drop them all now, so the next measure is of the new look.
    for (auto* child : findChildren<QWidget*>())
        child->updateGeometry();
    updateGeometry();
    adjustSize();
    update();
}

void PaletteView::onModelChanged(PaletteViewModel::Property property) {
    using P = PaletteViewModel::Property;
    if (property != P::isPresented)
        effect_->invalidate();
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
        entrance_.setPresented(model_->isPresented(), runtime_.clock().now(), system_->reduceMotion());
        startFrames();
        break;
    case P::isLoading:
        list_->viewport()->update();
        break;
    }
}

double PaletteView::extent() const {
    return std::hypot(content_->width(), content_->height()) / 2 * devicePixelRatioF();
}

EntranceAnimation::Frame PaletteView::entranceFrame() const {
    return entrance_.shownAt(runtime_.clock().now(), extent());
}

void PaletteView::showFrame() {
    effect_->setFrame(entranceFrame());
}

void PaletteView::startFrames() {
    showFrame();
    if (frames_)
        return;
    frames_ = runtime_.scheduleTimer(platform::seconds(1.0 / 60), true, platform::Duration::zero(), [this] {
        showFrame();
        if (!entrance_.isAnimatingAt(runtime_.clock().now(), extent())) {
            frames_->invalidate();
            frames_.reset();
        }
    });
}

void PaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The card is drawn once for its size, look and resolution, then shown as a picture: the
    // entrance's frames repaint what lies under the content.
    const double dpr = p.device()->devicePixelRatioF();
    if (card_.isNull() || card_.devicePixelRatioF() != dpr || card_.size() != size() * dpr) {
        card_ = QPixmap(size() * dpr);
        card_.setDevicePixelRatio(dpr);
        card_.fill(Qt::transparent);
        QPainter q(&card_);
        paintCard(q);
    }
    theme_drawing::drawPicture(p, card_);
}

void PaletteView::paintCard(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = look_.theme;
    const double radius = 16 * scale();
    const QRectF area = rect();
    // The desktop offers no blurred material to a toolkit window: a frosted fill of the scheme
    // stands in for it, opaque unless the user made the card see-through, and opaque wherever
    // nothing composites the window or reduce transparency is on (see PaletteLook).
    if (card() != Card::themed)
        theme_drawing::paintBacking(p, area, radius, look_.drawsDark, look_.backingOpacity);
    if (card() == Card::material)
        return;
    const double inset = theme.borderWidth / 2;
    const QRectF edge = area.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    p.setOpacity(card() == Card::veil ? theme.cardFillOpacity() : 1.0);
    p.fillPath(path, gradientBrush(theme.cardGradient(), area));
    p.setOpacity(1);
    if (theme.borderWidth > 0) {
        QPainterPath border;
        border.addRoundedRect(edge, radius - inset, radius - inset);
        p.strokePath(border, QPen(gradientBrush(theme.borderGradient(), area), theme.borderWidth));
    }
}

} // namespace ovrik
