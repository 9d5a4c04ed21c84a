/*
 * Draws a colour as a rounded chip and lets the user replace it through the toolkit's colour
 * chooser. A `ColorWell` button holds one colour and reports picks through its `onPick` callback.
 * A `ColorRow` lays out a swatch, a label, the hex text and a well, and its `setColor` keeps all
 * three colour displays in step.
 */
#include "ui/settings/ColorRow.h"

#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ovrik {

namespace {

// Fills the shape, then strokes a hairline inset by half a pixel so the 1-pixel line lands on
// whole pixels. The radius shrinks by the same 0.5 so the outline stays concentric with the fill.
void paintChip(QPainter& p, const QRectF& r, double radius, const Color& color) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = DesignPaint::roundedRect(r, radius);
    p.fillPath(shape, toQColor(color));
    p.setPen(QPen(toQColor(DesignSystem::Colors::hairline()), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(DesignPaint::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

} // namespace

ColorWell::ColorWell(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // Every click opens the chooser.
    connect(this, &QAbstractButton::clicked, this, [this] { choose(); });
}

void ColorWell::setColor(const Color& color) {
    color_ = color;
    update();
}

void ColorWell::pick(const QColor& color) {
    // The chooser returns an invalid colour on cancel, and that leaves everything unchanged.
    if (!color.isValid())
        return;
    const QColor rgb = color.toRgb();
    // Converts to RGB first so colours from any colour spec map to three bytes; any alpha is
    // dropped.
    const Color picked =
        Color::fromBytes(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                         static_cast<std::uint8_t>(rgb.blue()));
    // A well without a callback accepts the pick and reports it to no one.
    if (onPick)
        onPick(picked);
}

void ColorWell::choose() {
    // Themes are opaque: the chooser offers no opacity.
    const QColor chosen = QColorDialog::getColor(toQColor(color_), window(), accessibleName());
    pick(chosen);
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is inset half a pixel for crisp edges. The chip inside is inset a further 4 pixels
    // with a radius of 3 to nest inside the frame's radius of 5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(TextStyles::tertiary(), 1));
    p.setBrush(palette().color(QPalette::Button));
    p.drawRoundedRect(frame, 5, 5);
    paintChip(p, frame.adjusted(4, 4, -4, -4), 3, color_);
}

class ColorRow::Swatch : public QWidget {
public:
    // The swatch is fixed at 20×20 so every row's chip lines up the same way.
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }
    void setColor(const Color& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintChip(p, QRectF(rect()), 5, color_);
    }

private:
    Color color_;
};

ColorRow::ColorRow(const QString& label, QWidget* parent)
    : QWidget(parent), swatch_(new Swatch(this)), label_(new QLabel(label, this)), hex_(new QLabel(this)),
      well_(new ColorWell(label, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(TextStyles::font(TextStyle::body));
    // The hex text uses a fixed-width font at caption size so codes of the same length line up
    // from row to row.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::caption).pointSizeF());
    hex_->setFont(mono);
    hex_->setTextFormat(Qt::PlainText);
    QPalette pal = hex_->palette();
    pal.setColor(QPalette::WindowText, TextStyles::secondary());
    hex_->setPalette(pal);
    layout->addWidget(swatch_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    // The stretch pushes the hex text and the well to the right edge.
    layout->addStretch(1);
    layout->addWidget(hex_, 0, Qt::AlignVCenter);
    layout->addWidget(well_, 0, Qt::AlignVCenter);
}

void ColorRow::setColor(const Color& color) {
    swatch_->setColor(color);
    hex_->setText(QString::fromStdString(color.hexString()));
    well_->setColor(color);
}

QString ColorRow::label() const {
    return label_->text();
}

QString ColorRow::hexText() const {
    return hex_->text();
}

} // namespace ovrik
