#include "core/shortcuts/ShortcutRecording.h"
#include "platform/qt/gui/QtLocalKeyMonitor.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/RenderToPng.h"
#include "ui/settings/InlineShortcutEditor.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <optional>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;
using Look = InlineShortcutEditor::Look;

// A window with a text field that has the focus, a window shortcut (Control+W) and two recorders.
struct ShortcutRecorderTest : testing::Test {
    std::shared_ptr<qt::QtLocalKeyMonitor> keys = std::make_shared<qt::QtLocalKeyMonitor>();
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    Tokens stored;
    Tokens storedSecond{"control", "option", "t"};
    int closeTriggered = 0;
    InlineShortcutEditor* editor = nullptr;
    InlineShortcutEditor* second = nullptr;

    void SetUp() override {
        ShortcutRecording::isActive = false;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        editor = new InlineShortcutEditor(
            {[this] { return stored; }, [this](const Tokens& t) { stored = t; }}, keys);
        second = new InlineShortcutEditor(
            {[this] { return storedSecond; }, [this](const Tokens& t) { storedSecond = t; }}, keys, false);
        layout->addWidget(editor);
        layout->addWidget(second);
        auto* close = new QAction(&window);
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        QObject::connect(close, &QAction::triggered, [this] { ++closeTriggered; });
        window.addAction(close);
        // Room for the recording hints whole: the recorders grow into it while they record.
        window.resize(600, window.sizeHint().height());
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { ShortcutRecording::isActive = false; }

    void clickControl(InlineShortcutEditor* e) {
        auto* button = qobject_cast<QAbstractButton*>(e->control());
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

TEST_F(ShortcutRecorderTest, KeysTypedWhileRecordingBecomeTheChordAndReachNothingElse) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Tokens> recorded;
        Look after;
    };
    const Case cases[] = {
        {"Control+Q", Qt::Key_Q, Qt::ControlModifier, Tokens{"control", "q"}, Look::keyCaps},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, Tokens{"shift", "a"}, Look::keyCaps},
        {"Control+F5", Qt::Key_F5, Qt::ControlModifier, Tokens{"control", "f5"}, Look::keyCaps},
        {"Super+Alt+K", Qt::Key_K, Qt::MetaModifier | Qt::AltModifier, Tokens{"option", "command", "k"},
         Look::keyCaps},
        {"the window's own Control+W", Qt::Key_W, Qt::ControlModifier, Tokens{"control", "w"}, Look::keyCaps},
        {"Control+Tab moves no focus", Qt::Key_Tab, Qt::ControlModifier, Tokens{"control", "tab"},
         Look::keyCaps},
        {"Escape cancels", Qt::Key_Escape, Qt::NoModifier, std::nullopt, Look::emptyLink},
        {"a bare key waits for a modifier", Qt::Key_K, Qt::NoModifier, std::nullopt, Look::recording},
        {"Tab alone waits too", Qt::Key_Tab, Qt::NoModifier, std::nullopt, Look::recording},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        editor->refresh();
        field->clear();
        field->setFocus();
        clickControl(editor);
        ASSERT_EQ(editor->look(), Look::recording);
        EXPECT_TRUE(ShortcutRecording::isActive);
        QTest::keyClick(field, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(stored, c.recorded.value_or(Tokens{}));
        EXPECT_EQ(editor->look(), c.after);
        EXPECT_EQ(ShortcutRecording::isActive, c.after == Look::recording);
        EXPECT_EQ(field->text(), "");
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(closeTriggered, 0);
        editor->capture().cancel();
    }
    // Not recording, the keys go where they always go.
    QTest::keyClick(field, Qt::Key_K);
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "k");
    EXPECT_EQ(closeTriggered, 1);
}

TEST_F(ShortcutRecorderTest, TheHintAsksForAModifierUntilOneIsHeld) {
    clickControl(editor);
    EXPECT_EQ(editor->capture().hint(), ShortcutCapture::kTypeHint);
    QTest::keyClick(field, Qt::Key_K);
    EXPECT_EQ(editor->capture().hint(), ShortcutCapture::kModifierHint);
    auto* pill = editor->control();
    test::renderToPng(*pill, "shortcut-recorder-modifier-hint");
    EXPECT_EQ(pill->toolTip(), "Type a shortcut, or press Esc to cancel");
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(stored, (Tokens{"control", "k"}));
}

// On X11 the window manager's own chords (Alt+Tab, Alt+Space under openbox) never reach a recorder:
// the server takes the keyboard from our window (a FocusOut of mode Grab) and gives the key to the
// window manager. The recorder says so while it records, and after the program lost the focus to
// the window manager's action it says why nothing was recorded.
TEST_F(ShortcutRecorderTest, AChordTheWindowManagerTakesIsExplained) {
    auto takeKeyboard = [] {
        xcb_focus_out_event_t grab{};
        grab.response_type = XCB_FOCUS_OUT;
        grab.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        grab.mode = XCB_NOTIFY_MODE_GRAB;
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &grab, &result);
    };
    clickControl(editor);
    QTest::keyPress(field, Qt::Key_Alt);
    takeKeyboard();
    EXPECT_EQ(editor->look(), Look::recording);
    EXPECT_EQ(editor->capture().hint(), ShortcutCapture::kTakenHint);
    EXPECT_EQ(editor->control()->toolTip(), QString::fromUtf8(ShortcutCapture::kTakenExplanation));
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(editor->look(), Look::emptyLink);
    EXPECT_TRUE(stored.empty());
    ASSERT_NE(editor->notice(), nullptr);
    EXPECT_TRUE(editor->notice()->isVisibleTo(editor));
    EXPECT_EQ(editor->notice()->toolTip(), QString::fromUtf8(ShortcutCapture::kTakenExplanation));

    // The next recording starts afresh.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::keyRelease(field, Qt::Key_Alt);
    clickControl(editor);
    EXPECT_FALSE(editor->notice()->isVisibleTo(editor));
    EXPECT_EQ(editor->capture().hint(), ShortcutCapture::kTypeHint);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(editor->notice()->isVisibleTo(editor));
}

TEST_F(ShortcutRecorderTest, ItsLooksAndWhatCancelsARecording) {
    // Empty: the link; a list: the caps, dimmed when switched off; recording: the pill.
    EXPECT_EQ(editor->look(), Look::emptyLink);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(editor->control())->text(), "Set Shortcut");
    EXPECT_EQ(editor->control()->toolTip(), "Record a shortcut");
    EXPECT_EQ(second->look(), Look::keyCaps);
    EXPECT_EQ(second->control()->toolTip(), "Click to change this shortcut");
    auto* caps = second->control()->findChild<KeyCapView*>();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->caps().front().tint, KeyCaps::Tint::disabled);

    // A second recorder starting returns the first to its look, its binding untouched.
    clickControl(editor);
    clickControl(second);
    EXPECT_EQ(editor->look(), Look::emptyLink);
    EXPECT_EQ(second->look(), Look::recording);
    EXPECT_TRUE(ShortcutRecording::isActive);
    EXPECT_EQ(storedSecond, (Tokens{"control", "option", "t"}));

    // A click on the pill cancels.
    clickControl(second);
    EXPECT_EQ(second->look(), Look::keyCaps);
    EXPECT_FALSE(ShortcutRecording::isActive);

    // So does the program losing the focus, and the recorder going out of sight.
    clickControl(second);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(second->look(), Look::keyCaps);
    EXPECT_FALSE(ShortcutRecording::isActive);
    clickControl(second);
    window.hide();
    EXPECT_EQ(second->look(), Look::keyCaps);
    EXPECT_FALSE(ShortcutRecording::isActive);
    EXPECT_EQ(storedSecond, (Tokens{"control", "option", "t"}));
}

TEST(QtLocalKeyMonitorTest, TranslatesKeysAsTheTapDoes) {
    // The native scan code wins where it maps; the toolkit's key fills in where there is none.
    qt::QtLocalKeyMonitor keys([](uint32_t scan) -> std::optional<int64_t> {
        if (scan == 24)
            return 12; // the Q position
        return std::nullopt;
    });
    struct Case {
        QKeyEvent event;
        platform::LocalKeyEvent::Kind kind;
        int64_t keyCode;
        uint64_t flags;
        std::string characters;
    };
    using K = platform::LocalKeyEvent::Kind;
    namespace KF = platform::KeyFlags;
    const Case cases[] = {
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, 24, 0, 0), K::keyDown, 12, KF::control,
         "q"},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::MetaModifier), K::keyDown, 96, KF::command, ""},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier), K::keyDown, 49, KF::option, " "},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"), K::keyDown, -1, KF::shift, "a"},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier), K::keyDown, 53, 0, ""},
        // A modifier key's event is made with the state before it; the flags are those after it.
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier), K::flagsChanged, -1, KF::control, ""},
        {QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier), K::flagsChanged, -1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.key());
        auto got = keys.translate(c.event);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->kind, c.kind);
        EXPECT_EQ(got->keyCode, c.keyCode);
        EXPECT_EQ(got->flags, c.flags);
        EXPECT_EQ(got->charactersIgnoringModifiers, c.characters);
    }
    EXPECT_FALSE(keys.translate(QKeyEvent(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier)).has_value());
}

} // namespace
} // namespace ovrik
