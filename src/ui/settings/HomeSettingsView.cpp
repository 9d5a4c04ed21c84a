/*
 * Builds the Home pane from a HomePresenter's page: a tinted hero with one action, a "Getting
 * started" checklist, a strip of stat tiles, a "Most switched" card of bars, and a footer line.
 * The widgets are built once by the build methods and filled in by refresh, which runs at
 * construction and on every presenter change. Only the Most switched rows are destroyed and
 * recreated there. Every button goes through act, which turns a HomeAction into onboarding, the
 * Shortcuts pane, or the presenter's launch-at-login call.
 */
#include "ui/settings/HomeSettingsView.h"

#include "core/theming/DesignSystem.h"
#include "ui/NamedIcons.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"
#include "ui/settings/PaneWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovrik {

namespace {

// The hero's background: the state colour, faint, with a faint border of the same colour.
class HeroCard : public QWidget {
public:
    // The opacity of the state colour that fills it.
    static constexpr double kFill = 0.1;
    // Paints a rounded card in its tint; setTint repaints with the state's colour.
    explicit HeroCard(QWidget* parent = nullptr) : QWidget(parent) {}
    void setTint(Color tint) {
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on pixel centres, so it is not clipped at
        // the widget's edges.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = DesignPaint::roundedRect(r, 12);
        // Fill at 0.1 opacity and border at 0.25, both of the same tint.
        p.fillPath(shape, toQColor(tint_.withOpacity(kFill)));
        p.setPen(QPen(toQColor(tint_.withOpacity(0.25)), 1));
        p.drawPath(shape);
    }

private:
    Color tint_;
};

// A card whose first line is its headline; the caller adds what stands at the line's right end
// to `head`, and the card's rows to `column`.
struct HeadedCard {
    CardSurface* surface;
    QVBoxLayout* column;
    QHBoxLayout* head;
};

// The title is followed by a stretch, so whatever the caller adds to `head` afterwards sits at the
// row's right end.
HeadedCard headedCard(const QString& name, const QString& title) {
    auto* card = new CardSurface(nullptr, 12);
    card->setObjectName(name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(plainLabel(title, TextStyles::font(TextStyle::headline, QFont::DemiBold),
                               TextStyles::primary(), card));
    head->addStretch(1);
    column->addLayout(head);
    return {card, column, head};
}

// A capsule in the kit's control gradient (the accent of its switches, buttons and sliders), as
// long as its switch count deserves.
class CountBar : public QWidget {
public:
    // The bar is 6 high, and its width is rounded to whole pixels, so a width of 47.6 becomes 48.
    CountBar(double width, QWidget* parent) : QWidget(parent) {
        setObjectName("bar");
        setFixedSize(static_cast<int>(std::lround(width)), 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A zero-width bar paints nothing.
        if (width() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // A radius of half the height gives rounded capsule ends, filled with the control gradient
        // over the bar's own rectangle.
        p.fillPath(DesignPaint::roundedRect(r, r.height() / 2),
                   DesignPaint::visibleBrush(DesignSystem::Gradients::control(), r));
    }
};

// Returns a null QIcon when there is no icon reference or it is empty; refresh tests for that to
// choose the placeholder.
QIcon appIcon(const std::optional<platform::IconRef>& icon) {
    if (!icon || icon->empty())
        return {};
    return NamedIcons::liveIcon(*icon);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The cards are added in display order: hero, checklist, stats, most switched, then the footer
// label as a card of its own.
HomeSettingsView::HomeSettingsView(const PaneContext& context, QWidget* parent)
    : CardPaneView(parent), presenter_(std::make_unique<HomePresenter>(context.services)),
      select_(context.select), showOnboarding_(context.services.showOnboarding) {
    addCard(buildHero());
    addCard(buildChecklist());
    addCard(buildStats());
    addCard(buildMostSwitched());
    footer_ = plainLabel({}, TextStyles::font(TextStyle::caption, QFont::Normal), TextStyles::secondary());
    footer_->setObjectName("footer");
    footer_->setAlignment(Qt::AlignHCenter);
    addCard(footer_);

    changed_ = presenter_->changed.connect([this] { refresh(); });
    // Granting happens outside the program; coming back to it is when to look again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            presenter_->refreshTrust();
    });
    // The first refresh fills every text and visibility before the pane is shown.
    refresh();
}

HomeSettingsView::~HomeSettingsView() = default;

QWidget* HomeSettingsView::buildHero() {
    auto* card = new HeroCard;
    // The hero is kept as a plain widget pointer; refresh casts it back to HeroCard to set the
    // tint.
    hero_ = card;
    card->setObjectName("hero");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    heroSymbol_ = new PaneSymbol({}, Color(), 34, card);
    row->addWidget(heroSymbol_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    heroTitle_ =
        plainLabel({}, TextStyles::font(TextStyle::title2, QFont::DemiBold), TextStyles::primary(), card);
    heroTitle_->setObjectName("heroTitle");
    // Its lines evened out: no word is left alone on the last one.
    heroSubtitle_ = new BalancedLabel({}, card);
    heroSubtitle_->setFont(TextStyles::font(TextStyle::callout, QFont::Normal));
    setLabelColor(heroSubtitle_, TextStyles::secondary());
    heroSubtitle_->setObjectName("heroSubtitle");
    column->addWidget(heroTitle_);
    column->addWidget(heroSubtitle_);
    row->addLayout(column, 1);
    heroAction_ = new GradientButton({}, GradientButton::Style::primary, card);
    heroAction_->setObjectName("heroAction");
    // The click reads heroActionKind_ at click time. refresh updates that value, so one connection
    // serves every hero state.
    connect(heroAction_, &QPushButton::clicked, this, [this] { act(heroActionKind_); });
    row->addWidget(heroAction_, 0, Qt::AlignVCenter);
    return card;
}

QWidget* HomeSettingsView::buildChecklist() {
    const HeadedCard headed = headedCard("checklist", "Getting started");
    CardSurface* card = headed.surface;
    checklist_ = card;
    progress_ =
        plainLabel({}, TextStyles::font(TextStyle::caption, QFont::Normal), TextStyles::secondary(), card);
    progress_->setObjectName("progress");
    headed.head->addWidget(progress_);
    // The number of rows is fixed by steps_. Each button captures its index and looks up the
    // presenter's current page when clicked, so it triggers the step's latest action.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        auto* rowWidget = new QWidget(card);
        rowWidget->setObjectName(QString("step%1").arg(i));
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        StepRow& step = steps_[i];
        step.mark = new PaneSymbol({}, Color(), 20, rowWidget);
        row->addWidget(step.mark, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        step.title = plainLabel({}, TextStyles::font(TextStyle::subheadline, QFont::Medium),
                                TextStyles::primary(), rowWidget);
        step.title->setObjectName("title");
        step.detail = plainLabel({}, TextStyles::font(TextStyle::caption, QFont::Normal),
                                 TextStyles::secondary(), rowWidget);
        step.detail->setObjectName("detail");
        step.detail->setWordWrap(true);
        texts->addWidget(step.title);
        texts->addWidget(step.detail);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        step.action = new GradientButton({}, GradientButton::Style::primary, rowWidget);
        step.action->setObjectName("action");
        step.action->setControlSize(DesignMetrics::ControlSize::small);
        connect(step.action, &QPushButton::clicked, this,
                [this, i] { act(presenter_->page().steps[i].action); });
        row->addWidget(step.action, 0, Qt::AlignVCenter);
        headed.column->addWidget(rowWidget);
    }
    return card;
}

QWidget* HomeSettingsView::buildStats() {
    auto* strip = new QWidget;
    strip->setObjectName("stats");
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The tiles' symbols and tints are read once, here; refresh updates only their values and
    // labels.
    const HomePage page = presenter_->page();
    for (std::size_t i = 0; i < stats_.size(); ++i) {
        auto* tile = new CardSurface(strip, 12);
        tile->setObjectName(QString("stat%1").arg(i));
        auto* layout = new QHBoxLayout(tile);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(10);
        layout->addWidget(new AccentTile(qs(page.stats[i].symbol), page.stats[i].tint, 34, tile), 0,
                          Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        stats_[i].value =
            plainLabel({}, TextStyles::font(TextStyle::title, QFont::Bold), TextStyles::primary(), tile);
        stats_[i].value->setObjectName("value");
        // One line that shrinks to 0.8 of its size before it is cut, so the three tiles fit the
        // narrowest window.
        auto* label = new ShrinkingLabel(TextStyles::font(TextStyle::caption, QFont::Normal), 0.8, tile);
        setLabelColor(label, TextStyles::secondary());
        stats_[i].label = label;
        stats_[i].label->setObjectName("label");
        texts->addWidget(stats_[i].value);
        texts->addWidget(stats_[i].label);
        layout->addLayout(texts, 1);
        row->addWidget(tile, 1);
    }
    return strip;
}

QWidget* HomeSettingsView::buildMostSwitched() {
    const HeadedCard headed = headedCard("mostSwitched", "Most switched");
    CardSurface* card = headed.surface;
    mostSwitched_ = card;
    // A plain text button beside the card's title: a filled one would ask to be pressed.
    auto* reset = new QToolButton(card);
    reset->setText(QStringLiteral("Reset"));
    reset->setAutoRaise(true);
    reset->setFont(TextStyles::font(TextStyle::callout));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setToolTip(QStringLiteral("Reset the switch counts"));
    QPalette ink = reset->palette();
    ink.setColor(QPalette::ButtonText, TextStyles::link());
    reset->setPalette(ink);
    connect(reset, &QPushButton::clicked, this, [this] { presenter_->resetStats(); });
    reset_ = reset;
    headed.head->addWidget(reset);
    // The app rows go into this layout, below the card's heading; refresh replaces them each time.
    barRows_ = new QVBoxLayout;
    barRows_->setSpacing(8);
    headed.column->addLayout(barRows_);
    return card;
}

void HomeSettingsView::refresh() {
    const HomePage page = presenter_->page();

    // The static_cast relies on hero_ always being the HeroCard made in buildHero.
    auto* heroCard = static_cast<HeroCard*>(hero_);
    heroCard->setTint(page.hero.tint);
    heroSymbol_->setSymbol(qs(page.hero.symbol), page.hero.tint);
    // The symbol and the subtitle stand on the state's faint colour, not on the window or a card.
    heroSymbol_->setSurface(page.hero.tint.withOpacity(HeroCard::kFill));
    heroTitle_->setText(qs(page.hero.title));
    heroSubtitle_->setText(qs(page.hero.subtitle));
    // The subtitle's colour is adjusted to stay readable on the hero's faint tint, which is the
    // same 0.1 opacity the card is painted with.
    setLabelColor(heroSubtitle_,
                  TextStyles::readableOnTint(TextStyles::secondary(),
                                             toQColor(page.hero.tint.withOpacity(HeroCard::kFill))));
    heroActionKind_ = page.hero.action;
    heroAction_->setText(qs(page.hero.actionTitle));
    // With no action the hero button is hidden; its text is still set.
    heroAction_->setVisible(page.hero.action != HomeAction::none);

    checklist_->setVisible(page.showsChecklist);
    progress_->setText(qs(page.progress));
    // Expects page.steps to have at least as many entries as steps_.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const HomeStep& step = page.steps[i];
        StepRow& row = steps_[i];
        // A finished step shows a green check and a struck-through secondary title, and hides its
        // detail and button; an open step shows an empty circle.
        row.mark->setSymbol(step.done ? "checkmark.circle.fill" : "circle",
                            Color::system(step.done ? SystemColor::green : SystemColor::secondaryText));
        row.title->setText(qs(step.title));
        QFont font = row.title->font();
        font.setStrikeOut(step.done);
        row.title->setFont(font);
        setLabelColor(row.title, step.done ? TextStyles::secondary() : TextStyles::primary());
        row.detail->setText(qs(step.detail));
        row.detail->setVisible(!step.done);
        row.action->setText(qs(step.actionTitle));
        row.action->setVisible(!step.done);
    }

    for (std::size_t i = 0; i < stats_.size(); ++i) {
        // Values are shown as plain numbers. Labels go through setFullText so the ShrinkingLabel
        // can scale the text down, but not below 0.8, before cutting it.
        stats_[i].value->setText(QString::number(page.stats[i].value));
        static_cast<ShrinkingLabel*>(stats_[i].label)->setFullText(qs(page.stats[i].label));
    }

    // The rows are rebuilt; the old ones may be in the middle of delivering a click.
    for (auto& row : rows_)
        if (row) {
            // Hidden at once so they vanish now, even though deleteLater waits for the event loop.
            row->hide();
            row->deleteLater();
        }
    rows_.clear();
    for (const HomeBar& bar : page.mostSwitched) {
        auto* rowWidget = new QWidget(mostSwitched_);
        rowWidget->setObjectName("appRow");
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // When the application has no usable icon, a 22-point dashed symbol takes its place.
        const QIcon icon = appIcon(bar.app.icon);
        if (!icon.isNull()) {
            // Drawn as it is known when painted: its file is read off the main thread.
            auto* image = new AppIconView(icon, 22, rowWidget);
            image->setObjectName("icon");
            row->addWidget(image, 0, Qt::AlignVCenter);
        } else {
            auto* placeholder = new PaneSymbol("app.dashed", TextStyles::secondaryTint(), 22, rowWidget);
            placeholder->setObjectName("icon");
            row->addWidget(placeholder, 0, Qt::AlignVCenter);
        }
        auto* name = plainLabel(qs(bar.app.name), TextStyles::font(TextStyle::body, QFont::Normal),
                                TextStyles::primary(), rowWidget);
        name->setObjectName("name");
        row->addWidget(name);
        row->addStretch(1);
        row->addSpacing(8);
        // The bar's width is taken from the presenter as given. The stretch before it pushes the
        // bar and count to the right end.
        row->addWidget(new CountBar(bar.width, rowWidget), 0, Qt::AlignVCenter);
        auto* count =
            plainLabel(QString::number(bar.app.count), TextStyles::font(TextStyle::caption, QFont::Normal),
                       TextStyles::secondary(), rowWidget);
        count->setObjectName("count");
        // The count has a fixed width of 34 and is right-aligned, so every row's bar ends at the
        // same x and the bar lengths can be compared.
        count->setFixedWidth(34);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        barRows_->addWidget(rowWidget);
        rows_.emplace_back(rowWidget);
    }
    // The card is hidden when nothing has been switched yet.
    mostSwitched_->setVisible(!page.mostSwitched.empty());

    footer_->setText(qs(page.footer));
}

// Dispatches a button's action. The onboarding and pane-selection callbacks may be empty, and are
// called only when they are set.
void HomeSettingsView::act(HomeAction action) {
    switch (action) {
    case HomeAction::none:
        break;
    case HomeAction::openSetupHelp:
        if (showOnboarding_)
            showOnboarding_();
        break;
    case HomeAction::addShortcut:
        if (select_)
            select_(SettingsPane::shortcuts);
        break;
    case HomeAction::enableLaunchAtLogin:
        presenter_->enableLaunchAtLogin();
        break;
    }
}

} // namespace ovrik
