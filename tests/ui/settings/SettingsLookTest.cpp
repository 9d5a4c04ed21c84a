// The settings window as a user sees it: every pane at the smallest and the default window size,
// in the four desktop looks of DesktopLook.h (Breeze, Blue Grey, Breeze Dark, Near Black, as the
// toolkit's KDE platform theme gives them), with every card inside the visible column, every text
// readable on its background, every symbol, outline and track standing out from it, and a scroll
// extent that ends with the content. Each view is also written to out/settings/ for people to
// look at.
#include "core/apps/SystemPermissions.h"
#include "core/config/SettingsStore.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/SettingsLayout.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "core/updates/UpdateChecker.h"
#include "core/windows/ElementSearch.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimUserDefaults.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/design/ControlText.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/AppearanceSettingsView.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/ConfigFileBannerView.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/SearchSwitchSettingsView.h"
#include "ui/settings/SettingsPaneView.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/ThemeSwatchCard.h"

#include "../design/DesktopLook.h"
#include "../design/ReadableTexts.h"
#include "PaneInspection.h"
#include "ServedSettings.h"
#include "SettingsFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace ovrik {
namespace {

using test::DesktopLook;
using test::Look;
using test::lookName;

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `top` with its opacity laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double contrast(const QColor& text, const QColor& background) {
    const double a = luminance(over(text, background)), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct SettingsLookTest : testing::Test, test::ServedSettings {

    std::unique_ptr<SettingsView> open(SettingsPane pane, QSize size) {
        auto view =
            std::make_unique<SettingsView>(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        view->resize(size);
        view->show();
        // The desktops are read off the main queue; then the layout settles.
        QApplication::processEvents();
        fixture.runtime->runDue();
        QApplication::processEvents();
        return view;
    }

    static QString paneName(SettingsPane pane) {
        return QString::fromUtf8(SettingsPanes::info(pane).rawValue.data());
    }
};

constexpr QSize kSmallest(720, 500);
constexpr QSize kDefault(1040, 720);

// The vertical scroll views of a pane that hold its content (not the desktop map's strip).
std::vector<QScrollArea*> contentScrolls(QWidget* pane) {
    std::vector<QScrollArea*> out;
    for (auto* area : pane->findChildren<QScrollArea*>())
        if (area->isVisible() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            out.push_back(area);
    return out;
}

// Visible widgets inside `area`'s content whose frame leaves its viewport at the left or right,
// skipping what a nested scroll view shows (it clips its own content).
QStringList outsideTheViewport(QScrollArea* area) {
    QStringList out;
    QWidget* viewport = area->viewport();
    const auto nested = area->widget()->findChildren<QScrollArea*>();
    for (auto* w : area->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (std::any_of(nested.begin(), nested.end(), [&](QScrollArea* n) {
                return n != area && n->isAncestorOf(w) && n->viewport() != w;
            }))
            continue;
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        if (r.left() < 0 || r.right() >= viewport->width())
            out << QStringLiteral("%1 %2 at %3..%4 of %5")
                       .arg(w->metaObject()->className(), w->objectName())
                       .arg(r.left())
                       .arg(r.right())
                       .arg(viewport->width());
    }
    return out;
}

// Cards of a pane's column that are not as wide as the header's content above them (its title
// block, padded 20 on each side), with or without the scroll bar.
QStringList narrowerThanTheHeader(QScrollArea* area, QWidget* header) {
    QStringList out;
    const int left = header->mapToGlobal(QPoint(20, 0)).x();
    const int right = header->mapToGlobal(QPoint(header->width() - 20, 0)).x();
    for (auto* card : area->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!card->isVisible() || !(dynamic_cast<SettingsCard*>(card) || dynamic_cast<CardSurface*>(card)))
            continue;
        const int l = card->mapToGlobal(QPoint(0, 0)).x(),
                  r = card->mapToGlobal(QPoint(card->width(), 0)).x();
        if (std::abs(l - left) > 1 || std::abs(r - right) > 1)
            out << QStringLiteral("card at %1..%2, header %3..%4").arg(l).arg(r).arg(left).arg(right);
    }
    return out;
}

TEST_F(SettingsLookTest, EveryPaneFitsAndReadsAtBothSizesInEveryLook) {
    const QString dir = QStringLiteral(OVRIK_SOURCE_DIR) + "/out/settings";
    QDir().mkpath(dir);
    for (Look which : {Look::light, Look::lightBlue, Look::dark, Look::darker}) {
        DesktopLook look(which);
        SCOPED_TRACE(test::schemeOf(which).name);
        for (QSize size : {kSmallest, kDefault}) {
            for (SettingsPane pane : SettingsPanes::allCases) {
                const QString name = QStringLiteral("%1-%2x%3-%4")
                                         .arg(lookName(which))
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(paneName(pane));
                SCOPED_TRACE(name.toStdString());
                auto view = open(pane, size);
                // Rows that wrap their text take their heights.
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                EXPECT_TRUE(view->grab().save(dir + "/" + name + ".png"));
                for (QScrollArea* area : contentScrolls(view->paneView())) {
                    EXPECT_EQ(outsideTheViewport(area).join("; ").toStdString(), "");
                    EXPECT_EQ(narrowerThanTheHeader(area, view->header()).join("; ").toStdString(), "");
                }
                EXPECT_LE(view->header()->geometry().right(), view->width());
                EXPECT_EQ(test::unreadableTexts(*view).join("; ").toStdString(), "");
                EXPECT_EQ(test::unreadablePaintedTexts(*view).join("; ").toStdString(), "");
                EXPECT_EQ(test::unseenParts(*view).join("; ").toStdString(), "");
            }
        }
    }
}

// A card pane's scroll view ends with its last card and the column's bottom padding, whatever
// width gives the theme grid its columns.
TEST_F(SettingsLookTest, TheScrollExtentEndsAtTheLastCard) {
    for (SettingsPane pane : {SettingsPane::switcherAppearance, SettingsPane::searchSwitchAppearance,
                              SettingsPane::general, SettingsPane::help}) {
        for (QSize size : {kSmallest, kDefault, QSize(1600, 720)}) {
            SCOPED_TRACE(paneName(pane).toStdString() + " " + std::to_string(size.width()));
            auto view = open(pane, size);
            auto scrolls = contentScrolls(view->paneView());
            ASSERT_EQ(scrolls.size(), 1u);
            QWidget* content = scrolls[0]->widget();
            int lastBottom = 0;
            for (auto* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    lastBottom = std::max(lastBottom, child->geometry().bottom());
            const int viewport = scrolls[0]->viewport()->height();
            const int padding = content->layout()->contentsMargins().bottom();
            // Either everything fits, or the extent is the content itself.
            EXPECT_LE(content->height(), std::max(viewport, lastBottom + 1 + padding));
        }
    }
}

// The view's pixels over the window colour, as the screen shows them.
QImage onWindow(const QImage& picture) {
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

// How many pixels of two pictures of one control differ by at least the 3:1 that marks on a
// control need to be seen.
int visiblyChangedPixels(const QImage& before, const QImage& after) {
    int n = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            n += contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0 ? 1 : 0;
    return n;
}

// The Tab stops met from `first`, in order, until the walk comes round.
std::vector<QWidget*> tabWalk(QWidget* first) {
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    for (QWidget* w = QApplication::focusWidget();
         w && std::find(stops.begin(), stops.end(), w) == stops.end() && stops.size() < 300;
         w = QApplication::focusWidget()) {
        stops.push_back(w);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    return stops;
}

// What a stop is placed in: the viewport of the innermost scroll view around it, or its window.
QWidget* spaceOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            return area->viewport();
        if (p->isWindow())
            return p;
    }
    return w;
}

// Pairs of stops, one after the other, where Tab goes up the screen or leftwards along a row (two
// stops are in a row when each one's middle is within the other's height), and scroll views that
// Tab leaves and comes back to.
QStringList outOfReadingOrder(const std::vector<QWidget*>& stops) {
    QStringList out;
    auto name = [](QWidget* w) {
        return QStringLiteral("%1 \"%2\"")
            .arg(w->metaObject()->className(),
                 w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName());
    };
    std::vector<QWidget*> spaces;
    for (size_t i = 0; i < stops.size(); ++i) {
        QWidget* space = spaceOf(stops[i]);
        if (spaces.empty() || spaces.back() != space) {
            // Back into a page is right only after a page inside it.
            const auto last = std::find(spaces.rbegin(), spaces.rend(), space);
            if (last != spaces.rend() && !std::all_of(spaces.rbegin(), last, [space](QWidget* later) {
                    return space->isAncestorOf(later);
                }))
                out << "back into a page at " + name(stops[i]);
            spaces.push_back(space);
        }
        if (i == 0 || spaceOf(stops[i - 1]) != space)
            continue;
        const QRect a(stops[i - 1]->mapTo(space, QPoint(0, 0)), stops[i - 1]->size());
        const QRect b(stops[i]->mapTo(space, QPoint(0, 0)), stops[i]->size());
        const int ca = a.center().y(), cb = b.center().y();
        const bool row = ca >= b.top() && ca <= b.bottom() && cb >= a.top() && cb <= a.bottom();
        if (row ? b.left() <= a.left() : cb <= ca)
            out << name(stops[i - 1]) + " then " + name(stops[i]);
    }
    return out;
}

// The stops of `window` whose picture with the keyboard focus differs from the one without in
// fewer than 12 pixels that stand out 3:1 from what was there. With `pictures`, each focused
// picture is written there, numbered.
QStringList unmarkedStops(QWidget* window, const std::vector<QWidget*>& stops, const QString& pictures = {}) {
    QStringList unmarked;
    for (size_t i = 0; i < stops.size(); ++i) {
        QWidget* w = stops[i];
        w->setFocus(Qt::TabFocusReason);
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        const QImage focused = onWindow(w->grab().toImage());
        if (!pictures.isEmpty())
            focused.save(QStringLiteral("%1-%2.png").arg(pictures).arg(i));
        w->clearFocus();
        const QImage plain = onWindow(w->grab().toImage());
        if (visiblyChangedPixels(plain, focused) < 12)
            unmarked << QStringLiteral("%1 \"%2\"")
                            .arg(w->metaObject()->className(),
                                 w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName());
    }
    return unmarked;
}

// Every control Tab reaches shows that it has the focus, in every look: its picture with the
// keyboard focus differs from the one without in pixels that stand out 3:1 from what was there.
TEST_F(SettingsLookTest, EveryTabStopShowsAFocusMark) {
    for (Look look : {Look::light, Look::lightBlue, Look::dark, Look::darker}) {
        DesktopLook desktopLook(look);
        for (SettingsPane pane : SettingsPanes::allCases) {
            SCOPED_TRACE(std::string(lookName(look)) + " " + paneName(pane).toStdString());
            auto view = open(pane, kDefault);
            QApplication::setActiveWindow(view.get());
            view->sidebar()->setFocus(Qt::TabFocusReason);
            std::vector<QWidget*> stops;
            for (QWidget* w = QApplication::focusWidget();
                 w && std::find(stops.begin(), stops.end(), w) == stops.end() && stops.size() < 200;
                 w = QApplication::focusWidget()) {
                stops.push_back(w);
                QTest::keyClick(w, Qt::Key_Tab);
            }
            // Help has nothing to press; the others have their controls.
            EXPECT_GT(stops.size(), pane == SettingsPane::help ? 0u : 1u);
            const QString pictures = pane == SettingsPane::searchSwitchBehavior
                                         ? QStringLiteral("%1/renders/focus-%2")
                                               .arg(QStringLiteral(OVRIK_BINARY_DIR), lookName(look))
                                         : QString();
            EXPECT_EQ(unmarkedStops(view.get(), stops, pictures).join("; ").toStdString(), "");
        }
    }
}

// Every choice of every drop-down shows whole, in the closed box and in its open list, at both
// sizes and in both looks, also where the desktop gives menus their own font, as desktop themes do
// (the open list is drawn in it).
TEST_F(SettingsLookTest, EveryDropDownShowsEachChoiceWhole) {
    const QFont base = QApplication::font();
    QFont menus = base, large = base;
    menus.setPointSizeF(base.pointSizeF() + 2);
    large.setPointSizeF(base.pointSizeF() + 4);
    for (int fonts : {0, 1, 2, 3}) {
        const bool ownMenuFont = fonts == 1;
        if (ownMenuFont) {
            QApplication::setFont(menus, "QMenu");
            QApplication::setFont(menus, "QComboMenuItem");
        }
        if (fonts == 2) {
            QApplication::setFont(base, "QMenu");
            QApplication::setFont(base, "QComboMenuItem");
            QApplication::setFont(large);
        }
        if (fonts == 3)
            QApplication::setFont(base);
        for (Look look : {Look::light, Look::darker}) {
            DesktopLook desktopLook(look);
            for (QSize size : {kSmallest, kDefault}) {
                for (SettingsPane pane : SettingsPanes::allCases) {
                    SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4 %5")
                                     .arg(lookName(look))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(paneName(pane))
                                     .arg(fonts == 1   ? "menu font"
                                          : fonts == 2 ? "large font"
                                          : fonts == 3 ? "font changed while open"
                                                       : "")
                                     .toStdString());
                    auto view = open(pane, size);
                    if (fonts == 3) {
                        // The desktop's theme tool changes the font while the window is open.
                        QApplication::setFont(large);
                        for (int i = 0; i < 5; ++i)
                            QApplication::processEvents();
                    }
                    QStringList cut;
                    for (QComboBox* box : view->paneView()->findChildren<QComboBox*>()) {
                        if (!box->isVisible())
                            continue;
                        QStyleOptionComboBox option;
                        option.initFrom(box);
                        option.editable = box->isEditable();
                        option.subControls = QStyle::SC_All;
                        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                         QStyle::SC_ComboBoxEditField, box);
                        box->showPopup();
                        QAbstractItemView* list = box->view();
                        for (int i = 0; i < box->count(); ++i) {
                            const int icon = box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4;
                            if (box->fontMetrics().horizontalAdvance(box->itemText(i)) + icon > field.width())
                                cut << QStringLiteral("\"%1\" in the closed %2")
                                           .arg(box->itemText(i), box->accessibleName());
                            const QModelIndex index =
                                list->model()->index(i, box->modelColumn(), list->rootIndex());
                            if (list->sizeHintForIndex(index).width() > list->viewport()->width())
                                cut << QStringLiteral("\"%1\" in the open %2 (%3 of %4)")
                                           .arg(box->itemText(i), box->accessibleName())
                                           .arg(list->sizeHintForIndex(index).width())
                                           .arg(list->viewport()->width());
                        }
                        box->hidePopup();
                    }
                    EXPECT_EQ(cut.join("; ").toStdString(), "");
                    if (fonts == 3)
                        QApplication::setFont(base);
                }
            }
        }
    }
    QApplication::setFont(base);
}

// The first column, from the left, where text is drawn in the middle rows of `image`: where a
// pixel differs clearly from the one just inside the frame on its row.
int firstTextColumn(const QImage& image, int from) {
    for (int x = from + 1; x < image.width(); ++x)
        for (int y = image.height() / 2 - 3; y <= image.height() / 2 + 3; ++y) {
            const QColor a = image.pixelColor(x, y), b = image.pixelColor(from, y);
            if (std::abs(a.lightness() - b.lightness()) > 60)
                return x;
        }
    return -1;
}

// A drop-down's text starts where a text field's does, well clear of its border, in the style of
// the desktop and in one that puts a drop-down's text against its border, light and dark.
TEST_F(SettingsLookTest, DropDownTextStartsWhereTextFieldTextDoes) {
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_TRUE(windows);
    for (Look look : {Look::light, Look::darker}) {
        DesktopLook desktopLook(look);
        for (QStyle* style : {QApplication::style(), windows.get()}) {
            SCOPED_TRACE(std::string(lookName(look)) + " " + style->name().toStdString());
            auto view = open(SettingsPane::switcherAppearance, kDefault);
            QComboBox* box = nullptr;
            for (QComboBox* b : view->paneView()->findChildren<QComboBox*>())
                if (b->accessibleName() == "Color scheme")
                    box = b;
            ASSERT_TRUE(box);
            ASSERT_EQ(box->currentText(), "System");
            box->setStyle(style);
            QLineEdit field("System", box->parentWidget());
            field.setStyle(style);
            field.setFont(box->font());
            field.resize(box->size());
            control_text::pad(field);
            const int frame = 2;
            const QImage boxImage = box->grab().toImage(), fieldImage = field.grab().toImage();
            const int boxText = firstTextColumn(boxImage, frame),
                      fieldText = firstTextColumn(fieldImage, frame);
            EXPECT_GE(fieldText, control_text::kLeft);
            EXPECT_NEAR(boxText, fieldText, 1);
            boxImage.save(QStringLiteral("%1/renders/drop-down-text-%2-%3.png")
                              .arg(QStringLiteral(OVRIK_BINARY_DIR), lookName(look), style->name()));
        }
    }
}

// A chord held on a focused control is the user's shortcut, not a press of the control: Space,
// Return and Enter with a modifier leave switches, theme swatches and menus as they were, while
// the bare key still acts.
TEST_F(SettingsLookTest, KeysWithModifiersNeverActOnTheFocusedControl) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> chords[] = {
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_Space, Qt::MetaModifier},
        {Qt::Key_Space, Qt::ShiftModifier},
        {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
    };
    struct Case {
        SettingsPane pane;
        const char* what;
        std::function<QAbstractButton*(QWidget*)> find;
    };
    const Case cases[] = {
        {SettingsPane::searchSwitchBehavior, "the search switcher's switch",
         [](QWidget* pane) { return static_cast<QAbstractButton*>(pane->findChild<GradientSwitch*>()); }},
        {SettingsPane::switcherAppearance, "a theme swatch that is not selected",
         [](QWidget* pane) -> QAbstractButton* {
             for (auto* swatch : pane->findChildren<ThemeSwatchCard*>())
                 if (swatch->isVisible() && !swatch->isChecked())
                     return swatch;
             return nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = open(c.pane, kDefault);
        QApplication::setActiveWindow(view.get());
        QAbstractButton* control = c.find(view->paneView());
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        const bool before = control->isChecked();
        for (auto [key, modifiers] : chords) {
            QTest::keyClick(control, key, modifiers);
            EXPECT_EQ(control->isChecked(), before) << key << " " << modifiers;
        }
        QTest::keyClick(control, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_NE(control->isChecked(), before) << "the bare Space acts";
    }
    // A drop-down opens on the bare Space only.
    auto view = open(SettingsPane::switcherAppearance, kDefault);
    QApplication::setActiveWindow(view.get());
    auto* menu = view->paneView()->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(menu->view()->isVisible());
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_TRUE(menu->view()->isVisible());
    menu->hidePopup();
}

// The accent as text: links such as "Set Shortcut", the current desktop's badge and its tile
// read at 4.5:1 on what lies behind them in light and dark looks, the deep selection blues of a
// theme tool among them. Measured on the pixels as drawn: the strongest ink in the control against
// its most common colour.
TEST_F(SettingsLookTest, LinkTextAndBadgesReadInEveryLook) {
    for (Look look : {Look::light, Look::lightBlue, Look::dark, Look::darker}) {
        DesktopLook desktopLook(look);
        SCOPED_TRACE(lookName(look));
        auto view = open(SettingsPane::desktops, kDefault);
        const QImage screen = view->grab().toImage();
        auto inkContrast = [&](QWidget* w, int inset) {
            const QRect r =
                QRect(w->mapTo(view.get(), QPoint(0, 0)), w->size()).adjusted(inset, inset, -inset, -inset);
            std::map<QRgb, int> counts;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ++counts[screen.pixel(x, y)];
            const QColor background(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                        return a.second < b.second;
                                    })->first);
            double best = 1;
            for (const auto& [rgb, n] : counts)
                best = std::max(best, contrast(QColor(rgb), background));
            return best;
        };
        int links = 0, badges = 0;
        for (auto* link : view->paneView()->findChildren<QAbstractButton*>())
            if (link->isVisible() && link->text() == "Set Shortcut") {
                ++links;
                EXPECT_GE(inkContrast(link, 2), 4.5) << "Set Shortcut";
            }
        for (auto* badge : view->paneView()->findChildren<QWidget*>("badge"))
            if (badge->isVisible()) {
                ++badges;
                // Inside the current badge's accent border.
                EXPECT_GE(inkContrast(badge, 2), 4.5) << "badge";
            }
        EXPECT_GT(links, 0);
        EXPECT_GT(badges, 0);
        // Painted accents without a widget of their own share the one colour.
        const QColor window = QApplication::palette().color(QPalette::Window);
        EXPECT_GE(contrast(TextStyles::link(), window), 4.5);
        EXPECT_GE(contrast(TextStyles::link(), over(toQColor(DesignSystem::Colors::fill()), window)), 4.5);
    }
}

// A note about the file that comes, changes or goes while the user works leaves the rows of the
// pane where they were on the screen: the page scrolls by the note's height.
TEST_F(SettingsLookTest, TheFileNoteMovesNoRowUnderThePointer) {
    auto view = open(SettingsPane::general, kSmallest);
    auto scrolls = contentScrolls(view->paneView());
    ASSERT_EQ(scrolls.size(), 1u);
    QScrollBar* bar = scrolls[0]->verticalScrollBar();
    // Scrolled by more than a note's height, so that the note's coming can move the page.
    ASSERT_GT(bar->maximum(), 150);
    bar->setValue(150);
    QApplication::processEvents();
    // A switch in sight, as the pointer would be over it.
    GradientSwitch* target = nullptr;
    for (auto* s : view->paneView()->findChildren<GradientSwitch*>())
        if (s->isVisible() && s->mapTo(scrolls[0]->viewport(), QPoint(0, 0)).y() > 100) {
            target = s;
            break;
        }
    ASSERT_NE(target, nullptr);
    const int y = target->mapTo(view.get(), QPoint(0, 0)).y();
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };

    // Part of the file cannot be used: the note comes.
    fixture.fs->write(
        test::SettingsFixture::kConfigPath,
        R"({"options": {"hud-placement": "left"}, "spaces": [{"position": 0, "shortcut": ["control", "1"]}]})");
    fixture.runtime->advanceSeconds(0.5);
    settle();
    ASSERT_TRUE(view->fileBanner()->isVisible());
    EXPECT_EQ(target->mapTo(view.get(), QPoint(0, 0)).y(), y) << "a note came";
    // A change made elsewhere in the window saves; the note now names the copy kept of the old file.
    fixture.store->optionBinding(&Options::alwaysShowSwitcher).set(true);
    settle();
    ASSERT_FALSE(view->fileBanner()->dismissButton()->isHidden());
    EXPECT_EQ(target->mapTo(view.get(), QPoint(0, 0)).y(), y) << "the note changed";
    view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/settings-file-note-in-place.png");
    view->fileBanner()->dismissButton()->click();
    settle();
    EXPECT_FALSE(view->fileBanner()->isVisible());
    EXPECT_EQ(target->mapTo(view.get(), QPoint(0, 0)).y(), y) << "the note went";
}

// A pane chosen in the sidebar opens at its top, whichever pane was shown before it and however
// tall the window is.
TEST_F(SettingsLookTest, EveryPaneOpensAtItsTop) {
    for (QSize size : {kSmallest, kDefault, QSize(1440, 900)}) {
        auto view = open(SettingsPane::home, size);
        SettingsSidebar* sidebar = view->sidebar();
        int scrolling = 0;
        for (SettingsPane pane : SettingsPanes::allCases) {
            SCOPED_TRACE(paneName(pane).toStdString() + " at " + std::to_string(size.height()));
            const QRect row = sidebar->visualItemRect(sidebar->item(sidebar->rowOf(pane)));
            QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, row.center());
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
                fixture.runtime->runDue();
            }
            ASSERT_EQ(view->selection(), pane);
            for (QScrollArea* area : contentScrolls(view->paneView())) {
                scrolling += area->verticalScrollBar()->maximum() > 0 ? 1 : 0;
                EXPECT_EQ(area->verticalScrollBar()->value(), 0)
                    << "of " << area->verticalScrollBar()->maximum();
            }
        }
        // Both appearance panes and help are taller than the window even at its largest here.
        EXPECT_GE(scrolling, 3);
    }
}

// Recording a desktop's shortcut shows its hint in the room the shortcut had: the desktop's title
// beside it keeps its width and its whole text.
TEST_F(SettingsLookTest, TheRecordingHintLeavesTheDesktopTitleWhole) {
    for (QSize size : {kSmallest, kDefault}) {
        SCOPED_TRACE(size.width());
        auto view = open(SettingsPane::desktops, size);
        int rows = 0;
        for (auto* recorder : view->paneView()->findChildren<InlineShortcutEditor*>("recorder")) {
            if (!recorder->isVisible())
                continue;
            auto* title = recorder->parentWidget()->findChild<ElidedLabel*>("title");
            ASSERT_NE(title, nullptr);
            const int width = title->width();
            const QString shown = title->text();
            EXPECT_EQ(shown, title->fullText());
            static_cast<QAbstractButton*>(recorder->control())->click();
            QApplication::processEvents();
            ASSERT_EQ(recorder->look(), InlineShortcutEditor::Look::recording);
            EXPECT_EQ(title->width(), width);
            EXPECT_EQ(title->text(), shown);
            if (rows == 0 && size == kSmallest)
                view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) +
                                  "/renders/settings-desktops-recording.png");
            recorder->capture().cancel();
            QApplication::processEvents();
            ++rows;
        }
        EXPECT_GT(rows, 1);
    }
}

// Texts that come and go with what the user does read like the rest: the hint on the recording
// pill's accent fill and the failed paste's error, in every look; the pill's record symbol stands
// out from its fill. The labels among them are checked with the pane; the pill paints its own
// text, measured on its pixels drawn at twice the size.
TEST_F(SettingsLookTest, HintsAndErrorsReadInEveryLook) {
    std::dynamic_pointer_cast<sim::SimClipboard>(fixture.services.clipboard)->content = "not a theme";
    // A theme of its own, so that its code can be shared and another pasted.
    fixture.store->update([](Config& c) {
        c.options.appearance.themePreset = ThemePreset::tokyoNight;
        c.palette.appearance.themePreset = ThemePreset::tokyoNight;
    });
    for (Look look : {Look::light, Look::lightBlue, Look::dark, Look::darker}) {
        DesktopLook desktopLook(look);
        SCOPED_TRACE(lookName(look));
        {
            auto view = open(SettingsPane::desktops, kDefault);
            InlineShortcutEditor* recorder = nullptr;
            for (auto* r : view->paneView()->findChildren<InlineShortcutEditor*>("recorder"))
                if (r->isVisible() && !recorder)
                    recorder = r;
            ASSERT_NE(recorder, nullptr);
            static_cast<QAbstractButton*>(recorder->control())->click();
            QApplication::processEvents();
            ASSERT_EQ(recorder->look(), InlineShortcutEditor::Look::recording);
            QWidget* pill = recorder->control();
            QPixmap picture(pill->size() * 2);
            picture.setDevicePixelRatio(2);
            pill->render(&picture);
            const QImage image = picture.toImage();
            // Right of the record symbol, inside the fill's rounded ends.
            const QRect text = QRect(2 * (pill->height() + 6), 4, 2 * (pill->width() - pill->height() - 12),
                                     2 * pill->height() - 8);
            EXPECT_GE(test::paintedTextContrast(image, text), 4.5) << "the recording hint";
            // The red record symbol says it records: at the pill's left end, on its accent fill.
            const QImage screen = pill->grab().toImage();
            EXPECT_GE(test::symbolContrast(screen, QRect(4, 2, pill->height() - 2, pill->height() - 4)), 3)
                << "the record symbol";
            EXPECT_EQ(test::unseenParts(*view).join("; ").toStdString(), "");
            EXPECT_EQ(test::unreadableTexts(*view).join("; ").toStdString(), "");
            image.save(QStringLiteral("%1/renders/settings-recording-hint-%2.png")
                           .arg(QStringLiteral(OVRIK_BINARY_DIR), lookName(look)));
            recorder->capture().cancel();
        }
        for (SettingsPane pane : {SettingsPane::switcherAppearance, SettingsPane::searchSwitchAppearance}) {
            auto view = open(pane, kSmallest);
            AppearanceSettingsView* appearance = dynamic_cast<AppearanceSettingsView*>(view->paneView());
            for (auto* w : view->paneView()->findChildren<QWidget*>())
                if (!appearance)
                    appearance = dynamic_cast<AppearanceSettingsView*>(w);
            ASSERT_NE(appearance, nullptr);
            appearance->pasteButton()->click();
            QApplication::processEvents();
            ASSERT_FALSE(appearance->pasteError()->isHidden());
            ASSERT_TRUE(appearance->pasteError()->isVisible());
            // The error in sight, as the pane shows it beside the button.
            for (QScrollArea* area : contentScrolls(view->paneView()))
                area->ensureWidgetVisible(appearance->pasteError());
            QApplication::processEvents();
            EXPECT_EQ(test::unreadableTexts(*view).join("; ").toStdString(), "");
            view->grab().save(QStringLiteral("%1/renders/settings-paste-error-%2-%3.png")
                                  .arg(QStringLiteral(OVRIK_BINARY_DIR), lookName(look), paneName(pane)));
        }
    }
}

// The sheets read and show their parts like the panes, in every look: adding a shortcut (and the
// list of applications it browses), editing one (its caps, and the pill while it records),
// excluding an application from the search switcher, and the question before a deletion.
TEST_F(SettingsLookTest, EverySheetReadsAndShowsItsPartsInEveryLook) {
    for (Look which : {Look::light, Look::lightBlue, Look::dark, Look::darker}) {
        DesktopLook look(which);
        SCOPED_TRACE(std::string(lookName(which)) + " " + test::schemeOf(which).name);
        std::vector<std::pair<QString, QPointer<QWidget>>> shown;
        auto check = [&](QWidget* sheet, const QString& what) {
            ASSERT_NE(sheet, nullptr) << what.toStdString();
            SCOPED_TRACE(what.toStdString());
            sheet->show();
            QApplication::processEvents();
            EXPECT_EQ(test::unreadableTexts(*sheet).join("; ").toStdString(), "");
            EXPECT_EQ(test::unreadablePaintedTexts(*sheet).join("; ").toStdString(), "");
            EXPECT_EQ(test::unseenParts(*sheet).join("; ").toStdString(), "");
            test::renderedAtDouble(*sheet).save(
                QStringLiteral("%1/renders/settings-sheet-%2-%3.png")
                    .arg(QStringLiteral(OVRIK_BINARY_DIR), lookName(which), what));
            // Each control Tab reaches shows its focus, as in the panes.
            QApplication::setActiveWindow(sheet);
            QWidget* first = nullptr;
            for (QWidget* w : sheet->findChildren<QWidget*>())
                if (!first && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                    !w->focusProxy())
                    first = w;
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(unmarkedStops(sheet, tabWalk(first)).join("; ").toStdString(), "");
        };
        auto view = open(SettingsPane::shortcuts, kDefault);
        auto* pane = dynamic_cast<ApplicationsSettingsView*>(view->paneView());
        ASSERT_NE(pane, nullptr);
        view->addAppRequested().set(true);
        QApplication::processEvents();
        AppBindingEditorView* add = pane->editorSheet();
        check(add, "add");
        add->browseButton()->click();
        check(add->entryPicker(), "browse");
        add->entryPicker()->reject();
        add->reject();
        QApplication::processEvents();
        for (auto* edit : pane->findChildren<QAbstractButton*>())
            if (edit->accessibleName() == "Edit Files shortcut") {
                edit->click();
                break;
            }
        AppBindingEditorView* edit = pane->editorSheet();
        check(edit, "edit");
        static_cast<QAbstractButton*>(edit->recorder()->control())->click();
        QApplication::processEvents();
        ASSERT_EQ(edit->recorder()->look(), InlineShortcutEditor::Look::recording);
        check(edit, "edit-recording");
        edit->recorder()->capture().cancel();
        edit->reject();
        QApplication::processEvents();
        for (auto* remove : pane->findChildren<QAbstractButton*>())
            if (remove->accessibleName() == "Delete Files shortcut") {
                remove->click();
                break;
            }
        QApplication::processEvents();
        QMessageBox* question = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                question = box;
        check(question, "delete");
        if (question)
            question->reject();

        auto behavior = open(SettingsPane::searchSwitchBehavior, kDefault);
        SearchSwitchSettingsView* search = nullptr;
        for (auto* w : behavior->findChildren<QWidget*>())
            if (!search)
                search = dynamic_cast<SearchSwitchSettingsView*>(w);
        ASSERT_NE(search, nullptr);
        search->excludeButton()->click();
        QApplication::processEvents();
        check(search->entryPicker(), "exclude");
        if (search->entryPicker())
            search->entryPicker()->reject();
        QApplication::processEvents();
    }
}

// A row for a position no longer on the desktop is set like a live one: the same title font, its
// key caps ending where a live row's do.
TEST_F(SettingsLookTest, RowsOfGoneDesktopsLineUpWithLiveOnes) {
    auto view = open(SettingsPane::desktops, kDefault);
    QWidget* pane = view->paneView();
    QWidget* stale = pane->findChild<QWidget*>("stale:7");
    QWidget* live = pane->findChild<QWidget*>("row:1");
    ASSERT_NE(stale, nullptr);
    ASSERT_NE(live, nullptr);
    auto* staleTitle = stale->findChild<QLabel*>("title");
    auto* liveTitle = live->findChild<QLabel*>("title");
    ASSERT_NE(staleTitle, nullptr);
    ASSERT_NE(liveTitle, nullptr);
    EXPECT_EQ(staleTitle->font().pointSizeF(), liveTitle->font().pointSizeF());
    EXPECT_EQ(staleTitle->font().weight(), liveTitle->font().weight());
    auto visibleCaps = [](QWidget* row) -> KeyCapView* {
        for (auto* caps : row->findChildren<KeyCapView*>())
            if (caps->isVisible())
                return caps;
        return nullptr;
    };
    KeyCapView* staleCaps = visibleCaps(stale);
    KeyCapView* liveCaps = visibleCaps(live);
    ASSERT_NE(staleCaps, nullptr);
    ASSERT_NE(liveCaps, nullptr);
    auto rightEdge = [&](QWidget* w) { return w->mapTo(pane, QPoint(w->width(), 0)).x(); };
    EXPECT_NEAR(rightEdge(staleCaps), rightEdge(liveCaps), 1);
}

// A binding with a name far too long for the column is shortened on Help as on the Shortcuts pane:
// every Help card keeps the column's width and every key cap stays in sight, at the smallest size
// too.
TEST_F(SettingsLookTest, HelpShortensALongApplicationName) {
    Config config = test::showcase();
    config.applications["A remarkably long application name that no column could ever hold whole"] = {
        "org.example.long", {"control", "option", "l"}, true};
    fixture.editFile(config);
    for (QSize size : {kSmallest, kDefault}) {
        SCOPED_TRACE(size.width());
        auto view = open(SettingsPane::help, size);
        auto scrolls = contentScrolls(view->paneView());
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(outsideTheViewport(scrolls[0]).join("; ").toStdString(), "");
        EXPECT_EQ(narrowerThanTheHeader(scrolls[0], view->header()).join("; ").toStdString(), "");
        int caps = 0;
        QWidget* live = view->paneView()->findChild<QWidget*>("yourShortcuts");
        ASSERT_NE(live, nullptr);
        for (auto* cap : live->findChildren<KeyCapView*>()) {
            if (!cap->isVisible())
                continue;
            ++caps;
            const int right = cap->mapToGlobal(QPoint(cap->width(), 0)).x();
            QWidget* viewport = scrolls[0]->viewport();
            EXPECT_LE(right, viewport->mapToGlobal(QPoint(viewport->width(), 0)).x());
        }
        EXPECT_GT(caps, 3);
        if (size == kSmallest)
            view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/settings-help-long-name.png");
    }
}

// Every pane can be read from the keyboard alone: Tab reaches the page of a pane taller than the
// window, whose arrows, Page Up, Page Down, Home and End then scroll it while the sidebar keeps its
// selection.
TEST_F(SettingsLookTest, EveryPaneScrollsFromTheKeyboard) {
    int pages = 0;
    for (SettingsPane pane : SettingsPanes::allCases) {
        SCOPED_TRACE(paneName(pane).toStdString());
        auto view = open(pane, kSmallest);
        QApplication::setActiveWindow(view.get());
        const int row = view->sidebar()->currentRow();
        const auto stops = tabWalk(view->sidebar());
        for (QScrollArea* area : contentScrolls(view->paneView())) {
            QScrollBar* bar = area->verticalScrollBar();
            if (bar->maximum() == 0)
                continue;
            ++pages;
            ASSERT_NE(std::find(stops.begin(), stops.end(), area), stops.end())
                << "Tab never reaches the page";
            area->setFocus(Qt::TabFocusReason);
            QTest::keyClick(area, Qt::Key_PageDown);
            EXPECT_GT(bar->value(), 0);
            QTest::keyClick(area, Qt::Key_End);
            EXPECT_EQ(bar->value(), bar->maximum());
            QTest::keyClick(area, Qt::Key_Home);
            EXPECT_EQ(bar->value(), 0);
            QTest::keyClick(area, Qt::Key_Down);
            EXPECT_GT(bar->value(), 0);
            QTest::keyClick(area, Qt::Key_PageUp);
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(view->sidebar()->currentRow(), row);
            if (pane == SettingsPane::help) {
                view->setAttribute(Qt::WA_KeyboardFocusChange);
                view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/settings-help-page-focus.png");
            }
        }
    }
    // Help, both appearance panes and the general one at least.
    EXPECT_GE(pages, 4);
}

// Tab goes through each pane and sheet as it is read: top to bottom, and left to right along a
// row, one scroll view's content at a time.
TEST_F(SettingsLookTest, TabFollowsTheScreenInEveryPaneAndSheet) {
    installed->add(test::entry("xcalc", "XCalc"));
    for (QSize size : {kSmallest, kDefault}) {
        for (SettingsPane pane : SettingsPanes::allCases) {
            SCOPED_TRACE(paneName(pane).toStdString() + " at " + std::to_string(size.width()));
            auto view = open(pane, size);
            QApplication::setActiveWindow(view.get());
            auto stops = tabWalk(view->sidebar());
            stops.erase(std::remove(stops.begin(), stops.end(), view->sidebar()), stops.end());
            EXPECT_EQ(outOfReadingOrder(stops).join("; ").toStdString(), "");
            EXPECT_GT(stops.size(), 0u);
        }
    }
    // The sheets of the Shortcuts pane: adding, editing and browsing for an application.
    auto view = open(SettingsPane::shortcuts, kDefault);
    auto* pane = dynamic_cast<ApplicationsSettingsView*>(view->paneView());
    ASSERT_NE(pane, nullptr);
    auto checkSheet = [](QWidget* sheet, const char* what) {
        SCOPED_TRACE(what);
        sheet->show();
        QApplication::setActiveWindow(sheet);
        QApplication::processEvents();
        QWidget* first = nullptr;
        for (QWidget* w : sheet->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
                first = w;
                break;
            }
        if (!first) {
            ADD_FAILURE() << "nothing to Tab to";
            return std::vector<QWidget*>{};
        }
        const auto stops = tabWalk(first);
        EXPECT_EQ(outOfReadingOrder(stops).join("; ").toStdString(), "");
        EXPECT_GT(stops.size(), 3u);
        return stops;
    };
    view->addAppRequested().set(true);
    AppBindingEditorView* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    const auto stops = checkSheet(sheet, "add");
    // The shortcut comes before the buttons under the form.
    auto at = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) - stops.begin(); };
    EXPECT_LT(at(sheet->recorder()->control()), at(sheet->cancelButton()));
    EXPECT_LT(at(sheet->cancelButton()), at(sheet->saveButton()));
    sheet->browseButton()->click();
    ASSERT_NE(sheet->entryPicker(), nullptr);
    checkSheet(sheet->entryPicker(), "browse");
    sheet->entryPicker()->reject();
    sheet->reject();
    QApplication::processEvents();
    for (auto* edit : pane->findChildren<QAbstractButton*>())
        if (edit->accessibleName() == "Edit Files shortcut") {
            edit->click();
            break;
        }
    ASSERT_NE(pane->editorSheet(), nullptr);
    checkSheet(pane->editorSheet(), "edit");
    pane->editorSheet()->reject();
}

// The Edit sheet's shortcut caps stand in one place, at the row's trailing edge as the switch
// under them: when the sheet first shows, while it records, after a recording is cancelled, and in
// a second sheet, in the toolkit's font and in a larger desktop font, whose form labels are whole.
TEST_F(SettingsLookTest, TheEditSheetsCapsStayInOnePlace) {
    const QFont base = QApplication::font();
    QFont desktops(QStringLiteral("DejaVu Sans"));
    desktops.setPointSizeF(12);
    for (const QFont& font : {base, desktops}) {
        QApplication::setFont(font);
        SCOPED_TRACE(font.pointSizeF());
        auto view = open(SettingsPane::shortcuts, kSmallest);
        auto* pane = dynamic_cast<ApplicationsSettingsView*>(view->paneView());
        ASSERT_NE(pane, nullptr);
        auto capsEdge = [](AppBindingEditorView* sheet) {
            QWidget* caps = sheet->recorder()->control();
            return caps->mapTo(sheet, QPoint(caps->width(), 0)).x();
        };
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            for (auto* edit : pane->findChildren<QAbstractButton*>())
                if (edit->accessibleName() == "Edit Files shortcut") {
                    edit->click();
                    break;
                }
            AppBindingEditorView* sheet = pane->editorSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->show();
            QApplication::processEvents();
            ASSERT_EQ(sheet->recorder()->look(), InlineShortcutEditor::Look::keyCaps);
            // The form's labels are whole in either font.
            QStringList cut;
            for (auto* label : sheet->findChildren<QLabel*>())
                if (label->isVisible() && !label->wordWrap() && label->width() < label->sizeHint().width())
                    cut << label->text();
            EXPECT_EQ(cut.join("; ").toStdString(), "");
            const int first = capsEdge(sheet);
            GradientSwitch* enabled = sheet->enabledSwitch();
            EXPECT_NEAR(first, enabled->mapTo(sheet, QPoint(enabled->width(), 0)).x(), 4);
            static_cast<QAbstractButton*>(sheet->recorder()->control())->click();
            QApplication::processEvents();
            ASSERT_EQ(sheet->recorder()->look(), InlineShortcutEditor::Look::recording);
            EXPECT_EQ(capsEdge(sheet), first) << "the recording pill's end";
            sheet->recorder()->capture().cancel();
            QApplication::processEvents();
            ASSERT_EQ(sheet->recorder()->look(), InlineShortcutEditor::Look::keyCaps);
            EXPECT_EQ(capsEdge(sheet), first) << "after the recording";
            sheet->reject();
            QApplication::processEvents();
        }
    }
    QApplication::setFont(base);
}

// A note about the file that comes while a pane is read from its top leaves the pane at its top,
// its first heading in sight; a note replaced by a shorter one moves no row under the pointer.
TEST_F(SettingsLookTest, ANoteLeavesThePaneTopInSightAndAShorterOneMovesNoRow) {
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    for (QSize size : {kSmallest, kDefault}) {
        SCOPED_TRACE(size.width());
        auto view = open(SettingsPane::general, size);
        auto scrolls = contentScrolls(view->paneView());
        ASSERT_EQ(scrolls.size(), 1u);
        QScrollBar* bar = scrolls[0]->verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        QWidget* viewport = scrolls[0]->viewport();
        QWidget* firstCard = nullptr;
        for (auto* card : scrolls[0]->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (card->isVisible() && (!firstCard || card->y() < firstCard->y()))
                firstCard = card;
        ASSERT_NE(firstCard, nullptr);

        // A trailing comma saved in the file: it cannot be used, and the note says so.
        fixture.fs->write(test::SettingsFixture::kConfigPath, R"({"options": {"hud-placement": "left"},})");
        fixture.runtime->advanceSeconds(0.5);
        settle();
        ASSERT_TRUE(view->fileBanner()->isVisible());
        EXPECT_EQ(bar->value(), 0);
        EXPECT_GE(firstCard->mapTo(viewport, QPoint(0, 0)).y(), 0) << "the first card is scrolled away";
        if (size == kSmallest)
            view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/settings-note-at-top.png");

        // A file partly used: a longer note, replaced by a shorter one once a change is saved.
        fixture.fs->write(
            test::SettingsFixture::kConfigPath,
            R"({"options": {"hud-placement": "left"}, "spaces": [{"position": 0, "shortcut": ["control", "1"]}, {"position": -1, "shortcut": ["control", "2"]}]})");
        fixture.runtime->advanceSeconds(0.5);
        settle();
        GradientSwitch* target = nullptr;
        for (auto* s : view->paneView()->findChildren<GradientSwitch*>())
            if (s->isVisible() && s->mapTo(viewport, QPoint(0, 0)).y() > 0) {
                target = s;
                break;
            }
        ASSERT_NE(target, nullptr);
        const int y = target->mapTo(view.get(), QPoint(0, 0)).y();
        const int lines = static_cast<int>(view->fileBanner()->lineLabels().size());
        fixture.store->optionBinding(&Options::alwaysShowSwitcher).set(true);
        settle();
        ASSERT_FALSE(view->fileBanner()->dismissButton()->isHidden());
        EXPECT_LT(view->fileBanner()->lineLabels().size(), static_cast<size_t>(lines))
            << "not a shorter note";
        EXPECT_EQ(target->mapTo(view.get(), QPoint(0, 0)).y(), y) << "a shorter note came";
        view->fileBanner()->dismissButton()->click();
        settle();
    }
}

struct HeldChords : UnavailableShortcuts {
    std::vector<ParsedShortcut> held;
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return held; }
};

// Help's list of the user's shortcuts says which ones do nothing now: a chord another program
// holds, a desktop that is not there. Desktop rows and the search switcher's have their own symbols
// and start their names where the applications' do.
TEST_F(SettingsLookTest, HelpSaysWhichShortcutsDoNothingNow) {
    auto held = std::make_shared<HeldChords>();
    held->held = {*ParsedShortcut::parse({"option", "t"}), *ParsedShortcut::parse({"option", "f"})};
    fixture.services.unavailableShortcuts = held;
    auto view = open(SettingsPane::help, kDefault);
    QWidget* live = view->paneView()->findChild<QWidget*>("yourShortcuts");
    ASSERT_NE(live, nullptr);
    std::map<QString, QString> why;
    std::vector<int> nameStarts;
    for (auto* row : live->findChildren<QWidget*>("liveRow")) {
        auto* name = dynamic_cast<ElidedLabel*>(row->findChild<QLabel*>());
        ASSERT_NE(name, nullptr);
        auto* note = row->findChild<ElidedLabel*>("why");
        why[name->fullText()] = note ? note->fullText() : QString();
        nameStarts.push_back(name->mapTo(live, QPoint(0, 0)).x());
        EXPECT_EQ(row->findChildren<QWidget*>("placeholder").size() +
                      row->findChildren<QWidget*>("symbol").size() +
                      row->findChildren<QWidget*>("appIcon").size(),
                  1u);
    }
    // Files is held by another program; Terminal's binding is off, so it asks for nothing.
    EXPECT_EQ(why["Files"], ApplicationShortcuts::kUnavailableNote);
    EXPECT_EQ(why["Terminal"], "");
    EXPECT_EQ(why["Firefox"], "");
    EXPECT_EQ(why["Desktop 1"], "");
    EXPECT_EQ(why["Desktop 7"], "No such desktop right now");
    EXPECT_EQ(live->findChildren<QWidget*>("symbol").size(), 3u + 1u);
    ASSERT_FALSE(nameStarts.empty());
    EXPECT_EQ(*std::min_element(nameStarts.begin(), nameStarts.end()),
              *std::max_element(nameStarts.begin(), nameStarts.end()));
    QApplication::processEvents();
    view->grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/settings-help-idle-shortcuts.png");
}

// The shortcut recorders in `root` (a class without a meta-object of its own, so looked for by type).
std::vector<InlineShortcutEditor*> recordersIn(QWidget& root) {
    std::vector<InlineShortcutEditor*> out;
    for (auto* child : root.findChildren<QWidget*>())
        if (auto* recorder = dynamic_cast<InlineShortcutEditor*>(child))
            out.push_back(recorder);
    return out;
}

// The names beside each shortcut recorder of `pane` that are shortened though their row has room
// for them whole, that room being the name's own and what the recorder holds beyond its caps.
// A name that is rightly shortened says itself whole in its tool tip.
QStringList namesCutBesideRoom(QWidget& pane) {
    QStringList out;
    for (auto* recorder : recordersIn(pane)) {
        if (!recorder->isVisible())
            continue;
        const int spare = recorder->width() - recorder->control()->width();
        for (auto* child : recorder->parentWidget()->findChildren<QLabel*>()) {
            auto* label = dynamic_cast<ElidedLabel*>(child);
            if (!label || !label->isVisible() || label->text() == label->fullText())
                continue;
            const int needs = static_cast<int>(
                std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->fullText())));
            if (needs <= label->width() + spare)
                out << QStringLiteral("%1 (%2 of %3 px, %4 beside)")
                           .arg(label->fullText())
                           .arg(label->width())
                           .arg(needs)
                           .arg(spare);
            else if (label->toolTip() != label->fullText())
                out << label->fullText() + QStringLiteral(" (no tool tip)");
        }
    }
    return out;
}

// The recording hints of `pane`'s recorders that are not shown whole: the first one, then the one
// asking for a modifier after a key without one.
QStringList hintsCut(QWidget& pane, sim::SimLocalKeyMonitor& keys) {
    QStringList out;
    auto check = [&](InlineShortcutEditor* recorder) {
        QWidget* pill = recorder->control();
        if (recorder->look() != InlineShortcutEditor::Look::recording)
            out << QStringLiteral("not recording");
        else if (pill->width() < pill->sizeHint().width())
            out << QStringLiteral("%1 px of %2 in %3")
                       .arg(pill->width())
                       .arg(pill->sizeHint().width())
                       .arg(recorder->parentWidget()->objectName());
    };
    // Held weakly: a pane may make its rows again when a recording ends.
    std::vector<QPointer<InlineShortcutEditor>> recorders;
    for (auto* recorder : recordersIn(pane))
        recorders.emplace_back(recorder);
    for (const auto& recorder : recorders) {
        if (!recorder || !recorder->isVisible())
            continue;
        static_cast<QAbstractButton*>(recorder->control())->click();
        QApplication::processEvents();
        check(recorder);
        keys.press(40, "k");
        QApplication::processEvents();
        if (recorder->capture().hint() != ShortcutCapture::kModifierHint)
            out << QStringLiteral("no modifier hint");
        check(recorder);
        if (recorder)
            recorder->capture().cancel();
        QApplication::processEvents();
    }
    return out;
}

// The room, in pixels, that a button shows between its icon or symbol and its text: from the last
// column of its first run of ink (the icon) to the next column with ink (the text's first letter),
// in its picture as the screen shows it, in the middle rows inside its frame. Ink is what stands
// out 2:1 from its row's colour just inside the frame (a gradient fill changes less than that
// along a row). -1 without both.
int iconTextGap(QAbstractButton& button) {
    const QImage image = onWindow(button.grab().toImage());
    const int left = 3, right = image.width() - 3;
    const int top = image.height() / 5, bottom = image.height() - image.height() / 5;
    std::vector<bool> ink(image.width(), false);
    for (int y = top; y < bottom; ++y) {
        const QColor row = image.pixelColor(left, y);
        for (int x = left; x < right; ++x)
            if (contrast(image.pixelColor(x, y), row) >= 2)
                ink[x] = true;
    }
    int x = left;
    while (x < right && !ink[x])
        ++x;
    while (x < right && ink[x])
        ++x;
    const int iconEnd = x;
    while (x < right && !ink[x])
        ++x;
    return x < right && iconEnd < right ? x - iconEnd : -1;
}

// Every button with an icon or a symbol and a text keeps the kit's room between the two ("Add
// Shortcut", "Refresh", "Exclude an App…", Check for Updates, Export and Import Settings, a shared
// theme's Copy), in the toolkit's font and in a desktop's 12 point DejaVu Sans, light and dark.
TEST_F(SettingsLookTest, IconsKeepTheirRoomFromTheirLabels) {
    const QFont base = QApplication::font();
    QFont desktops(QStringLiteral("DejaVu Sans"));
    desktops.setPointSizeF(12);
    int measured = 0;
    for (const QFont& font : {base, desktops}) {
        QApplication::setFont(font);
        for (Look which : {Look::light, Look::dark}) {
            DesktopLook look(which);
            for (SettingsPane pane : SettingsPanes::allCases) {
                SCOPED_TRACE(paneName(pane).toStdString() + " " + lookName(which) + " " +
                             std::to_string(font.pointSizeF()));
                auto view = open(pane, kDefault);
                QStringList tight;
                for (auto* button : view->findChildren<QAbstractButton*>()) {
                    auto* gradient = dynamic_cast<GradientButton*>(button);
                    const bool pictured = gradient ? !gradient->symbol().isEmpty() : !button->icon().isNull();
                    if (!button->isVisible() || button->text().isEmpty() || !pictured)
                        continue;
                    ++measured;
                    const int gap = iconTextGap(*button);
                    // The first letter's softened edge may reach a pixel into the room.
                    const int wanted = control_text::iconGap(button->font()) - 1;
                    if (gap < wanted)
                        tight << QStringLiteral("\"%1\" %2 of %3").arg(button->text()).arg(gap).arg(wanted);
                }
                EXPECT_EQ(tight.join("; ").toStdString(), "");
            }
        }
    }
    QApplication::setFont(base);
    // The header's two, the excluding button and General's three, in each font and look.
    EXPECT_GE(measured, 2 * 2 * 6);

    // A dialog's buttons, which the toolkit makes with the desktop's icons when its theme asks for
    // them (as the KDE theme does): the window gives them their room too.
    struct IconsOnButtons : QProxyStyle {
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override {
            return hint == SH_DialogButtonBox_ButtonsHaveIcons
                       ? 1
                       : QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    IconsOnButtons style;
    auto view = open(SettingsPane::shortcuts, kDefault);
    auto* dialog = new QDialog(view.get());
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->setStyle(&style);
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    (new QVBoxLayout(dialog))->addWidget(buttons);
    dialog->show();
    QApplication::processEvents();
    for (auto* button : buttons->buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_FALSE(button->icon().isNull());
        EXPECT_GE(iconTextGap(*button), control_text::iconGap(button->font()) - 1);
    }
    dialog->hide();
    buttons->setStyle(nullptr);
}

// The desktop's own font, larger than the toolkit's default as a theme tool sets it, is the body
// text of every pane: each label keeps its proportion to it, no title or name is shortened where
// the window has room for it, and every button keeps room around its text.
TEST_F(SettingsLookTest, TheDesktopsFontSetsOneScaleAndTextFits) {
    const QFont base = QApplication::font();
    auto labelSizes = [](QWidget* root) {
        std::vector<double> out;
        for (auto* label : root->findChildren<QLabel*>())
            // A label that shrinks its font to the room it has does so in either font.
            if (label->isVisible() && !label->text().isEmpty() && !dynamic_cast<ShrinkingLabel*>(label))
                out.push_back(QFontInfo(label->font()).pixelSize());
        return out;
    };
    auto& keys = *std::dynamic_pointer_cast<sim::SimLocalKeyMonitor>(fixture.services.localKeys);
    std::map<std::pair<int, int>, std::vector<double>> plain;
    int recorders = 0;
    for (QSize size : {kSmallest, kDefault})
        for (SettingsPane pane : SettingsPanes::allCases) {
            auto view = open(pane, size);
            plain[{size.width(), static_cast<int>(pane)}] = labelSizes(view->paneView());
            if (size == kDefault) {
                SCOPED_TRACE(paneName(pane).toStdString() + " in the toolkit's font");
                EXPECT_EQ(hintsCut(*view->paneView(), keys).join("; ").toStdString(), "");
                recorders += static_cast<int>(recordersIn(*view->paneView()).size());
            }
        }
    // Desktops, applications and the search switcher's.
    EXPECT_GE(recorders, 3 + 3 + 1);

    QFont desktops(QStringLiteral("DejaVu Sans"));
    desktops.setPointSizeF(12);
    QApplication::setFont(desktops);
    const double scale = QFontInfo(desktops).pixelSize() / double(QFontInfo(base).pixelSize());
    for (QSize size : {kSmallest, kDefault}) {
        for (SettingsPane pane : SettingsPanes::allCases) {
            SCOPED_TRACE(paneName(pane).toStdString() + " at " + std::to_string(size.width()));
            auto view = open(pane, size);
            view->grab().save(
                QStringLiteral(OVRIK_BINARY_DIR) +
                QStringLiteral("/renders/font-12-%1-%2.png").arg(size.width()).arg(paneName(pane)));
            // One scale: each label is as much larger as the desktop's font is.
            const auto sizes = labelSizes(view->paneView());
            const auto& before = plain[{size.width(), static_cast<int>(pane)}];
            ASSERT_EQ(sizes.size(), before.size());
            for (size_t i = 0; i < sizes.size(); ++i)
                EXPECT_NEAR(sizes[i] / before[i], scale, 0.12) << "label " << i;
            // At the default size every name has its room; at the smallest, a name beside a
            // shortcut recorder is shortened only where the row has no room for it, and the
            // recording hints are whole where the names leave them room.
            QStringList cut;
            if (size == kDefault)
                for (auto* child : view->paneView()->findChildren<QLabel*>())
                    if (auto* label = dynamic_cast<ElidedLabel*>(child))
                        if (label->isVisible() && label->text() != label->fullText())
                            cut << label->fullText();
            EXPECT_EQ(cut.join("; ").toStdString(), "");
            EXPECT_EQ(namesCutBesideRoom(*view->paneView()).join("; ").toStdString(), "");
            if (size == kDefault) {
                EXPECT_EQ(hintsCut(*view->paneView(), keys).join("; ").toStdString(), "");
            }
            QStringList tight;
            for (auto* button : view->findChildren<QPushButton*>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
                const int room =
                    button->width() - icon - button->fontMetrics().horizontalAdvance(button->text());
                if (room < 12)
                    tight << QStringLiteral("\"%1\" %2").arg(button->text()).arg(room);
            }
            EXPECT_EQ(tight.join("; ").toStdString(), "");
        }
    }
    QApplication::setFont(base);
}

} // namespace
} // namespace ovrik
