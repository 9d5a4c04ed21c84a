/*
 * Builds the release notes in one pass in the constructor: a header with a drawn sparkles symbol
 * and two titles, a scrolling column with one section per changelog entry for `build` and one
 * checkmarked row per highlight, and a footer with a default Done button. Done and Return both end
 * in the `onClose` callback, if one was given. The symbols are painted into pixmaps at the
 * widget's device pixel ratio rather than loaded.
 */
#include "ui/updates/WhatsNewView.h"

#include "core/updates/Changelog.h"
#include "ui/design/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovrik::ui {

namespace {

// A four-pointed star with concave sides, centred on `c`.
void addStar(QPainterPath& path, QPointF c, qreal r) {
    // k places the control points of each side's curve at 0.18 of the radius from the centre,
    // which pulls the sides inward: with r = 10, the side from the top tip (0, −10) to the right
    // tip (10, 0) bends through (1.8, −1.8), close to the centre.
    const qreal k = r * 0.18;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    path.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    path.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    path.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    path.closeSubpath();
}

// "sparkles" gives three stars and any other name gives the filled circle with a white check. The
// pixmap has side × ratio device pixels and carries the ratio, so at ratio 2 a 28-pixel symbol is
// painted on 56 × 56 pixels and shown at 28 without blur.
QPixmap symbol(const char* name, int side, QColor color, qreal ratio) {
    QPixmap pm(QSize(side, side) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    if (std::string_view(name) == "sparkles") {
        QPainterPath path;
        // Positions and sizes are fractions of the side, so the group scales with it; filling them
        // as one path paints all three at once.
        addStar(path, {s * 0.40, s * 0.58}, s * 0.38);
        addStar(path, {s * 0.80, s * 0.20}, s * 0.18);
        addStar(path, {s * 0.82, s * 0.84}, s * 0.12);
        p.fillPath(path, color);
    } else { // checkmark.circle.fill
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Inset by half a pixel so the antialiased rim stays inside the pixmap instead of being
        // cut at its edges.
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        // The stroke width and the check's points are fractions of the side too: at 14 pixels the
        // stroke is about 1.5 wide.
        QPen pen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(s * 0.29, s * 0.52);
        check.lineTo(s * 0.44, s * 0.67);
        check.lineTo(s * 0.72, s * 0.35);
        p.drawPath(check);
    }
    return pm;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Texts are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

WhatsNewView::WhatsNewView(std::function<void()> onClose, ChangelogBuild build, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
    setFixedSize(kSide, kSide);
    const qreal ratio = devicePixelRatioF();
    // The secondary text colour is the window text at 55% opacity, so it follows the palette's
    // light or dark text.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(8);
    auto* sparkles = new QLabel(this);
    sparkles->setObjectName("sparkles");
    sparkles->setPixmap(symbol("sparkles", 28, palette().color(QPalette::Highlight), ratio));
    header->addWidget(sparkles, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = plainLabel(tr("What's New in Ovrik"), this);
    title->setObjectName("title");
    title->setFont(TextStyles::system(17, QFont::DemiBold));
    auto* subtitle = plainLabel(tr("A quick tour of recent changes."), this);
    subtitle->setObjectName("subtitle");
    subtitle->setFont(TextStyles::system(12, QFont::Normal));
    QPalette subtitlePalette = subtitle->palette();
    subtitlePalette.setColor(QPalette::WindowText, secondary);
    subtitle->setPalette(subtitlePalette);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    root->addLayout(header);
    root->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and the horizontal bar is off, so long highlights
    // wrap instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setObjectName("notes");
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(20);
    // Painted once and shared by every highlight row.
    const QPixmap check = symbol("checkmark.circle.fill", 14, QColor(0x34, 0xC7, 0x59), ratio);
    // One section per entry, in the order Changelog gives them; with no entries the list holds
    // only the stretch below.
    for (const auto& entry : Changelog::entries(build)) {
        auto* section = new QVBoxLayout;
        section->setSpacing(8);
        auto* heading = plainLabel(tr("Version ") + QString::fromStdString(entry.version), content);
        heading->setObjectName("heading");
        heading->setFont(TextStyles::system(13, QFont::DemiBold));
        section->addWidget(heading);
        for (const auto& highlight : entry.highlights) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* icon = new QLabel(content);
            icon->setObjectName("check");
            icon->setPixmap(check);
            // A fixed 14 × 16 box at the top of its row keeps the check beside the first line of a
            // highlight that wraps.
            icon->setFixedSize(14, 16);
            icon->setAlignment(Qt::AlignCenter);
            auto* text = plainLabel(QString::fromStdString(highlight), content);
            text->setObjectName("highlight");
            text->setFont(TextStyles::system(12, QFont::Normal));
            text->setWordWrap(true);
            row->addWidget(icon, 0, Qt::AlignTop);
            row->addWidget(text, 1);
            section->addLayout(row);
        }
        sections->addLayout(section);
    }
    // Keeps the sections at the top when the notes are shorter than the scroll area.
    sections->addStretch(1);
    scroll_->setWidget(content);
    // Stretch 1 gives the list all the height that the header, footer and dividers leave within
    // the fixed side.
    root->addWidget(scroll_, 1);
    root->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    footer->addStretch(1);
    done_ = new QPushButton(tr("Done"), this);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    // onClose_ may be empty, so it is checked before the call.
    connect(done_, &QPushButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    footer->addWidget(done_);
    root->addLayout(footer);
}

// Clicking the button keeps Return on the same path as a press of Done; every other key goes to
// the base class.
void WhatsNewView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ovrik::ui
