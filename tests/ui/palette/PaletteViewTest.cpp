/*
 * Tests the palette view over a simulated runtime and system appearance. It covers how rows,
 * highlights, the footer count and empty texts render, and how the search field turns keys into
 * callbacks and query edits. It also checks how clicks, selection and scrolling interact, what
 * assistive technologies see, how the card covers what lies behind it, which scheme it draws in,
 * and how the entrance animates. A Recorder hands the view callbacks that log each call as a word,
 * so each test compares the log with the expected order. PNG renders are saved under the build
 * directory, but no check depends on them.
 */
#include "ui/palette/PaletteView.h"

#include "ui/palette/HighlightRuns.h"
#include "ui/palette/PaletteFooter.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/switcher/ThemeDrawing.h"

#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimSystemAppearance.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Builds a palette row with only its id, title and application name set.
PaletteItem row(uint32_t id, std::string title, std::string app) {
    PaletteItem it;
    it.id = id;
    it.windowTitle = std::move(title);
    it.appName = std::move(app);
    return it;
}

// Five rows: plain titles, an untitled row, a title written with UTF-8 escapes, and a title too
// long for one line.
std::vector<PaletteItem> sampleRows() {
    return {
        row(1, "Inbox \xE2\x80\x94 Thunderbird", "Thunderbird"),
        row(2, "Inbound shipments 2026.xlsx", "LibreOffice Calc"),
        row(3, "", "xterm"), // untitled: listed under its application's name
        row(4, "Caf\xC3\xA9 notes \xF0\x9F\x9A\x80 in Be\xCC\x81ziers", "Notes"),
        row(5,
            "A very long document title that goes on and on until it no longer fits on one line at all.txt",
            "Text Editor"),
    };
}

void saveRender(QWidget& w, const QString& name) {
    // Creates the renders directory if it is missing. grab() paints the widget and lays it out
    // first, which the tests rely on before measuring.
    QDir().mkpath(QStringLiteral(OVRIK_BINARY_DIR "/renders"));
    w.grab().save(QStringLiteral(OVRIK_BINARY_DIR "/renders/%1.png").arg(name));
}

// Sends one key press with no modifiers. text is what the key would insert, and it is left empty
// for navigation keys.
void sendKey(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

struct Recorder {
    std::vector<std::string> calls;
    // preview sets isPreview. Each callback appends a fixed word, and onPick also appends the
    // index it was given.
    PaletteViewCallbacks callbacks(bool preview = false) {
        PaletteViewCallbacks c;
        c.onMoveUp = [this] { calls.push_back("up"); };
        c.onMoveDown = [this] { calls.push_back("down"); };
        c.onCommit = [this] { calls.push_back("commit"); };
        c.onCancel = [this] { calls.push_back("cancel"); };
        c.onPick = [this](int i) { calls.push_back("pick " + std::to_string(i)); };
        c.onQueryChanged = [this] { calls.push_back("query"); };
        c.isPreview = preview;
        return c;
    }
};

class PaletteViewTest : public testing::Test {
protected:
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimSystemAppearance> system = std::make_shared<sim::SimSystemAppearance>(*runtime);
    std::shared_ptr<PaletteViewModel> model = std::make_shared<PaletteViewModel>();
    Recorder recorder;
};

} // namespace

// highlightRanges turns character positions into half-open UTF-16 ranges [start, end) and merges
// neighbouring ones; for example, positions 0 and 1 of "abc" become the single range (0, 2).
TEST(PaletteHighlight, MapsCharactersToUtf16Ranges) {
    struct Case {
        std::string text;
        std::vector<int> positions;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"abc", {}, {}},
        {"abc", {0, 1}, {{0, 2}}}, // neighbours merge
        {"abc", {0, 2}, {{0, 1}, {2, 3}}},
        {"xe\xCC\x81y", {1, 2}, {{1, 4}}}, // e + combining acute is one character
        {"a\xF0\x9F\x9A\x80"
         "b",
         {1},
         {{1, 3}}},                                                       // an emoji is two UTF-16 units
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!", {1}, {{5, 6}}}, // a ZWJ sequence is five
        {"ab", {5}, {}}, // positions beyond the text are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightRanges(c.text, c.positions), c.ranges) << c.text;
}

TEST_F(PaletteViewTest, RendersRowsWithHighlightsAndFooterAtEveryScale) {
    // At scale 1.5 the view should be 640 × 1.5 = 960 wide and its list 360 × 1.5 = 540 tall.
    for (double scale : {1.0, 1.5}) {
        Appearance a;
        a.scale = scale;
        model->setAppearance(a);
        model->setItems(sampleRows());
        // A query, selection 1 and the presented state are set so that highlights and the selected
        // row are drawn.
        model->setQuery("inb");
        model->setSelection(1);
        model->setPresented(true);
        PaletteView view(model, recorder.callbacks(true), *runtime, system);
        view.adjustSize();
        EXPECT_EQ(view.width(), static_cast<int>(640 * scale));
        EXPECT_EQ(view.list()->height(), static_cast<int>(360 * scale));
        // The footer shows the count of items that were set, 5, whatever the query, and with rows
        // present the list has no empty text.
        EXPECT_EQ(view.footer()->countText(), QStringLiteral("5"));
        EXPECT_TRUE(view.list()->emptyText().isEmpty());
        saveRender(view, QStringLiteral("palette-rows-scale-%1").arg(scale));
    }
}

TEST_F(PaletteViewTest, EmptyListShowsLoadingOrNoMatches) {
    struct Case {
        bool loading;
        QString text;
        QString render;
    };
    // While loading, the empty list says that windows are loading; otherwise it says that none
    // match.
    const Case cases[] = {{true, QStringLiteral("Loading windows\u2026"), QStringLiteral("palette-loading")},
                          {false, QStringLiteral("No matching windows"), QStringLiteral("palette-empty")}};
    for (const auto& c : cases) {
        model->setLoading(c.loading);
        model->setPresented(true);
        PaletteView view(model, recorder.callbacks(true), *runtime, system);
        view.adjustSize();
        EXPECT_EQ(view.list()->emptyText(), c.text);
        // An empty list keeps its full 360 height at scale 1 instead of shrinking.
        EXPECT_EQ(view.list()->height(), 360);
        EXPECT_EQ(view.footer()->countText(), QStringLiteral("0"));
        saveRender(view, c.render);
    }
}

TEST_F(PaletteViewTest, ThemesAndUntruncatedTitlesRender) {
    Appearance a;
    a.themePreset = ThemePreset::catppuccinLatte;
    a.truncateTitles = false;
    // Titles wrap instead of being truncated, and the selection is drawn filled.
    a.selectionFilled = true;
    model->setAppearance(a);
    model->setItems(sampleRows());
    model->setQuery("in");
    model->setSelection(4);
    model->setPresented(true);
    PaletteView view(model, recorder.callbacks(true), *runtime, system);
    saveRender(view, QStringLiteral("palette-latte-wrapped")); // lays the view out
    // The long title wraps to two lines, so its row is taller than a one-line row.
    EXPECT_GT(view.list()->rowRect(4).height(), view.list()->rowRect(0).height());
}

TEST_F(PaletteViewTest, SearchFieldTurnsKeysIntoCallbacksAndTypingIntoTheQuery) {
    model->setItems(sampleRows());
    PaletteView view(model, recorder.callbacks(), *runtime, system);
    auto* field = view.searchField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search windows\u2026"));
    // Each typed character updates the query and fires onQueryChanged, which gives the two query
    // calls in the log.
    sendKey(field, Qt::Key_I, QStringLiteral("i"));
    sendKey(field, Qt::Key_N, QStringLiteral("n"));
    EXPECT_EQ(model->query(), "in");
    field->setCursorPosition(1);
    // Up, Down, Return, Enter and Escape are turned into callbacks instead of reaching the line
    // edit, and Return and Enter both commit.
    sendKey(field, Qt::Key_Up);
    sendKey(field, Qt::Key_Down);
    sendKey(field, Qt::Key_Return);
    sendKey(field, Qt::Key_Enter);
    sendKey(field, Qt::Key_Escape);
    EXPECT_EQ(field->cursorPosition(), 1); // the arrows never reached the caret
    // Left is not intercepted, so it still moves the caret.
    sendKey(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"query", "query", "up", "down", "commit", "commit", "cancel"}));
    // Text set from outside is shown; the same text leaves the caret alone.
    field->setCursorPosition(1);
    model->setQuery("in");
    EXPECT_EQ(field->cursorPosition(), 1);
    model->setQuery("");
    EXPECT_EQ(field->text(), QString());
    // Clearing the query from outside still fires onQueryChanged, since the last call was cancel
    // before this.
    EXPECT_EQ(recorder.calls.back(), "query");
}

TEST_F(PaletteViewTest, ClickPicksTheClickedRowAndSelectionScrollsIntoView) {
    std::vector<PaletteItem> many;
    for (uint32_t i = 0; i < 30; ++i)
        many.push_back(row(i + 1, "Window " + std::to_string(i), "App"));
    model->setItems(many);
    model->setPresented(true);
    auto state = system->state();
    state.reduceMotion = true; // scrolls at once
    system->setState(state);
    PaletteView view(model, recorder.callbacks(true), *runtime, system);
    view.grab(); // lays the view out
    auto* list = view.list();
    // The row's centre is in viewport coordinates, and the event's global position is mapped from
    // the viewport.
    QPoint inRow2 = list->rowRect(2).center();
    QMouseEvent click(QEvent::MouseButtonPress, inRow2, list->viewport()->mapToGlobal(inRow2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &click);
    // A press alone picks the row, and picking it leaves the list unscrolled.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"pick 2"});
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // Selecting the last of 30 rows must scroll just far enough to show it whole.
    model->setSelection(29);
    // rowRect is in content coordinates, so subtracting the scroll value gives the row's place in
    // the viewport.
    QRect last = list->rowRect(29).translated(0, -list->verticalScrollBar()->value());
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_LE(last.bottom(), list->viewport()->height());
    EXPECT_GE(last.top(), 0);
    // The least movement: the selected row sits at the bottom edge, not the top.
    EXPECT_GT(last.top(), list->viewport()->height() / 2);
    // New rows under the same selected index leave the list where it is.
    list->verticalScrollBar()->setValue(0);
    // Replacing the items while the selected index stays the same must not scroll back to the
    // selection.
    model->setItems(many);
    model->setSelection(29);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(PaletteViewTest, AListThatOverflowsShowsAThinKnobInTheThemesColoursAndNoTrough) {
    std::vector<PaletteItem> many;
    for (uint32_t i = 0; i < 25; ++i)
        many.push_back(row(i + 1, "Window " + std::to_string(i), "App"));
    model->setItems(many);
    model->setPresented(true);
    for (ThemePreset preset : {ThemePreset::tokyoNight, ThemePreset::catppuccinLatte}) {
        SCOPED_TRACE(static_cast<int>(preset));
        Appearance a;
        a.themePreset = preset;
        model->setAppearance(a);
        PaletteView view(model, recorder.callbacks(true), *runtime, system);
        const QImage image = view.grab().toImage();
        saveRender(view, QStringLiteral("palette-overflow-%1").arg(static_cast<int>(preset)));
        // The knob rectangle is moved from list coordinates into view coordinates so that it can
        // index the grabbed image.
        const QRect knob = view.list()->scrollKnob().translated(view.list()->mapTo(&view, QPoint(0, 0)));
        ASSERT_FALSE(knob.isEmpty());
        EXPECT_LE(knob.width(), 12);
        // Down the bar's column, away from the knob, the card shows: the same colour as just left
        // of the bar. In the knob, the secondary text at half strength over the card.
        const int x = knob.right() - 2 - 1; // the knob's middle: 3 wide, 1 in from the edge
        // Allows a difference of 2 per channel, to absorb rounding in blending.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        // Every 6 px, from 4 to 40 px below the knob, the bar's column must match the pixel 4 px
        // left of the knob, meaning no trough is drawn.
        for (int y = knob.bottom() + 4; y < knob.bottom() + 40; y += 6)
            EXPECT_TRUE(near(image.pixelColor(x, y), image.pixelColor(knob.left() - 4, y))) << y;
        const QColor card = image.pixelColor(x, knob.bottom() + 4);
        QColor ink = view.look().textSecondary;
        ink.setAlphaF(0.5);
        // The expected knob colour is the secondary text at alpha 0.5, blended over the card
        // colour sampled just below the knob.
        const QColor expected = theme_drawing::over(ink, card);
        const QColor drawn = image.pixelColor(x, knob.bottom() - 4);
        EXPECT_TRUE(near(drawn, expected))
            << drawn.name().toStdString() << " " << expected.name().toStdString();
    }
}

TEST_F(PaletteViewTest, RowsAreButtonsForAssistiveTechnologies) {
    model->setItems(sampleRows());
    model->setSelection(1);
    PaletteView view(model, recorder.callbacks(true), *runtime, system);
    view.grab();
    // Asks the accessibility layer for the list's interface, which must have the five rows as its
    // children.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 5);
    // A titled row's name is its title, a comma, and then its application.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QStringLiteral("Inbox \u2014 Thunderbird, Thunderbird"));
    EXPECT_EQ(list->child(2)->text(QAccessible::Name),
              QStringLiteral("xterm")); // untitled: the application alone
    EXPECT_EQ(list->child(0)->role(), QAccessible::Button);
    EXPECT_FALSE(list->child(0)->state().selected);
    // The model's selection, row 1, is the only row reported as selected.
    EXPECT_TRUE(list->child(1)->state().selected);
    // Pressing row 3 through its accessible action picks it, just as a click does.
    list->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"pick 3"});
}

namespace {

// The view as the screen shows it over a window of one colour: its own image laid over that
// colour, inside the card's rounded shape.
QImage overBackdrop(PaletteView& view, QColor backdrop) {
    // The grab is converted to premultiplied ARGB, so that drawing it onto the filled canvas
    // blends by its alpha and leaves the backdrop wherever the view is transparent.
    const QImage own = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage canvas(own.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(backdrop);
    QPainter p(&canvas);
    p.drawImage(0, 0, own);
    return canvas;
}

// The largest change between two renders over the card, away from its rounded corners, as a
// fraction of the change of the backdrop (0: nothing shows through).
double showThrough(const QImage& a, const QImage& b, double backdropDistance, double radius) {
    // Skipping the first and last radius columns removes every corner, since each corner lies
    // within radius of a side edge. Each pixel scores its largest channel difference divided by
    // backdropDistance, so with red and then green, 255 apart, a pixel showing its backdrop fully
    // scores 1.
    double worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = static_cast<int>(radius); x < a.width() - radius; ++x) {
            const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
            const double d = std::max({std::abs(ca.red() - cb.red()), std::abs(ca.green() - cb.green()),
                                       std::abs(ca.blue() - cb.blue())});
            worst = std::max(worst, d / backdropDistance);
        }
    return worst;
}

} // namespace

TEST_F(PaletteViewTest, TheCardCoversItsAreaInEveryLookAndIsOpaqueWithoutACompositor) {
    // Nothing blurs behind the card: the desktop's material lets anything through only where the
    // user made it see-through.
    struct Case {
        ThemePreset preset;
        bool opaqueOnly;
        bool reduceTransparency;
        PaletteView::Card card;
        bool seeThrough;
        double transparency = 0;
    };
    // The followSystem material stays opaque unless transparency is set, and even then opaque-only
    // or reduce transparency keeps it opaque. Frostglass draws a see-through veil unless either of
    // those applies, in which case it draws the themed card. The other presets always draw the
    // themed card.
    const Case cases[] = {
        {ThemePreset::followSystem, false, false, PaletteView::Card::material, false},
        {ThemePreset::followSystem, false, false, PaletteView::Card::material, true, 0.3},
        {ThemePreset::followSystem, true, false, PaletteView::Card::material, false, 0.3},
        {ThemePreset::followSystem, false, true, PaletteView::Card::material, false, 0.3},
        {ThemePreset::frostglass, false, false, PaletteView::Card::veil, true},
        {ThemePreset::frostglass, true, false, PaletteView::Card::themed, false},
        {ThemePreset::frostglass, false, true, PaletteView::Card::themed, false},
        {ThemePreset::gruvbox, false, false, PaletteView::Card::themed, false},
        {ThemePreset::catppuccinLatte, false, false, PaletteView::Card::themed, false},
    };
    model->setItems(sampleRows());
    model->setPresented(true);
    for (const auto& c : cases) {
        Appearance a;
        a.themePreset = c.preset;
        a.transparency = c.transparency;
        model->setAppearance(a);
        auto state = system->state();
        state.reduceTransparency = c.reduceTransparency;
        system->setState(state);
        PaletteView view(model, recorder.callbacks(true), *runtime, system);
        // setOpaqueOnly is set after construction; true stands for having no compositor.
        view.setOpaqueOnly(c.opaqueOnly);
        view.adjustSize();
        EXPECT_EQ(view.card(), c.card) << static_cast<int>(c.preset);
        // Red behind, then green: where the card is opaque nothing of either reaches the screen;
        // a see-through card still covers most of what is behind it.
        const double through = showThrough(overBackdrop(view, QColor(255, 0, 0)),
                                           overBackdrop(view, QColor(0, 255, 0)), 255, 16);
        if (c.seeThrough) {
            EXPECT_GT(through, 0) << static_cast<int>(c.preset);
            // A see-through card must let through more than nothing but less than 40 % of the
            // change in the backdrop.
            EXPECT_LT(through, 0.4) << static_cast<int>(c.preset);
        } else {
            EXPECT_EQ(through, 0) << static_cast<int>(c.preset);
        }
    }
}

TEST_F(PaletteViewTest, TheThemesSchemeWinsOverTheDesktopsAndTextStaysLegibleOnTheCard) {
    struct Case {
        bool desktopDark;
        HUDTheme theme;
        bool preview;
        bool drawsDark;
    };
    // An explicit dark or light theme decides the scheme, and the system theme follows the
    // desktop.
    const Case cases[] = {
        {false, HUDTheme::system, false, false}, {true, HUDTheme::system, false, true},
        {false, HUDTheme::dark, false, true},    {true, HUDTheme::light, false, false},
        {false, HUDTheme::dark, true, false}, // a preview follows its host
    };
    model->setItems(sampleRows());
    model->setPresented(true);
    for (const auto& c : cases) {
        system->setDark(c.desktopDark);
        Appearance a;
        a.theme = c.theme;
        model->setAppearance(a);
        PaletteView view(model, recorder.callbacks(c.preview), *runtime, system);
        // Opaque-only makes the sampled card colour exactly what lies behind the text.
        view.setOpaqueOnly(true);
        view.adjustSize();
        EXPECT_EQ(view.look().drawsDark, c.drawsDark) << c.desktopDark << static_cast<int>(c.theme);
        // The card as painted, under the top and the bottom of the content.
        const QImage image = view.grab().toImage();
        for (QPoint at : {QPoint(image.width() / 2, 4), QPoint(image.width() / 2, image.height() - 4)}) {
            const QColor card = image.pixelColor(at);
            for (const QColor& ink : {view.look().text, view.look().textSecondary}) {
                // Blends each text colour over the card by its alpha, then requires a contrast
                // ratio of at least 4.5 against the card.
                const QColor drawn =
                    QColor::fromRgbF(ink.redF() * ink.alphaF() + card.redF() * (1 - ink.alphaF()),
                                     ink.greenF() * ink.alphaF() + card.greenF() * (1 - ink.alphaF()),
                                     ink.blueF() * ink.alphaF() + card.blueF() * (1 - ink.alphaF()));
                EXPECT_GE(theme_drawing::contrastRatio(drawn, card), 4.5)
                    << c.desktopDark << static_cast<int>(c.theme) << " "
                    << ink.name(QColor::HexArgb).toStdString() << " on " << card.name().toStdString();
            }
        }
    }
}

TEST_F(PaletteViewTest, TheContentGrowsFromNinetyEightPercentAsItFadesInOrWithReduceMotionOnlyFades) {
    model->setItems(sampleRows());
    PaletteView view(model, recorder.callbacks(true), *runtime, system);
    // Before presentation, the content is fully transparent.
    EXPECT_EQ(view.entranceFrame().opacity, 0);
    model->setPresented(true);
    // Presenting starts the scale at 0.98; 50 ms in, both opacity and scale are partway to their
    // final values.
    EXPECT_DOUBLE_EQ(view.entranceFrame().scale, 0.98);
    runtime->advanceSeconds(0.05);
    EXPECT_GT(view.entranceFrame().opacity, 0);
    EXPECT_LT(view.entranceFrame().scale, 1);
    runtime->advanceSeconds(1);
    EXPECT_DOUBLE_EQ(view.entranceFrame().opacity, 1);
    EXPECT_DOUBLE_EQ(view.entranceFrame().scale, 1);
    EXPECT_EQ(runtime->pendingCount(), 0u); // the frames stop once it has settled

    model->setPresented(false);
    auto state = system->state();
    state.reduceMotion = true;
    system->setState(state);
    // A second passes before presenting again, so any frames left from the closing have run out.
    runtime->advanceSeconds(1);
    model->setPresented(true);
    // With reduce motion the scale starts at 1 and only opacity changes, reaching 1 after more
    // than 60 ms and by 120 ms.
    EXPECT_DOUBLE_EQ(view.entranceFrame().scale, 1);
    runtime->advanceSeconds(0.06);
    EXPECT_GT(view.entranceFrame().opacity, 0);
    EXPECT_LT(view.entranceFrame().opacity, 1);
    runtime->advanceSeconds(0.06);
    EXPECT_DOUBLE_EQ(view.entranceFrame().opacity, 1);
}

TEST_F(PaletteViewTest, ChordsWithControlAltOrSuperNeverTypeIntoTheField) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int key;
        QString text;
        QString typed;
    };
    // Control, Alt, Meta and Control+Shift chords type nothing, while Shift alone and the
    // group-switch modifier type their text.
    const Case cases[] = {
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_1, "1", ""},
        {Qt::AltModifier, Qt::Key_X, "x", ""},
        {Qt::MetaModifier, Qt::Key_E, "e", ""},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_U, "U", ""},
        {Qt::ShiftModifier, Qt::Key_A, "A", "A"},
        {Qt::GroupSwitchModifier, Qt::Key_At, "@", "@"}, // AltGr still types
    };
    PaletteView view(model, recorder.callbacks(), *runtime, system);
    auto* field = view.searchField();
    for (const auto& c : cases) {
        // The query is cleared before each case, so that whatever is typed is the whole field.
        model->setQuery("");
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(field, &press);
        EXPECT_EQ(field->text(), c.typed) << c.text.toStdString();
        EXPECT_EQ(QString::fromStdString(model->query()), c.typed) << c.text.toStdString();
    }
    // Editing chords still edit.
    model->setQuery("abc");
    // Control+A still reaches the line edit's own select-all, even though Control chords type
    // nothing.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(field, &selectAll);
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));
}
