#include "ui/settings/InlineShortcutEditor.h"

#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/PaneWidgets.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

// The look while recording: a red record symbol and the hint on the accent fill. A click on any
// part of it cancels. It asks for its hint's whole width and takes what the editor has; short of
// that the hint is shortened, and said whole by its tool tip.
class RecordingPill : public QAbstractButton {
public:
    explicit RecordingPill(QString hint, QString toolTip, QWidget* parent = nullptr)
        : QAbstractButton(parent), toolTip_(std::move(toolTip)) {
        setText(std::move(hint));
        setFont(hintFont());
        setToolTip(toolTip_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }
    static QString defaultToolTip() { return QStringLiteral("Type a shortcut, or press Esc to cancel"); }
    static QFont hintFont() { return TextStyles::font(TextStyle::caption); }
    // The width of the pill showing `hint` whole.
    static int widthFor(const QString& hint) {
        const QFontMetricsF fm(hintFont());
        return static_cast<int>(std::ceil(6 + fm.height() + 4 + fm.horizontalAdvance(hint) + 6)) + 1;
    }
    // The widest of the hints a recording shows.
    static int widest() {
        int out = 0;
        for (const char* hint :
             {ShortcutCapture::kTypeHint, ShortcutCapture::kModifierHint, ShortcutCapture::kTakenHint})
            out = std::max(out, widthFor(QString::fromUtf8(hint)));
        return out;
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {widthFor(text()), static_cast<int>(std::ceil(2 + fm.height() + 2))};
    }
    // The symbol and the first letters of the hint.
    QSize minimumSizeHint() const override {
        return {std::min(sizeHint().width(), widthFor(QStringLiteral("Type\u2026"))), sizeHint().height()};
    }
    bool isShortened() const { return width() < widthFor(text()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        setToolTip(isShortened() && toolTip_ == defaultToolTip() ? text() : toolTip_);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(DesignPaint::roundedRect(QRectF(rect()), 5), toQColor(DesignSystem::Colors::accentFill()));
        const QFontMetricsF fm(font());
        const double symbol = fm.height() * 0.85;
        const QRectF symbolRect(6, (height() - symbol) / 2, symbol, symbol);
        // It says the editor records: as strong as it must be to be seen on the accent's tint.
        SymbolCatalog::paint(p, QStringLiteral("record.circle"), symbolRect,
                             TextStyles::visibleOnTint(toQColor(Color::system(SystemColor::red)),
                                                       toQColor(DesignSystem::Colors::accentFill())));
        // The hint sits on the accent's tint, darker than the card the secondary level is made for.
        p.setPen(TextStyles::readableOnTint(TextStyles::secondary(),
                                            toQColor(DesignSystem::Colors::accentFill())));
        p.setFont(hintFont());
        const QRectF textRect(symbolRect.right() + 4, 0, width() - symbolRect.right() - 4 - 6, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QString toolTip_;
};

// Room around the caps and the link for the focus ring.
constexpr int kRingMargin = 2;

// The shortcut's caps as one flat button.
class KeyCapsButton : public QAbstractButton {
public:
    KeyCapsButton(const std::vector<std::string>& tokens, bool isEnabled, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        auto* caps = new KeyCapView(tokens, 1, isEnabled, false, this);
        caps->setAttribute(Qt::WA_TransparentForMouseEvents);
        caps_ = caps;
        setAccessibleName(caps->accessibleName());
        setToolTip(QStringLiteral("Click to change this shortcut"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        resize(sizeHint());
    }
    QSize sizeHint() const override { return caps_->sizeHint() + QSize(2 * kRingMargin, 2 * kRingMargin); }
    KeyCapView* caps() const { return caps_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!DesignPaint::showsFocus(*this))
            return;
        QPainter p(this);
        DesignPaint::focusRing(p, DesignPaint::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6));
    }
    void resizeEvent(QResizeEvent*) override {
        caps_->setGeometry(rect().adjusted(kRingMargin, kRingMargin, -kRingMargin, -kRingMargin));
    }

private:
    KeyCapView* caps_;
};

// The empty state: a link in the accent colour that records a shortcut. Not a push button, so in a
// dialog it never becomes the default that Return presses.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFont(TextStyles::font(TextStyle::callout));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Record a shortcut"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * (kRingMargin + 2), fm.height() + 2 * kRingMargin};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = TextStyles::link();
        if (isDown())
            ink.setAlphaF(0.6f);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (DesignPaint::showsFocus(*this))
            DesignPaint::focusRing(p, DesignPaint::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5));
    }
};

} // namespace

InlineShortcutEditor::InlineShortcutEditor(Binding<Tokens> tokens,
                                           std::shared_ptr<platform::LocalKeyMonitor> keys, bool isEnabled,
                                           QString emptyLabel, QWidget* parent)
    : QWidget(parent), tokens_(std::move(tokens)), isEnabled_(isEnabled), emptyLabel_(std::move(emptyLabel)),
      capture_(std::move(keys)), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Asks for the room of its resting look and can grow up to the recording hint's whole width
    // (see setReservesHintRoom). Neither depends on the look, so starting or ending a recording
    // moves nothing beside it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The control at the trailing edge, where the caps and the pill's end stay put.
    layout_->addStretch(1);
    // As tall as the key caps in every look, so a row keeps its height when recording starts or
    // ends, or when a shortcut is set for the first time.
    const KeyCapView probe({"control", "a"}, 1, true, false);
    setFixedHeight(probe.sizeHint().height() + 2 * kRingMargin);
    // Why the last recording ended without a chord (another program took it), beside the control.
    const Color orange = Color::system(SystemColor::orange);
    auto* notice = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                   QString::fromUtf8(ShortcutCapture::kTakenNotice), orange,
                                   TextStyles::font(TextStyle::caption), toQColor(orange), this);
    notice->label()->setWordWrap(false);
    notice_ = notice;
    notice_->setToolTip(QString::fromUtf8(ShortcutCapture::kTakenExplanation));
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->hide();
    layout_->addWidget(notice_, 0, Qt::AlignVCenter);
    captureConnection_ = capture_.changed.connect([this] { rebuild(); });
    // Leaving the program for another one ends a recording: the chord would go to that program.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            capture_.cancel();
    });
    rebuild();
}

InlineShortcutEditor::~InlineShortcutEditor() {
    captureConnection_.disconnect();
    capture_.cancel();
}

void InlineShortcutEditor::refresh() {
    rebuild();
}

void InlineShortcutEditor::setShortcutEnabled(bool isEnabled) {
    if (isEnabled_ == isEnabled)
        return;
    isEnabled_ = isEnabled;
    rebuild();
}

InlineShortcutEditor::Look InlineShortcutEditor::look() const {
    if (capture_.isRecording())
        return Look::recording;
    return tokens_.get && !tokens_.get().empty() ? Look::keyCaps : Look::emptyLink;
}

void InlineShortcutEditor::hideEvent(QHideEvent* event) {
    capture_.cancel();
    QWidget::hideEvent(event);
}

void InlineShortcutEditor::startRecording() {
    auto set = tokens_.set;
    capture_.start([set](const Tokens& recorded) {
        if (set)
            set(recorded);
    });
}

void InlineShortcutEditor::rebuild() {
    if (control_) {
        control_->hide();
        // The old control may be the receiver of the click or key that got us here.
        control_->deleteLater();
        control_ = nullptr;
    }
    notice_->setVisible(!capture_.isRecording() && !capture_.notice().empty());
    switch (look()) {
    case Look::recording: {
        const bool taken = capture_.hint() == ShortcutCapture::kTakenHint;
        auto* pill = new RecordingPill(QString::fromStdString(capture_.hint()),
                                       taken ? QString::fromUtf8(ShortcutCapture::kTakenExplanation)
                                             : RecordingPill::defaultToolTip(),
                                       this);
        connect(pill, &QAbstractButton::clicked, this, [this] { capture_.cancel(); });
        control_ = pill;
        break;
    }
    case Look::keyCaps: {
        auto* button = new KeyCapsButton(tokens_.get(), isEnabled_, this);
        connect(button, &QAbstractButton::clicked, this, [this] { startRecording(); });
        control_ = button;
        break;
    }
    case Look::emptyLink: {
        auto* link = new LinkButton(emptyLabel_, this);
        connect(link, &QAbstractButton::clicked, this, [this] { startRecording(); });
        control_ = link;
        break;
    }
    }
    layout_->addWidget(control_, 0, Qt::AlignVCenter);
    control_->show();
    updateRoom();
}

int InlineShortcutEditor::restingWidth() const {
    int width = 0;
    if (tokens_.get && !tokens_.get().empty())
        width = KeyCapView(tokens_.get(), 1, isEnabled_, false).sizeHint().width() + 2 * kRingMargin;
    else
        width = LinkButton(emptyLabel_, nullptr).sizeHint().width();
    if (!capture_.isRecording() && !capture_.notice().empty())
        width += notice_->sizeHint().width() + layout_->spacing();
    return width;
}

void InlineShortcutEditor::updateRoom() {
    restingWidth_ = restingWidth();
    setMaximumWidth(std::max(restingWidth_, RecordingPill::widest()));
    updateGeometry();
}

void InlineShortcutEditor::setReservesHintRoom(bool reserves) {
    reservesHintRoom_ = reserves;
    updateGeometry();
}

QSize InlineShortcutEditor::sizeHint() const {
    return {reservesHintRoom_ ? maximumWidth() : restingWidth_, minimumHeight()};
}

QSize InlineShortcutEditor::minimumSizeHint() const {
    return {restingWidth_, minimumHeight()};
}

void InlineShortcutEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The caps, the link and the hints are measured in the font of the moment.
    if (event->type() == QEvent::FontChange)
        updateRoom();
}

} // namespace ovrik
