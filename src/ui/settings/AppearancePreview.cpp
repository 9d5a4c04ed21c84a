/*
 * Builds the live previews shown at the top of the appearance settings. PreviewBackdrop paints a
 * checkerboard under a colour wash. SchemedAppearance wraps the desktop's appearance so that only
 * the preview takes the edited theme's light or dark scheme. OverlayPreview owns that wrapper and
 * runs setAppearance: it stores the appearance, sets the scheme, rescales the appearance to
 * fitScale and hands it to the subclass's model. Its paintEvent renders the real overlay view into
 * an offscreen image placed in the middle of the stage. SwitcherPreview and PalettePreview each
 * supply a sample model, a view, a fit scale and, for the switcher, the backing painted under the
 * view.
 */
#include "ui/settings/AppearancePreview.h"

#include "core/palette/PaletteViewModel.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/theming/AppearanceTheme.h"
#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "ui/design/ThemeColor.h"
#include "ui/palette/PaletteView.h"
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QImage>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

// Copies the four channels field by field from the palette's colour type into the platform's.
platform::Rgba toRgba(const SystemPalette::Rgba& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

// Copies the four channels back from the platform's colour type into the palette's.
SystemPalette::Rgba fromRgba(const platform::Rgba& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

// The stage corner and the overlay's own corner radius at scale 1, as its panel draws it.
constexpr double kStageRadius = 12;
constexpr double kSwitcherBackingRadius = 18;

} // namespace

// ---- Backdrop ----

QColor PreviewBackdrop::squareColor(int row, int column) {
    // Squares whose row and column add up to an even number get 0.30 grey and the others 0.42, so
    // square (0, 0) at the top-left is the darker one.
    const double white = (row + column) % 2 == 0 ? 0.30 : 0.42;
    return QColor::fromRgbF(white, white, white);
}

void PreviewBackdrop::paint(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(Qt::NoPen);
    // The loops start at the rect's top-left and run while a square's start is still inside the
    // rect; the clip set above trims the last, partial squares.
    for (int row = 0; row * kSquare < rect.height(); ++row)
        for (int column = 0; column * kSquare < rect.width(); ++column)
            painter.fillRect(
                QRectF(rect.left() + column * kSquare, rect.top() + row * kSquare, kSquare, kSquare),
                squareColor(row, column));
    // The wash runs diagonally from the top-left to the bottom-right, with each stop at 0.45
    // opacity so the checkerboard still shows through.
    QLinearGradient wash(rect.topLeft(), rect.bottomRight());
    const SystemPalette palette = SystemPalette::current();
    wash.setColorAt(0, toQColor(Color::system(SystemColor::blue, 0.45), palette));
    wash.setColorAt(0.5, toQColor(Color::system(SystemColor::purple, 0.45), palette));
    wash.setColorAt(1, toQColor(Color::system(SystemColor::teal, 0.45), palette));
    painter.fillRect(rect, wash);
    painter.restore();
}

// ---- The scheme of the edited theme ----

namespace {

// Fills a palette look from the live desktop values, then lets SystemPalette lay the requested
// scheme over it. It runs on every text-colour query, so a desktop change is picked up without any
// cached state.
SystemPalette::Look schemedLook(const platform::SystemAppearance& desktop,
                                std::optional<ColorScheme> scheme) {
    SystemPalette::Look look;
    look.dark = desktop.isDark();
    look.accent = fromRgba(desktop.accentColor());
    look.primaryText = fromRgba(desktop.primaryTextColor());
    look.secondaryText = fromRgba(desktop.secondaryTextColor());
    return SystemPalette(look).inScheme(scheme).look();
}

} // namespace

bool SchemedAppearance::isDark() const {
    // A set scheme decides alone; with no scheme the desktop's own dark setting is used.
    return scheme_ ? *scheme_ == ColorScheme::dark : desktop_->isDark();
}

platform::Rgba SchemedAppearance::primaryTextColor() const {
    return toRgba(schemedLook(*desktop_, scheme_).primaryText);
}

platform::Rgba SchemedAppearance::secondaryTextColor() const {
    return toRgba(schemedLook(*desktop_, scheme_).secondaryText);
}

// ---- The stage ----

OverlayPreview::OverlayPreview(double stageHeight, double stagePadding,
                               std::shared_ptr<platform::SystemAppearance> desktop, QWidget* parent)
    : QWidget(parent), system_(std::make_shared<SchemedAppearance>(std::move(desktop))),
      stageHeight_(stageHeight), stagePadding_(stagePadding) {
    // The preview takes no mouse input and no focus, so clicks and keys never reach the overlay
    // view drawn inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(static_cast<int>(std::lround(stageHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Repaints whenever the desktop's appearance changes; the returned handle is kept in
    // observation_ for as long as the widget lives.
    observation_ = system_->observe([this] { update(); });
}

OverlayPreview::~OverlayPreview() = default;

void OverlayPreview::setStageHeight(double height) {
    // Returning on an unchanged height skips the re-layout and the new scale pass below.
    if (height == stageHeight_)
        return;
    stageHeight_ = height;
    setFixedHeight(static_cast<int>(std::lround(height)));
    // The scale follows the stage.
    if (appearance_)
        setAppearance(*appearance_);
    update();
}

QSize OverlayPreview::sizeHint() const {
    // 480 is only the preferred width; the size policy lets the width expand, while the height
    // stays the stage's.
    return {480, static_cast<int>(std::lround(stageHeight_))};
}

QSize OverlayPreview::minimumSizeHint() const {
    return {0, static_cast<int>(std::lround(stageHeight_))};
}

void OverlayPreview::setAppearance(const Appearance& appearance) {
    // Stored so that setStageHeight can run this again at the new scale.
    appearance_ = appearance;
    // The scheme comes from the edited appearance itself; the size setting never reaches the
    // preview. The overlay lays itself out at the preview's scale, as it does at any size
    // setting: its text is set and hinted at the size it is seen, where a copy shrunk from its
    // full size came out soft and broken.
    system_->setScheme(resolved(appearance).preferredScheme);
    Appearance seen = appearance;
    seen.scale = fitScale();
    applyAppearance(seen);
    update();
}

QRectF OverlayPreview::overlayRect() const {
    QWidget* view = overlay();
    // Activating the layout first makes the view's size reflect the appearance it was just given.
    // Without it, the rect would lag one change behind.
    if (view && view->layout())
        view->layout()->activate();
    const QSizeF size = view ? QSizeF(view->size()) : QSizeF();
    // Centres the view's size in the widget. With no view, the size is empty and the rect is a
    // point at the centre.
    return QRectF(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size);
}

void OverlayPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF stage(rect());
    const QPainterPath shape = theme_drawing::roundedRect(stage, kStageRadius);
    p.setClipPath(shape);
    PreviewBackdrop::paint(p, stage);
    QWidget* view = overlay();
    const QRectF target = overlayRect();
    // The pixels of what is painted on: the screen, or a picture of the preview.
    const double dpr = std::max(1.0, p.deviceTransform().map(QLineF(0, 0, 1, 0)).length());
    const QSize pixels = (target.size() * dpr).toSize();
    if (view && !pixels.isEmpty()) {
        // The overlay as it draws itself, at its own size, onto a picture of the pixels the
        // preview shows. The picture keeps the overlay's own painting (its cached card, its
        // children) apart from the stage's clip.
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            QPainter q(&picture);
            q.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            paintUnderlay(q, QRectF(QPointF(0, 0), target.size()));
            view->render(&q, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        // On whole device pixels, so the picture is copied, not resampled.
        const QPointF at = QPointF(std::round(target.left() * dpr), std::round(target.top() * dpr)) / dpr;
        // For example, a left edge of 100.25 at dpr 2 becomes round(200.5) = 201 device pixels,
        // which is 100.5 points.
        p.drawImage(QRectF(at, QSizeF(pixels) / dpr), picture);
    }
    // The outline is drawn unclipped and inset by half a pixel, with a half-pixel smaller radius,
    // so the 1-pixel pen lands fully inside the stage edge.
    p.setClipping(false);
    p.setPen(QPen(toQColor(DesignSystem::Colors::hairline(), SystemPalette::current()), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(theme_drawing::roundedRect(stage.adjusted(0.5, 0.5, -0.5, -0.5), kStageRadius - 0.5));
}

// ---- App Switcher ----

SwitcherPreview::SwitcherPreview(const Appearance& appearance, double stageHeight, double stagePadding,
                                 platform::Runtime& runtime,
                                 std::shared_ptr<platform::SystemAppearance> desktop, QWidget* parent)
    : OverlayPreview(stageHeight, stagePadding, std::move(desktop), parent), model_(makeModel()) {
    // The appearance is applied before the view exists, so the view starts from a model that
    // already holds it.
    setAppearance(appearance);
    view_ = std::make_unique<SwitcherView>(model_, runtime, system_, true);
    setAccessibleName({});
}

SwitcherPreview::~SwitcherPreview() = default;

std::shared_ptr<SwitcherViewModel> SwitcherPreview::makeModel() {
    auto model = std::make_shared<SwitcherViewModel>();
    // Programs a Linux desktop has.
    model->setAppName("Firefox");
    model->setAppIcon(platform::IconRef{"web-browser", {}});
    model->setItems(
        {{1, "Start Page \u2014 Mozilla Firefox"}, {2, "Ovrik - window switching"}, {3, "Downloads"}});
    // Both the selection and the current window are set to 1 in the sample model.
    model->setSelection(1);
    model->setCurrentWindowId(1);
    model->setIsPresented(true);
    return model;
}

double SwitcherPreview::fitScale(double stageHeight, double stagePadding) {
    const double s = 1;
    // s stays 1, so this gives the scale-1 fit. For the 184-high stage with padding 14: (184 − 28)
    // / 240 = 0.65. The width term is 440 / 428 ≈ 1.03, so it is capped at 1.0 and the result is
    // 0.65.
    return std::min((stageHeight - 2 * stagePadding) / (240 * s), std::min(440 / (400 * s + 28 * s), 1.0));
}

QWidget* SwitcherPreview::overlay() const {
    return view_.get();
}

void SwitcherPreview::applyAppearance(const Appearance& previewAppearance) {
    model_->setAppearance(previewAppearance);
}

void SwitcherPreview::paintUnderlay(QPainter& painter, const QRectF& rect) const {
    // Where the theme is the desktop's own material, the overlay's window paints it.
    if (view_ && view_->drawsBacking())
        theme_drawing::paintBacking(painter, rect, kSwitcherBackingRadius * fitScale(),
                                    view_->look().drawsDark, view_->look().backingOpacity);
}

// ---- Search Switcher ----

PalettePreview::PalettePreview(const Appearance& appearance, double stageHeight, double stagePadding,
                               platform::Runtime& runtime,
                               std::shared_ptr<platform::SystemAppearance> desktop, QWidget* parent)
    : OverlayPreview(stageHeight, stagePadding, std::move(desktop), parent), model_(makeModel()) {
    setAppearance(appearance);
    // Every callback is a no-op, so nothing done to the view can change the sample model or close
    // anything.
    PaletteViewCallbacks quiet;
    quiet.onMoveUp = [] {};
    quiet.onMoveDown = [] {};
    quiet.onCommit = [] {};
    quiet.onCancel = [] {};
    quiet.onPick = [](int) {};
    quiet.onQueryChanged = [] {};
    quiet.isPreview = true;
    view_ = std::make_unique<PaletteView>(model_, quiet, runtime, system_);
}

PalettePreview::~PalettePreview() = default;

std::shared_ptr<PaletteViewModel> PalettePreview::makeModel() {
    struct Sample {
        uint32_t id;
        const char* title;
        const char* app;
        const char* icon; // a name of the icon theme; none for the sixth
    };
    static constexpr Sample samples[] = {
        {1, "Start Page \u2014 Mozilla Firefox", "Firefox", "web-browser"},
        {2, "Ovrik - window switching", "Text Editor", "accessories-text-editor"},
        {3, "Downloads", "Files", "system-file-manager"},
        {4, "Inbox - 3 unread", "Thunderbird", "mail-unread"},
        {5, "Design review", "LibreOffice Impress", "x-office-presentation"},
        {6, "#general", "IRC", nullptr},
        {7, "Release checklist", "Calendar", "x-office-calendar"},
        {8, "Ovrik - main", "Terminal", "utilities-terminal"},
    };
    std::vector<PaletteItem> items;
    for (const Sample& s : samples) {
        PaletteItem item;
        item.id = s.id;
        item.windowTitle = s.title;
        item.appName = s.app;
        // The icon is set only when a name is given, so the sixth sample keeps an empty icon.
        if (s.icon)
            item.icon = platform::IconRef{s.icon, {}};
        items.push_back(std::move(item));
    }
    auto model = std::make_shared<PaletteViewModel>();
    model->setQuery("");
    model->setItems(PaletteItems(std::move(items)));
    model->setSelection(0);
    model->setPresented(true);
    return model;
}

double PalettePreview::fitScale(double stageHeight, double stagePadding) {
    const double s = 1;
    // For the 236-high stage with padding 16: (236 − 32) / 460 ≈ 0.443. The width term is 620 /
    // 640 = 0.96875, so the result is about 0.443.
    return std::min((stageHeight - 2 * stagePadding) / (460 * s), std::min(620 / (640 * s), 1.0));
}

QWidget* PalettePreview::overlay() const {
    return view_.get();
}

void PalettePreview::applyAppearance(const Appearance& previewAppearance) {
    model_->setAppearance(previewAppearance);
}

} // namespace ovrik
