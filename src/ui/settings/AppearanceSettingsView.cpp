/*
 * Builds the settings pane for the appearance of one overlay, either the switcher or the search
 * palette, chosen by the surface. A pinned stage with the live preview sits on top, and a
 * scrolling column of cards sits below it. AppearancePresenter holds every value: each control
 * writes through a presenter setter, and the presenter's changed signal runs refresh, which pushes
 * every value back into the controls and the preview. While refresh runs, refreshing_ is set, so
 * the control handlers ignore the changes it makes. The constructor builds the stage, its label
 * and then the cards before it connects changed and calls refresh, because refresh and
 * setHorizontalInset use all of them.
 */
#include "ui/settings/AppearanceSettingsView.h"

#include "core/theming/DesignSystem.h"
#include "core/theming/ThemePresets.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/ControlText.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSlider.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyboardPage.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/AppearancePreview.h"
#include "ui/settings/ColorRow.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/ThemeSwatchCard.h"

#include "ui/settings/EnumPickerRow.h"
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

// The size is passed explicitly, so the string_view need not end in a null character.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The stage heights and margins of the two previews.
struct StageSize {
    double height;
    double padding;
};
// At 184 high with 14 padding, the switcher's fit scale is (184 − 28) / 240 = 0.65.
constexpr StageSize kSwitcherStage{184, 14};
// At 236 high with 16 padding, the palette's fit scale is (236 − 32) / 460 ≈ 0.443.
constexpr StageSize kPaletteStage{236, 16};

// As many columns as fit at 112 points or more, 14 apart; rows 14 apart, padded 6 above and
// below.
class SwatchGrid : public QWidget {
public:
    static constexpr int kMinColumn = 112;
    static constexpr int kGap = 14;
    static constexpr int kPadding = 6;

    void add(QWidget* cell) {
        // Reparents the cell to the grid; updateGeometry lets the enclosing layout ask for a new
        // height.
        cell->setParent(this);
        cells_.push_back(cell);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int cols = columns(width);
        // Ceiling division. For example, 8 cells in 3 columns need 3 rows, and no cells give 0
        // rows, so the height is just the two paddings.
        const int rows = (static_cast<int>(cells_.size()) + cols - 1) / cols;
        // For example, 3 rows of cells 100 high give 12 + 300 + 28 = 340.
        return 2 * kPadding + rows * cellHeight() + std::max(0, rows - 1) * kGap;
    }
    QSize sizeHint() const override {
        // Three minimum columns with their two gaps: 3 × 112 + 28 = 364 wide.
        return {3 * kMinColumn + 2 * kGap, heightForWidth(3 * kMinColumn + 2 * kGap)};
    }
    // The height comes from heightForWidth at the width given; a minimum of one column's height
    // would hold the pane's scroll extent at that height whatever the width.
    QSize minimumSizeHint() const override { return {kMinColumn, 2 * kPadding + cellHeight()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int cols = columns(width());
        // Spreads the leftover width evenly over the columns. For example, a width of 400 gives 3
        // columns of (400 − 28) / 3 = 124.
        const double cellWidth = (width() - (cols - 1) * kGap) / static_cast<double>(cols);
        for (size_t i = 0; i < cells_.size(); ++i) {
            const int row = static_cast<int>(i) / cols;
            const int col = static_cast<int>(i) % cols;
            const int x = static_cast<int>(std::lround(col * (cellWidth + kGap)));
            // Both edges are rounded from the exact position, so neighbouring cells never overlap
            // and the gaps stay 14. For example, column 1 spans 138 to 262.
            const int right = static_cast<int>(std::lround(col * (cellWidth + kGap) + cellWidth));
            cells_[i]->setGeometry(x, kPadding + row * (cellHeight() + kGap), right - x, cellHeight());
        }
    }

private:
    // The floor is 1, so a narrow grid still has a column and heightForWidth never divides by
    // zero. For example, (400 + 14) / 126 gives 3.
    static int columns(int width) { return std::max(1, (width + kGap) / (kMinColumn + kGap)); }
    // Every cell is taken to be as high as the first one's size hint; an empty grid has height 0.
    int cellHeight() const { return cells_.empty() ? 0 : cells_.front()->sizeHint().height(); }
    std::vector<QWidget*> cells_;
};

// One line of text cut in the middle when it does not fit; selectable.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        // The tooltip keeps the whole text readable when the label shows it cut.
        setToolTip(text);
        elide();
    }
    const QString& fullText() const { return full_; }
    // A 20-point minimum width lets the layout squeeze the label, and elide then shortens the text
    // to fit.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Works from the stored full text each time, so widening the label brings back text an
    // earlier, narrower pass cut off.
    void elide() { setText(QFontMetricsF(font()).elidedText(full_, Qt::ElideMiddle, std::max(0, width()))); }
    QString full_;
};

// The background of the pinned preview: the window's bar material, a divider along the bottom.
class StageBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // A 1-point rule along the bottom edge divides the stage from the scrolling cards.
        p.fillRect(QRectF(0, height() - 1, width(), 1), TextStyles::rule());
    }
};

// The code row's background: the secondary colour at 0.15 in a rounded rectangle.
class CodeBox : public QWidget {
public:
    using QWidget::QWidget;
    static QColor fill() {
        QColor fill = TextStyles::secondary();
        // Scales whatever alpha the secondary colour has. For example, a fully opaque secondary
        // becomes 0.15.
        fill.setAlphaF(fill.alphaF() * 0.15);
        return fill;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(DesignPaint::roundedRect(QRectF(rect()), 9), fill());
    }
};

QLabel* percentLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::font(TextStyle::caption);
    label->setFont(font);
    // A fixed 40-point width keeps the slider's length from shifting as the percentage text grows
    // or shrinks.
    label->setFixedWidth(40);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColor(label, TextStyles::secondary());
    return label;
}

QWidget* hrow(std::initializer_list<std::pair<QWidget*, int>> items, int spacing = 8) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // A null widget stands for a stretch of that factor. lowContrastRow uses one to push the Fix
    // Contrast button to the right edge.
    for (auto [w, stretch] : items) {
        if (w)
            layout->addWidget(w, stretch, Qt::AlignVCenter);
        else
            layout->addStretch(stretch);
    }
    return row;
}

// A row with its label in the card's label column and the content stretched after it.
QWidget* labeledRow(const QString& label, QWidget* content) {
    return hrow({{SettingsCard::rowLabel(label), 0}, {content, 1}});
}

QIcon tintIcon(HUDTint tint) {
    auto dot = [tint](const QColor& edge) {
        // 24 pixels at a pixel ratio of 2 make a 12-point dot icon. The 10.5-point circle sits
        // 0.75 in, so a 1.5-point pen stays inside it.
        QPixmap pm(24, 24);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(edge.isValid() ? QPen(edge, 1.5) : QPen(Qt::NoPen));
        p.setBrush(toQColor(swatch(tint)));
        p.drawEllipse(QRectF(0.75, 0.75, 10.5, 10.5));
        return pm;
    };
    // The plain state gets an invalid colour, which means no pen and only the filled dot.
    QIcon icon(dot(QColor()));
    // On the highlighted row the dot may be the highlight's own colour (the desktop's accent): an
    // edge in the highlighted text's colour keeps it in sight.
    // A list draws its highlighted row's icon selected, a drop-down's menu draws it active.
    const QPixmap edged = dot(QGuiApplication::palette().color(QPalette::HighlightedText));
    icon.addPixmap(edged, QIcon::Selected);
    icon.addPixmap(edged, QIcon::Active);
    return icon;
}

} // namespace

AppearanceSettingsView::AppearanceSettingsView(const PaneContext& context, AppearanceSurface surface,
                                               QWidget* parent)
    : SettingsPaneView(parent), presenter_(AppearancePresenter::create(context.services, surface)),
      runtime_(context.services.runtime) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The stage is added before the scroll area, so it stays pinned above the cards while they
    // scroll.
    frame->addWidget(buildStage(context));
    // The label is a child of the stage, created after the preview, so it is stacked above it.
    // setHorizontalInset places it later.
    addStageLabel();

    scroll_ = new QScrollArea(this);
    // The page scrolls with the focus, and from the keyboard once Tab reaches it.
    makeKeyboardPage(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setSpacing(14);
    column_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(content);
    frame->addWidget(scroll_, 1);

    buildThemeCard();
    buildFollowSystemCard();
    buildColorsCard();
    buildSelectionCards();
    buildSizeCard();
    buildShareCard();
    for (SettingsCard* card :
         {themeCard_, followCard_, colorsCard_, selectionCard_, cardCard_, sizeCard_, shareCard_}) {
        if (!card)
            continue;
        cards_.push_back(card);
        column_->addWidget(card);
    }
    column_->addStretch(1);

    changed_ = presenter_->changed.connect([this] { refresh(); });
    // The margins are recomputed whenever the scroll bar comes or goes, so the column's right edge
    // follows it.
    followScrollBar(scroll_, [this] { applyMargins(); });
    setHorizontalInset(0);
    refresh();
}

AppearanceSettingsView::~AppearanceSettingsView() = default;

void AppearanceSettingsView::setHorizontalInset(int inset) {
    // The stage and its label both move in by the inset, so the preview lines up with the cards'
    // left margin in applyMargins.
    stageLayout_->setContentsMargins(20 + inset, 20, 20 + inset, 6);
    stageLabel_->move(20 + inset, 6);
    SettingsPaneView::setHorizontalInset(inset);
    // This widget's own margins are reset to zero after the base call; the inset is carried by the
    // stage and column margins instead.
    setContentsMargins(0, 0, 0, 0);
    applyMargins();
}

void AppearanceSettingsView::resizeEvent(QResizeEvent* event) {
    SettingsPaneView::resizeEvent(event);
    // With no preview, the stage keeps its fixed size.
    if (!preview_)
        return;
    // The preview takes at most two fifths of a low pane, so the cards keep room to be read.
    const StageSize full =
        presenter_->surface() == AppearanceSurface::switcher ? kSwitcherStage : kPaletteStage;
    const double room = std::floor(height() * 0.4);
    // The floor is 140, or the full height if that is lower. For example, a 400-high pane gives
    // 160, so the switcher stage is 160; a 300-high pane gives 120, which is raised to 140.
    preview_->setStageHeight(std::clamp(room, std::min(full.height, 140.0), full.height));
}

void AppearanceSettingsView::applyMargins() {
    // The cards keep the preview's width, also while the scroll bar shows.
    const int left = 20 + horizontalInset();
    const int right = rightMargin(scroll_, 20);
    const QMargins now = column_->contentsMargins();
    // Margins are set only when they differ, so the column is not relaid out for nothing.
    if (now.left() != left || now.right() != right)
        column_->setContentsMargins(left, 14, right, 14);
}

QWidget* AppearanceSettingsView::buildStage(const PaneContext& context) {
    stage_ = new StageBar(this);
    stage_->setObjectName("previewStage");
    stageLayout_ = new QVBoxLayout(stage_);
    const Appearance& appearance = presenter_->appearance();
    auto desktop = context.services.systemAppearance;
    // The composition root always provides both; a bundle without them gets no preview.
    if (!runtime_ || !desktop)
        return stage_;
    if (presenter_->surface() == AppearanceSurface::switcher)
        preview_ = new SwitcherPreview(appearance, kSwitcherStage.height, kSwitcherStage.padding, *runtime_,
                                       desktop);
    else
        preview_ =
            new PalettePreview(appearance, kPaletteStage.height, kPaletteStage.padding, *runtime_, desktop);
    stageLayout_->addWidget(preview_);
    return stage_;
}

void AppearanceSettingsView::addStageLabel() {
    auto* label = plainLabel("Live preview", TextStyles::font(TextStyle::caption2, QFont::Medium),
                             TextStyles::secondary(), stage_);
    label->adjustSize();
    stageLabel_ = label;
}

void AppearanceSettingsView::buildThemeCard() {
    themeCard_ = new SettingsCard(QString("Theme"));
    auto* grid = new SwatchGrid;
    for (const ThemePresetEntry& entry : themePresets()) {
        const ThemePreset preset = entry.preset;
        auto* card = new ThemeSwatchCard(qs(entry.label), presenter_->swatchTheme(preset), false,
                                         presenter_->surface(), 12, runtime_);
        // The preset is stored on the card as an int so that swatch and refresh can find each
        // card's preset again.
        card->setProperty("preset", static_cast<int>(preset));
        connect(card, &QAbstractButton::clicked, this, [this, preset] { presenter_->selectPreset(preset); });
        grid->add(card);
        swatches_.push_back(card);
    }
    themeCard_->addRow(grid);
}

ThemeSwatchCard* AppearanceSettingsView::swatch(ThemePreset preset) const {
    // A linear search over the swatches by the stored property; it returns null when no card has
    // that preset.
    for (ThemeSwatchCard* card : swatches_)
        if (card->property("preset").toInt() == static_cast<int>(preset))
            return card;
    return nullptr;
}

void AppearanceSettingsView::buildFollowSystemCard() {
    followCard_ = new SettingsCard(QString("Follow System"));
    // refreshing_ is shared with the picker rows, as with every other control on this pane.
    schemePicker_ = addEnumPickerRow<HUDTheme>(
        *followCard_, "Color scheme",
        {{HUDTheme::system, "System"}, {HUDTheme::light, "Light"}, {HUDTheme::dark, "Dark"}}, refreshing_,
        [this](HUDTheme theme) { presenter_->setColorScheme(theme); });

    std::vector<EnumChoice<HUDTint>> tints;
    for (HUDTint tint : allCases<HUDTint>())
        tints.push_back({tint, qs(label(tint)), tintIcon(tint)});
    tintPicker_ = addEnumPickerRow(*followCard_, "Selection color", tints, refreshing_,
                                   [this](HUDTint tint) { presenter_->setSelectionColor(tint); });
}

void AppearanceSettingsView::buildColorsCard() {
    colorsCard_ = new SettingsCard(QString("Colors"));
    // roles_ and colorRows_ are filled in the same order. refresh pairs them by index, so they
    // must keep the same length and order.
    roles_ = AppearancePresenter::colorRoles(presenter_->surface());
    for (const auto& role : roles_) {
        auto* row = new ColorRow(role.label);
        const auto field = role.field;
        // The role's field is captured by value, so each well writes only its own colour.
        row->well()->onPick = [this, field](const Color& color) { presenter_->setRoleColor(field, color); };
        colorsCard_->addRow(row);
        colorRows_.push_back(row);
    }
    auto* warning =
        new SymbolLabel("exclamationmark.triangle.fill", "Low contrast", Color::system(SystemColor::orange),
                        TextStyles::font(TextStyle::body), toQColor(Color::system(SystemColor::orange)));
    fixContrast_ = new GradientButton("Fix Contrast", GradientButton::Style::primary);
    fixContrast_->setControlSize(DesignMetrics::ControlSize::small);
    connect(fixContrast_, &QPushButton::clicked, this, [this] { presenter_->fixContrast(); });
    lowContrastRow_ = hrow({{warning, 0}, {nullptr, 1}, {fixContrast_, 0}});
    lowContrastRow_->setObjectName("lowContrastRow");
    colorsCard_->addRow(lowContrastRow_);
    colorsCard_->setFooter(AppearancePresenter::kColorsFooter);
}

void AppearanceSettingsView::buildSelectionCards() {
    selectionCard_ = new SettingsCard(QString("Selection"));
    fill_ = selectionCard_->addToggleRow("Fill the selected row");
    glow_ = selectionCard_->addToggleRow("Glow around the selection");
    selectionCard_->setFooter(AppearancePresenter::kSelectionFooter);
    for (auto [toggle, field] :
         {std::pair{fill_, &Appearance::selectionFilled}, std::pair{glow_, &Appearance::selectionGlow}}) {
        connect(toggle, &QAbstractButton::toggled, this, [this, field](bool on) {
            // Skipped during refresh, so showing the presenter's value does not write it back as a
            // user override.
            if (!refreshing_)
                presenter_->setOverride(field, on);
        });
    }

    cardCard_ = new SettingsCard(QString("Card"));
    translucent_ = cardCard_->addToggleRow("Translucent (glass over the desktop)");
    connect(translucent_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!refreshing_)
            presenter_->setOverride(&Appearance::cardTranslucent, on);
    });
    borderSlider_ = addSliderRow(cardCard_, "Border width", AppearancePresenter::kBorderSlider, borderText_,
                                 nullptr, [this](double v) { presenter_->setCardBorderWidth(v); });
    autoDerive_ =
        new GradientButton("Auto-derive from Background & Selection", GradientButton::Style::primary);
    connect(autoDerive_, &QPushButton::clicked, this, [this] { presenter_->autoDerive(); });
    autoDeriveRow_ = hrow({{autoDerive_, 0}, {nullptr, 1}});
    cardCard_->addRow(autoDeriveRow_);
}

QSlider* AppearanceSettingsView::addSliderRow(SettingsCard* card, const QString& label,
                                              const StepSlider& steps, QLabel*& text, QWidget** row,
                                              std::function<void(double)> write) {
    auto* slider = new GradientSlider;
    // The slider works in whole step positions. steps.value maps a position to the stored value,
    // and refresh uses steps.position for the reverse.
    slider->setRange(steps.minimum, steps.maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setAccessibleName(label);
    text = percentLabel();
    auto* content = hrow({{slider, 1}, {text, 0}}, 6);
    QWidget* r = labeledRow(label, content);
    card->addRow(r);
    // The row out-parameter is optional. Only the opacity row is kept, so refresh can hide it.
    if (row)
        *row = r;
    // Only the user's moves write: a stored value outside the range stays as it is until then.
    connect(slider, &QSlider::valueChanged, this, [this, steps, write = std::move(write)](int position) {
        if (!refreshing_)
            write(steps.value(position));
    });
    return slider;
}

void AppearanceSettingsView::buildSizeCard() {
    sizeCard_ = new SettingsCard(QString("Size & Opacity"));
    sizeSlider_ = addSliderRow(sizeCard_, "Size", AppearancePresenter::kSizeSlider, sizeText_, nullptr,
                               [this](double v) { presenter_->setScale(v); });
    opacitySlider_ = addSliderRow(sizeCard_, "Opacity", AppearancePresenter::kOpacitySlider, opacityText_,
                                  &opacityRow_, [this](double v) { presenter_->setOpacity(v); });
    // The truncate toggle exists only when the presenter offers it, so truncate_ may be null, and
    // refresh checks it.
    if (presenter_->showsTruncateTitles()) {
        truncate_ = sizeCard_->addToggleRow("Truncate long window titles");
        connect(truncate_, &QAbstractButton::toggled, this, [this](bool on) {
            if (!refreshing_)
                presenter_->setTruncateTitles(on);
        });
    }
}

void AppearanceSettingsView::buildShareCard() {
    shareCard_ = new SettingsCard(QString("Share Code"));
    auto* box = new CodeBox;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    auto* hash = new PaneSymbol("number", TextStyles::tertiaryTint(), 12, box);
    auto* code = new MiddleElidedLabel(box);
    code->setTextFormat(Qt::PlainText);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::callout).pointSizeF());
    code->setFont(mono);
    // On the box's own tint, darker than the card the secondary level is made for.
    setLabelColor(code, TextStyles::readableOnTint(TextStyles::secondary(), CodeBox::fill()));
    // An Ignored horizontal policy lets the code take any width the box gives it, so a long code
    // is cut in the middle rather than widening the card.
    code->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    codeText_ = code;
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    auto* copy = new QToolButton(box);
    copy->setAutoRaise(true);
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy->setFont(TextStyles::font(TextStyle::callout));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QToolButton::clicked, this, [this] { presenter_->copyCurrentCode(); });
    copy_ = copy;
    layout->addWidget(hash, 0, Qt::AlignVCenter);
    layout->addWidget(code, 1, Qt::AlignVCenter);
    layout->addWidget(divider, 0, Qt::AlignVCenter);
    layout->addWidget(copy, 0, Qt::AlignVCenter);
    shareCard_->addRow(box);

    paste_ = new GradientButton("Paste code from clipboard", GradientButton::Style::primary);
    connect(paste_, &QPushButton::clicked, this, [this] {
        // A pasted theme may bring the Colors card in above: the page moves with it, so the button
        // stays under the pointer.
        const int before = paste_->mapTo(scroll_->viewport(), QPoint(0, 0)).y();
        presenter_->applyClipboardCode();
        // The zero-delay timer runs after the presenter's refresh and the relayout have happened,
        // so the new position can be measured. For example, a button that moved from 300 to 380
        // scrolls the page down by 80.
        QTimer::singleShot(0, this, [this, before] {
            const int after = paste_->mapTo(scroll_->viewport(), QPoint(0, 0)).y();
            QScrollBar* bar = scroll_->verticalScrollBar();
            bar->setValue(bar->value() + after - before);
        });
    });
    const Color orange = Color::system(SystemColor::orange);
    pasteError_ =
        new SymbolLabel("exclamationmark.triangle.fill", AppearancePresenter::kPasteError, orange,
                        TextStyles::font(TextStyle::caption), TextStyles::legible(toQColor(orange)));
    // Beside the button, with all the room the row has left; it wraps only when that is too little.
    // The button keeps its size and the note its room whether the note shows or not, so a paste
    // leaves the button under the pointer.
    paste_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QSizePolicy errorRoom = pasteError_->sizePolicy();
    // Keeping the note's room while it is hidden means the row's layout is the same with or
    // without a paste error.
    errorRoom.setRetainSizeWhenHidden(true);
    pasteError_->setSizePolicy(errorRoom);
    shareCard_->addRow(hrow({{paste_, 0}, {pasteError_, 1}}));
    shareCard_->setFooter(AppearancePresenter::kShareCodeFooter);
}

QStringList AppearanceSettingsView::visibleCards() const {
    QStringList out;
    for (SettingsCard* card : cards_) {
        if (card->isHidden())
            continue;
        // Only direct-child labels are read, and the footer is left out. Cards are listed in
        // cards_ order, and hidden cards are skipped.
        for (auto* label : card->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label != card->footer())
                out << label->text();
    }
    return out;
}

void AppearanceSettingsView::refresh() {
    // Every control change made below has its handler ignore it until this is cleared at the end.
    refreshing_ = true;
    const AppearancePresenter& p = *presenter_;
    const Appearance& a = p.appearance();
    if (preview_)
        preview_->setAppearance(a);

    for (ThemeSwatchCard* card : swatches_) {
        const auto preset = static_cast<ThemePreset>(card->property("preset").toInt());
        card->setTheme(p.swatchTheme(preset));
        // shown_ is false only on the first refresh, so the swatches learn whether this selection
        // change is the pane's initial state.
        card->setSelected(preset == a.themePreset, shown_);
    }

    followCard_->setVisible(p.showsFollowSystemCard());
    showEnumValue(*schemePicker_, a.theme);
    showEnumValue(*tintPicker_, a.accent);

    colorsCard_->setVisible(p.showsColorsCard());
    // Relies on roles_ and colorRows_ being filled in the same order by buildColorsCard.
    for (size_t i = 0; i < colorRows_.size(); ++i)
        colorRows_[i]->setColor(p.roleColor(roles_[i].field));
    colorsCard_->setRowVisible(lowContrastRow_, p.showsLowContrast());

    selectionCard_->setVisible(p.showsThemeCards());
    cardCard_->setVisible(p.showsThemeCards());
    fill_->setChecked(p.overrideValue(&Appearance::selectionFilled, &Theme::selectionFilled));
    glow_->setChecked(p.overrideValue(&Appearance::selectionGlow, &Theme::selectionGlow));
    translucent_->setChecked(p.overrideValue(&Appearance::cardTranslucent, &Theme::translucent));
    // A slider that is being dragged is not moved back, so the user's drag is not fought mid-move.
    // Its text label below is still updated.
    if (!borderSlider_->isSliderDown())
        borderSlider_->setValue(AppearancePresenter::kBorderSlider.position(p.cardBorderWidth()));
    borderText_->setText(QString::fromStdString(AppearancePresenter::borderWidthLabel(p.cardBorderWidth())));
    cardCard_->setRowVisible(autoDeriveRow_, p.showsAutoDerive());

    if (!sizeSlider_->isSliderDown())
        sizeSlider_->setValue(AppearancePresenter::kSizeSlider.position(a.scale));
    sizeText_->setText(QString::fromStdString(AppearancePresenter::percentText(a.scale)));
    sizeCard_->setRowVisible(opacityRow_, p.showsOpacity());
    if (!opacitySlider_->isSliderDown())
        opacitySlider_->setValue(AppearancePresenter::kOpacitySlider.position(p.opacity()));
    opacityText_->setText(QString::fromStdString(AppearancePresenter::percentText(p.opacity())));
    if (truncate_)
        truncate_->setChecked(a.truncateTitles);

    shareCard_->setVisible(p.showsThemeCards());
    static_cast<MiddleElidedLabel*>(codeText_)->setFullText(QString::fromStdString(p.currentThemeCode()));
    const bool copied = p.justCopied();
    const QColor copyColor =
        copied ? TextStyles::legible(toQColor(Color::system(SystemColor::green))) : TextStyles::link();
    auto* copy = static_cast<QToolButton*>(copy_);
    // The icon first: the width below is measured with it.
    control_text::setIcon(*copy,
                          SymbolCatalog::pixmap(copied ? "checkmark" : "doc.on.doc", 14, copyColor, 2));
    {
        // As wide as with its wider text, whichever it shows: its edge stays under the pointer.
        int widest = 0;
        // Both texts are measured and the wider kept, so switching between "Copy" and "Copied"
        // never resizes the button.
        for (const char* text : {"Copied", "Copy"}) {
            copy->setText(text);
            widest = std::max(widest, copy->sizeHint().width());
        }
        copy->setFixedWidth(widest);
    }
    copy->setText(copied ? "Copied" : "Copy");
    QPalette pal = copy->palette();
    pal.setColor(QPalette::ButtonText, copyColor);
    copy->setPalette(pal);
    // The error note shows only while the presenter holds a paste error; its room stays either
    // way.
    pasteError_->setVisible(p.pasteError().has_value());
    refreshing_ = false;
    // Set after the first pass, so later swatch selections are not treated as the initial state.
    shown_ = true;
}

} // namespace ovrik
