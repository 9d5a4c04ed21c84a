/*
 * Tests WhatsNewView, the release-notes window, against the changelog data it renders. The fixture
 * shows a view whose close callback only counts calls. Tests find parts by label object names
 * (title, subtitle, heading, highlight, check). They check order, scrolling, wrapping, closing by
 * button or key, and the notes chosen for a build that sends no reports and has no feedback
 * address.
 */
#include "ui/updates/WhatsNewView.h"
#include "core/updates/Changelog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

struct ViewFixture : testing::Test {
    int closes = 0;
    // Counts calls of the close callback, so each close action can be checked to fire it exactly
    // once.
    ui::WhatsNewView view{[this] { ++closes; }};
    void SetUp() override {
        view.show();
        // Processing events after show lets layout run, so the sizes and positions the tests read
        // are settled.
        QApplication::processEvents();
    }
    QStringList texts(const char* name) const {
        QStringList out;
        for (auto* l : view.findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }
};

} // namespace

TEST_F(ViewFixture, ShowsEveryReleaseInOrder) {
    EXPECT_EQ(view.size(), QSize(460, 460));
    EXPECT_EQ(texts("title"), QStringList{"What's New in Ovrik"});
    EXPECT_EQ(texts("subtitle"), QStringList{"A quick tour of recent changes."});
    QStringList headings;
    QStringList highlights;
    // The expected text is built from Changelog::entries in order: one "Version …" heading per
    // entry, then its highlights in turn, with one check label per highlight.
    for (const auto& entry : Changelog::entries()) {
        headings << "Version " + QString::fromStdString(entry.version);
        for (const auto& h : entry.highlights)
            highlights << QString::fromStdString(h);
    }
    EXPECT_EQ(texts("heading"), headings);
    EXPECT_EQ(texts("highlight"), highlights);
    EXPECT_EQ(view.findChildren<QLabel*>("check").size(), highlights.size());
    EXPECT_TRUE(headings.contains("Version 0.3.0") && headings.contains("Version 0.2.0"));

    // Sections stack top to bottom, each heading above its rows.
    int lastY = -1;
    // Headings and highlights, in the order findChildren yields them, must have strictly rising y,
    // so each section sits below the one before.
    for (auto* label : view.findChildren<QLabel*>()) {
        if (label->objectName() != "heading" && label->objectName() != "highlight")
            continue;
        EXPECT_GT(label->y(), lastY) << label->text().toStdString();
        lastY = label->y();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // Writes a render under the build directory for people to look at.
    const QString dir = QString(OVRIK_BINARY_DIR) + "/tests/ui/updates";
    QDir().mkpath(dir);
    EXPECT_TRUE(view.grab().save(dir + "/WhatsNewView.png"));
}

TEST_F(ViewFixture, NotesScrollBetweenAFixedHeaderAndFooter) {
    QScrollArea* scroll = view.scrollArea();
    QWidget* notes = scroll->widget();
    // The notes are taller than the viewport, so the scroll bar has range. Scrolling to its end
    // must leave the title and the Done button where they were, with the scroll area between them.
    EXPECT_GT(notes->height(), scroll->viewport()->height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QPoint done = view.doneButton()->mapTo(&view, QPoint());
    const QPoint title = view.findChild<QLabel*>("title")->mapTo(&view, QPoint());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(view.doneButton()->mapTo(&view, QPoint()), done);
    EXPECT_EQ(view.findChild<QLabel*>("title")->mapTo(&view, QPoint()), title);
    EXPECT_LT(scroll->geometry().bottom(), done.y());
    EXPECT_GT(scroll->geometry().top(), title.y());
    EXPECT_EQ(view.size(), QSize(460, 460));
}

TEST_F(ViewFixture, LongHighlightsWrapInsteadOfBeingCut) {
    int wrapped = 0;
    for (auto* label : view.findChildren<QLabel*>("highlight")) {
        EXPECT_TRUE(label->wordWrap());
        const QFontMetrics fm(label->font());
        // Measures the text wrapped at the label's own content width. The label must be at least
        // that tall and must stay inside its parent.
        const QRect needed = fm.boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                             Qt::TextWordWrap, label->text());
        EXPECT_GE(label->contentsRect().height(), needed.height()) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
        // Text taller than one and a half lines has broken onto a second line, and at least one
        // highlight must do so.
        if (needed.height() > fm.lineSpacing() * 3 / 2)
            ++wrapped;
    }
    EXPECT_GT(wrapped, 0);
}

TEST_F(ViewFixture, DoneAndReturnCloseOnce) {
    // A click closes once. Then Return and Enter are sent in turn to the view, a highlight label
    // and the button; each key closes once, so two closes per target.
    view.doneButton()->click();
    EXPECT_EQ(closes, 1);
    for (QWidget* target :
         {static_cast<QWidget*>(&view), static_cast<QWidget*>(view.findChild<QLabel*>("highlight")),
          static_cast<QWidget*>(view.doneButton())}) {
        closes = 0;
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        }
        EXPECT_EQ(closes, 2) << target->metaObject()->className();
    }
}

// A build that sends no reports and has no feedback address shows the notes as they are true for
// it.
TEST(WhatsNewViewBuild, ShowsTheNotesAsTrueForTheBuild) {
    // ChangelogBuild{false, false} feeds both the view and the expected list, so the shown
    // highlights must match Changelog::entries for that same build.
    ui::WhatsNewView view([] {}, ChangelogBuild{false, false});
    view.show();
    QApplication::processEvents();
    QStringList shown;
    for (auto* l : view.findChildren<QLabel*>("highlight"))
        shown << l->text();
    QStringList expected;
    for (const auto& entry : Changelog::entries({false, false}))
        for (const auto& h : entry.highlights)
            expected << QString::fromStdString(h);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(shown.join(" ").contains("help us fix crashes"));
    const QString dir = QString(OVRIK_BINARY_DIR) + "/tests/ui/updates";
    QDir().mkpath(dir);
    // Scrolled to the diagnostics' line, for people to look at.
    for (auto* l : view.findChildren<QLabel*>("highlight"))
        if (l->text().contains("diagnostics"))
            view.scrollArea()->ensureWidgetVisible(l);
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(dir + "/WhatsNewView-no-reports.png"));
}
