/*
 * Small widgets and helpers that the settings panes share: icon and symbol views, labels that
 * elide or shrink their text to fit, a layout that sets a names column beside a control, a
 * symbol-only button, and makers for warnings, hairlines, icons and a delete confirmation. Each
 * label keeps its full text and works out what it shows again on every resize, so gaining width
 * brings the whole text back. holdTallestHeight gives a note an event filter it owns, which keeps
 * the note's minimum height at the tallest height it has had at its current width.
 */
#include "ui/settings/PaneWidgets.h"

#include "core/settings/SettingsTexts.h"
#include "core/theming/Color.h"
#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ovrik {

AppIconView::AppIconView(QIcon icon, double size, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    // The size is cut toward zero, so 31.7 gives a 31 px square.
    setFixedSize(static_cast<int>(size), static_cast<int>(size));
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    icon_.paint(&p, rect());
}

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, Color tint, QFont font, QColor textColor,
                         QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The symbol is 0.9 of the font's line height and sits at the top, so beside wrapped text it
    // lines up with the first line.
    const double size = QFontMetricsF(font).height() * 0.9;
    symbol_ = new PaneSymbol(symbol, tint, size, this);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(font);
    setLabelColor(label_, textColor);
    row->addWidget(label_, 1);
}

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), full_(std::move(text)), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout give any width, even less than the text needs; resizeEvent then
    // elides to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(full_);
}

QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of 20 lets the row squeeze the label to almost nothing.
    return {20, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: shortening measures the text in fractions of a pixel.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
    return {width, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    // Elides from full_ each time, never from the shown text, so a wider label gets its whole text
    // back.
    setText(fontMetrics().elidedText(full_, mode_, width()));
    QLabel::resizeEvent(event);
}

// The names layout is always item 0 and the control item 1; the sizing and placing below expect
// exactly these two items.
NamesBesideControlLayout::NamesBesideControlLayout(QLayout* names, QWidget* control, int spacing) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
    addChildLayout(names);
    items_.push_back(names);
    addChildWidget(control);
    items_.push_back(new QWidgetItem(control));
}

// Deleting the widget item leaves the control widget alive; the names layout goes with its item.
NamesBesideControlLayout::~NamesBesideControlLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// An item added after the two makes the count other than two; the sizes are then empty and
// setGeometry places nothing.
void NamesBesideControlLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int NamesBesideControlLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* NamesBesideControlLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* NamesBesideControlLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize NamesBesideControlLayout::sizeHint() const {
    if (items_.size() != 2)
        return {};
    const QSize names = items_[0]->sizeHint();
    const QSize control = items_[1]->sizeHint();
    return {names.width() + spacing() + control.width(), std::max(names.height(), control.height())};
}

QSize NamesBesideControlLayout::minimumSize() const {
    if (items_.size() != 2)
        return {};
    const QSize names = items_[0]->minimumSize();
    const QSize control = items_[1]->minimumSize();
    return {names.width() + spacing() + control.width(), std::max(names.height(), control.height())};
}

void NamesBesideControlLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (items_.size() != 2)
        return;
    QLayoutItem* names = items_[0];
    QLayoutItem* control = items_[1];
    // The control gets what the names leave once they have their preferred width, clamped to the
    // control's own range. Example: width 400 and spacing 8 give room 392; names wanting 250 leave
    // 142, which lies within a control range of 100–300, so the control is 142 and the names 250.
    // Names wanting 350 leave 42, which is raised to 100, and the names get 292.
    const int room = rect.width() - spacing();
    const int controlWidth =
        std::clamp(room - names->sizeHint().width(), control->minimumSize().width(),
                   std::max(control->minimumSize().width(), control->maximumSize().width()));
    const int namesWidth = std::max(0, room - controlWidth);
    // In right-to-left both rects are mirrored within rect, so the control ends up at the left
    // edge.
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const QRect namesRect(rect.x(), rect.y(), namesWidth, rect.height());
    // The control is flush with the trailing edge; rect.right() + 1 is the first x past the rect.
    const QRect controlRect(rect.right() + 1 - controlWidth, rect.y(), controlWidth, rect.height());
    names->setGeometry(rtl ? QStyle::visualRect(Qt::RightToLeft, rect, namesRect) : namesRect);
    control->setGeometry(rtl ? QStyle::visualRect(Qt::RightToLeft, rect, controlRect) : controlRect);
}

ShrinkingLabel::ShrinkingLabel(QFont font, double minimumScale, QWidget* parent)
    : QLabel(parent), base_(std::move(font)), minimumScale_(minimumScale) {
    setTextFormat(Qt::PlainText);
    setFont(base_);
    // Asks for its whole text and gives way down to the minimum, so the row trades room fairly.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ShrinkingLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    updateGeometry();
    fit();
}

QSize ShrinkingLabel::minimumSizeHint() const {
    // Room for the whole text at the smallest size; below that it is cut.
    QFont smallest = base_;
    // The minimum asks for the whole text at the smallest allowed scale, plus one pixel.
    smallest.setPointSizeF(base_.pointSizeF() * minimumScale_);
    return {QFontMetrics(smallest).horizontalAdvance(full_) + 1, QFontMetrics(base_).height()};
}

QSize ShrinkingLabel::sizeHint() const {
    return {QFontMetrics(base_).horizontalAdvance(full_) + 1, QFontMetrics(base_).height()};
}

void ShrinkingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Always starts again from the base font, so the text grows back when the label widens.
void ShrinkingLabel::fit() {
    QFont f = base_;
    // Text does not scale exactly with its size (hinting): step down until it fits.
    for (double scale = 1; QFontMetricsF(f).horizontalAdvance(full_) > width() && scale > minimumScale_;) {
        // Steps of 0.025, with the last one clamped so the scale stops exactly at the minimum. A
        // minimum of 0.8 takes at most 8 steps.
        scale = std::max(minimumScale_, scale - 0.025);
        f.setPointSizeF(base_.pointSizeF() * scale);
    }
    setFont(f);
    // Below the minimum scale the text still does not fit, and it is cut with an ellipsis at that
    // size.
    setText(QFontMetrics(f).elidedText(full_, Qt::ElideRight, width()));
}

SymbolLabel* makeWarning(const QString& text, bool blocking, QWidget* parent) {
    const QFont font = TextStyles::font(TextStyle::callout);
    // A blocking warning gets the orange triangle with its text colour made legible; any other
    // gets an info symbol in secondary ink.
    if (blocking) {
        const Color orange = Color::system(SystemColor::orange);
        return new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), text, orange, font,
                               TextStyles::legible(toQColor(orange)), parent);
    }
    return new SymbolLabel(QStringLiteral("info.circle"), text, TextStyles::secondaryTint(), font,
                           TextStyles::secondary(), parent);
}

QWidget* makeHairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A 1 px bar filled with the palette's Window colour, set to the hairline colour.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, toQColor(DesignSystem::Colors::hairline()));
    line->setPalette(pal);
    return line;
}

QWidget* makeIconOrSymbol(const std::optional<QIcon>& icon, const QString& symbol, const QString& symbolName,
                          double size, QWidget* parent) {
    // With no icon, a square frame of the same size centres a symbol no taller than a title3 line,
    // under symbolName so it can be found by object name.
    if (icon)
        return new AppIconView(*icon, size, parent);
    auto* frame = new QWidget(parent);
    frame->setFixedSize(static_cast<int>(size), static_cast<int>(size));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    const double side = std::min(size, QFontMetricsF(TextStyles::font(TextStyle::title3)).height());
    auto* view = new PaneSymbol(symbol, TextStyles::secondaryTint(), side, frame);
    view->setObjectName(symbolName);
    layout->addWidget(view, 0, Qt::AlignCenter);
    return frame;
}

QWidget* makeAppIcon(const std::optional<QIcon>& icon, double size, QWidget* parent) {
    return makeIconOrSymbol(icon, QStringLiteral("app.dashed"), QStringLiteral("placeholder"), size, parent);
}

SymbolButton::SymbolButton(const QString& symbol, QColor tint, double size, const QString& tooltip,
                           const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), tint_(tint) {
    // 3 px on each side, the inset paintEvent draws the symbol in, leaving room for the focus
    // ring.
    setFixedSize(static_cast<int>(size) + 6, static_cast<int>(size) + 6);
    setToolTip(tooltip);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol is all there is of the button: it stands out from the row it is on.
    QColor tint = TextStyles::visible(tint_);
    if (isDown())
        tint.setAlphaF(tint.alphaF() * 0.6);
    SymbolCatalog::paint(p, symbol_, QRectF(rect()).adjusted(3, 3, -3, -3), tint);
    if (DesignPaint::showsFocus(*this))
        DesignPaint::focusRing(p, DesignPaint::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4));
}

namespace {

class TallestHeight : public QObject {
public:
    // Owned by the note, so it is deleted with it; the filter returns false, so every event still
    // reaches the note.
    explicit TallestHeight(QWidget* note) : QObject(note), note_(note) {
        note->installEventFilter(this);
        if (auto* label = qobject_cast<QLabel*>(note))
            label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize: {
            const auto* resize = static_cast<QResizeEvent*>(event);
            // A height held at the old width no longer applies. The hold is dropped, and after one
            // event-loop turn, once the layout has reflowed the note, its new height is held.
            // held_ is 0 by then unless another resize has raised it.
            if (resize->size().width() != resize->oldSize().width() && held_ > 0) {
                // Its own height at the new width, once the layout has given it.
                release();
                QTimer::singleShot(0, this, [this] {
                    if (!note_->isHidden())
                        hold(std::max(held_, note_->height()));
                });
            } else if (!note_->isHidden() && resize->size().height() > held_) {
                hold(resize->size().height());
            }
            break;
        }
        case QEvent::Hide:
            // A note replaced by way of none within one turn has not gone.
            QTimer::singleShot(0, this, [this] {
                if (note_->isHidden())
                    release();
            });
            break;
        default:
            break;
        }
        return false;
    }

private:
    void hold(int height) {
        held_ = height;
        note_->setMinimumHeight(held_);
    }
    void release() {
        held_ = 0;
        note_->setMinimumHeight(0);
        note_->updateGeometry();
    }

    QWidget* note_;
    int held_ = 0;
};

} // namespace

void holdTallestHeight(QWidget* note) {
    new TallestHeight(note);
}

double desktopFontScale() {
    // The body font over the 13 pt system font, never below 1; a 15.6 pt body gives 1.2.
    return std::max(1.0,
                    TextStyles::font(TextStyle::body).pointSizeF() / TextStyles::system(13).pointSizeF());
}

QMessageBox* confirmShortcutDeletion(const std::string& name, std::function<void()> remove, QWidget* parent) {
    const QString quoted = QString::fromStdString(SettingsTexts::quoted(name));
    auto* box = new QMessageBox(parent);
    // open() is window-modal and returns at once, so the box is returned while it shows and
    // deletes itself when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Delete this shortcut?"));
    box->setText(QStringLiteral("Delete this shortcut?"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("The shortcut binding for ") + quoted +
                            QStringLiteral(" will be removed."));
    QPushButton* confirm = box->addButton(QStringLiteral("Delete ") + quoted, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both default and escape, so neither Return nor Esc deletes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The message box sizes itself to its texts, which leaves the window title cut; it is made as
    // wide as the title needs, with room for the window's own buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int title =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
        // A spacer across a new last row spanning all columns sets the width to the larger of 360
        // and the title width plus 160; a 220 px title gives 380.
        grid->addItem(
            new QSpacerItem(std::max(360, title + 160), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    // remove runs only on the Delete button's click, and with box as the context the connection
    // ends when the box is deleted.
    QObject::connect(confirm, &QPushButton::clicked, box, std::move(remove));
    box->open();
    return box;
}

} // namespace ovrik
