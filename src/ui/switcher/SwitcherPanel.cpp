#include "ui/switcher/SwitcherPanel.h"

#include "core/switcher/PanelPlacement.h"
#include "ui/switcher/ScreenSpace.h"
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace ovrik {

namespace {

QRect primaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

} // namespace

// The panel as its presentation logic sees it. The window bypasses the window manager, which
// keeps it out of window cycling and shows it over whichever desktop is current; so it belongs
// to no one desktop, and the desktop queries have no answer.
class SwitcherPanel::Surface : public SwitcherPanelSurface {
public:
    explicit Surface(SwitcherPanel& panel) : panel_(panel) {}

    void syncAppearance() override { panel_.syncAppearance(); }
    void setFrame(const ScreenRect& frame) override {
        panel_.setGeometry(screen_space::toToolkit(frame, primaryGeometry()));
    }
    bool isFloating() const override { return panel_.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    void makeFloating() override {
        const bool shown = panel_.isVisible();
        panel_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown)
            panel_.show();
        panel_.raise();
    }
    void joinAllDesktops() override {}
    // Without a compositor the window's opacity property is read by nobody: it is kept here
    // rather than written to the server on every step.
    double alpha() const override { return panel_.compositing_ ? panel_.windowOpacity() : alpha_; }
    void setAlpha(double alpha) override {
        if (panel_.compositing_)
            panel_.setWindowOpacity(alpha);
        else
            alpha_ = alpha;
    }
    bool showsAlpha() const override { return panel_.compositing_; }
    void orderFront() override {
        panel_.show();
        panel_.raise();
    }
    void orderOut() override { panel_.hide(); }
    bool isVisible() const override { return panel_.isVisible(); }
    bool isOnScreen() const override {
        return panel_.isVisible() && panel_.windowHandle() && panel_.windowHandle()->isExposed();
    }
    uint64_t windowNumber() const override { return static_cast<uint64_t>(panel_.effectiveWinId()); }
    std::optional<std::vector<uint64_t>> desktopsOfWindow() const override { return std::nullopt; }
    std::optional<uint64_t> activeDesktop() const override { return std::nullopt; }
    void dropContent() override {
        delete panel_.view_;
        panel_.view_ = nullptr;
    }

private:
    SwitcherPanel& panel_;
    double alpha_ = 1;
};

SwitcherPanel::SwitcherPanel(std::shared_ptr<SwitcherViewModel> model, platform::Runtime& runtime,
                             std::shared_ptr<platform::SystemAppearance> system, bool compositing,
                             std::shared_ptr<SwitcherPictures> pictures,
                             std::shared_ptr<platform::ServerPictures> server)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                           Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      model_(std::move(model)), runtime_(runtime), system_(std::move(system)), compositing_(compositing),
      pictures_(std::move(pictures)), server_(std::move(server)), surface_(std::make_unique<Surface>(*this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground, compositing_);
    setFocusPolicy(Qt::NoFocus);
    resize(360, 120);
    build();
}

void SwitcherPanel::renew(std::shared_ptr<SwitcherViewModel> model) {
    Q_ASSERT(isSpent());
    presenter_.reset();
    model_ = std::move(model);
    build();
}

void SwitcherPanel::build() {
    view_ = new SwitcherView(model_, runtime_, system_, false, this);
    view_->setOpaqueOnly(!compositing_);
    if (pictures_)
        view_->setPictures(pictures_);
    view_->setServerPictures(server_);
    view_->move(0, 0);
    view_->installEventFilter(this);
    presenter_ = SwitcherPanelPresenter::create(runtime_, model_, *surface_);
}

SwitcherPanel::~SwitcherPanel() {
    // The presenter's delayed steps hold it weakly; it goes before the surface it drives.
    presenter_.reset();
}

void SwitcherPanel::present(HUDPlacement placement) {
    const QRect primary = primaryGeometry();
    std::vector<ScreenFrames> screens;
    std::optional<size_t> mainScreen;
    const auto qscreens = QGuiApplication::screens();
    for (qsizetype i = 0; i < qscreens.size(); ++i) {
        screens.push_back({screen_space::fromToolkit(qscreens[i]->geometry(), primary),
                           screen_space::fromToolkit(qscreens[i]->availableGeometry(), primary)});
        if (qscreens[i] == QGuiApplication::primaryScreen())
            mainScreen = static_cast<size_t>(i);
    }
    const auto target = panel_placement::targetScreen(
        placement, screens, screen_space::fromToolkit(QCursor::pos(), primary), mainScreen);
    std::optional<ScreenRect> visible;
    if (target) {
        visible = screens[*target].visibleFrame;
        model_->setMaxPanelHeight(panel_placement::maxPanelHeight(*visible));
    }
    QSize size(360, 120);
    if (view_)
        size = view_->sizeHint();
    presenter_->present(panel_placement::frame(visible, size.width(), size.height()));
}

void SwitcherPanel::dismiss(std::function<void()> then) {
    presenter_->dismiss(std::move(then));
}

void SwitcherPanel::teardown() {
    presenter_->teardown();
}

void SwitcherPanel::syncAppearance() {
    const double scale = model_->appearance().scale;
    backingRadius_ = 18 * scale;
    backingVisible_ = view_ && view_->drawsBacking();
    // The view fills the window and draws the backing under its card, so that a frame of its
    // entrance paints the window once.
    if (view_)
        view_->setWindowBacking({backingVisible_, backingRadius_});
    cutToCard();
    update();
}

void SwitcherPanel::cutToCard() {
    if (compositing_ || !view_)
        return;
    // Nothing blends the rounded corners with what is behind.
    setMask(theme_drawing::wholePixelsOfRoundedRect(view_->sizeHint(), backingRadius_));
}

bool SwitcherPanel::eventFilter(QObject* watched, QEvent* event) {
    // The card changed size while shown (the close key took a row): the window follows it, top
    // edge kept. A window left at the old size would keep, without a compositor, the old card's
    // pixels below the new one, where nothing of ours paints any more.
    if (watched == view_ && event->type() == QEvent::Resize && isVisible() && view_->size() != size()) {
        resize(view_->size());
        cutToCard();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ovrik
