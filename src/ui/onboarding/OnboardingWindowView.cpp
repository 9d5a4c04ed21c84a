#include "ui/onboarding/OnboardingWindowView.h"

#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"
#include "ui/menu/OwnWindowFocus.h"
#include "ui/settings/PaneWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

constexpr int kWidth = 460;

QColor green() {
    return toQColor(Color::system(SystemColor::green));
}
QColor orange() {
    return toQColor(Color::system(SystemColor::orange));
}
// The green as text: a light look's green is made for symbols and reads at under 2:1 on its window.
QColor greenText() {
    return TextStyles::legible(green());
}

// A symbol whose name and colour change with the state.
class Symbol : public QWidget {
public:
    Symbol(double size, QWidget* parent) : QWidget(parent) {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
    }
    void set(const QString& name, const QColor& color) {
        name_ = name;
        color_ = color;
        setAccessibleName(name);
        setVisible(!name.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SymbolCatalog::paint(p, name_, QRectF(rect()), color_);
    }

private:
    QString name_;
    QColor color_;
};

} // namespace

OnboardingWindowView::OnboardingWindowView(OnboardingViewModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      model_(model) {
    setWindowTitle("Welcome to Ovrik");
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new BrandTile(44, this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(plainLabel("Welcome to Ovrik", TextStyles::font(TextStyle::title2, QFont::DemiBold),
                                 TextStyles::primary(), this));
    auto* intro =
        plainLabel("Jump straight to any app with a keyboard shortcut. Ovrik needs a window manager that "
                   "supports EWMH, and works as soon as one runs.",
                   TextStyles::font(TextStyle::callout), TextStyles::secondary(), this);
    intro->setWordWrap(true);
    titles->addWidget(intro);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    for (Permission permission : PermissionInfo::allCases) {
        auto* card = new CardSurface(this);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* icon = new Symbol(22, card);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(QString::fromStdString(PermissionInfo::title(permission)),
                                    TextStyles::font(TextStyle::headline), TextStyles::primary(), card));
        // Whether a manager was found and which; nothing here can start one, so the row has no button.
        auto* detail =
            plainLabel({}, TextStyles::font(TextStyle::subheadline), TextStyles::secondary(), card);
        detail->setWordWrap(true);
        detail->setObjectName("detail");
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        auto* granted =
            plainLabel("Found", TextStyles::font(TextStyle::subheadline, QFont::Medium), greenText(), card);
        row->addWidget(granted, 0, Qt::AlignVCenter);
        rows->addWidget(card);
        rows_.push_back({permission, icon, detail, granted});
    }
    column->addLayout(rows);

    auto* hint = new QHBoxLayout;
    hint->setSpacing(6);
    hintIcon_ = new Symbol(12, this);
    hint->addWidget(hintIcon_, 0, Qt::AlignTop);
    hint_ = plainLabel({}, TextStyles::font(TextStyle::caption), TextStyles::secondary(), this);
    hint_->setWordWrap(true);
    hint_->setObjectName("hint");
    hint->addWidget(hint_, 1);
    column->addLayout(hint);

    column->addWidget(makeRule(Qt::Horizontal, this));

    auto* footer = new QHBoxLayout;
    footerIcon_ = new Symbol(13, this);
    footer->addWidget(footerIcon_, 0, Qt::AlignVCenter);
    footer_ = plainLabel({}, TextStyles::font(TextStyle::subheadline), TextStyles::secondary(), this);
    footer_->setObjectName("footer");
    // Beside the two buttons the state may need two lines.
    footer_->setWordWrap(true);
    footer->addWidget(footer_, 1, Qt::AlignVCenter);
    auto* settings = new GradientButton("Open Ovrik Settings", GradientButton::Style::secondary, this);
    settings->setObjectName("openSettings");
    settings->setToolTip("Closes this window and opens Ovrik's settings: shortcuts, desktops and search.");
    settings->setAutoDefault(false);
    connect(settings, &QPushButton::clicked, this, [this] { model_.pressOpenSettings(); });
    footer->addWidget(settings);
    done_ = new GradientButton({}, GradientButton::Style::primary, this);
    done_->setObjectName("done");
    connect(done_, &QPushButton::clicked, this, [this] { model_.pressDone(); });
    footer->addWidget(done_);
    column->addLayout(footer);

    changed_ = model_.changed.connect([this] { refresh(); });
    refresh();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void OnboardingWindowView::keyPressEvent(QKeyEvent* event) {
    // Return is the window's default action, wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingWindowView::refresh() {
    const bool all = model_.allGranted();
    const auto texts = model_.texts();
    for (auto& row : rows_) {
        const bool granted = model_.granted(row.permission);
        const auto rowTexts =
            OnboardingViewModel::texts(granted, model_.windowManager(), model_.trayAvailable());
        static_cast<Symbol*>(row.icon)->set(QString::fromStdString(rowTexts.rowSymbol),
                                            granted ? green() : orange());
        row.detail->setText(QString::fromStdString(rowTexts.rowDetail));
        row.granted->setVisible(granted);
    }
    static_cast<Symbol*>(hintIcon_)->set(QString::fromStdString(texts.hintSymbol), TextStyles::secondary());
    hint_->setText(QString::fromStdString(texts.hint));
    static_cast<Symbol*>(footerIcon_)->set(QString::fromStdString(texts.footerSymbol), green());
    footer_->setText(QString::fromStdString(texts.footer));
    footer_->setFont(TextStyles::font(TextStyle::subheadline, all ? QFont::Medium : QFont::Normal));
    setLabelColor(footer_, all ? greenText() : TextStyles::secondary());
    done_->setText(QString::fromStdString(texts.defaultButton));
    done_->updateGeometry();
    // The content's width: 460 for a body text of 13, as much wider as the desktop's font is
    // larger, and never narrower than the state and the two buttons beside it need, each button
    // with room around its title. Fixed at a narrower width, the buttons were drawn over the
    // state.
    const int designed = static_cast<int>(std::ceil(kWidth * desktopFontScale()));
    // A wrapping label asks the layout for less than its line, and would wrap beside room it was
    // not given: it asks for its whole line, up to half the window, and wraps only beyond that.
    footer_->setMinimumWidth(
        std::min(footer_->fontMetrics().horizontalAdvance(footer_->text()) + 1, designed / 2));
    // A new text in a card tells only the card's own layout, and the window's would measure the
    // card by the height it kept for the old text: a longer note was cut at its top and bottom.
    for (auto& row : rows_)
        row.detail->parentWidget()->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    const int width = std::max(designed, layout()->totalMinimumSize().width());
    setFixedWidth(width);
    // The height the content needs for the current texts at that width.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setFixedHeight(height);
}

void OnboardingWindowView::present() {
    OwnWindowFocus::present(this);
}

void OnboardingWindowView::close() {
    hide();
}

bool OnboardingWindowView::isVisible() const {
    return QWidget::isVisible();
}

} // namespace ovrik
