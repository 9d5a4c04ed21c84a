#include "ui/settings/ConfigFileBannerView.h"
#include "core/config/ConfigCodec.h"
#include "core/settings/DesktopFacts.h"
#include "core/settings/SettingsPane.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/RenderToPng.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsPaneView.h"
#include "ui/settings/SettingsView.h"

#include "FitInspection.h"
#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

struct ConfigFileBannerViewTest : testing::Test {
    test::SettingsFixture fixture;

    // A hand edit picked up by the folder watch.
    void editByHand(const std::string& text) {
        fixture.fs->write(test::SettingsFixture::kConfigPath, text);
        fixture.runtime->advanceSeconds(0.5);
    }
    // New children are shown, and laid out, from the event loop.
    static void settle() { QCoreApplication::processEvents(); }
    // Every line of the note is given the height its wrapped text needs.
    static void expectEveryLineFits(const ConfigFileBannerView& banner) {
        std::vector<QLabel*> texts = banner.lineLabels();
        texts.push_back(banner.titleLabel());
        for (QLabel* text : texts) {
            EXPECT_TRUE(text->isVisible()) << text->text().toStdString();
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            EXPECT_GT(text->width(), 300) << text->text().toStdString();
        }
    }
    static bool shown(const SettingsView& view) {
        return !view.fileBanner()->isHidden() && view.fileBanner()->banner().has_value();
    }
};

TEST_F(ConfigFileBannerViewTest, EveryPaneSaysAtItsTopWhileTheFileCannotBeUsed) {
    SettingsView view(fixture.services, std::nullopt);
    view.resize(1040, 720);
    view.show();
    EXPECT_FALSE(shown(view));

    editByHand("{\n  \"options\": {\n    \"launch-at-login\": true\n  \n}\n");
    const QString title = "config.json can't be used: it isn't valid JSON at line 6, column 1";
    for (SettingsPane pane : SettingsPanes::allCases) {
        SCOPED_TRACE(SettingsPanes::info(pane).rawValue);
        view.select(pane);
        settle();
        ASSERT_TRUE(shown(view));
        EXPECT_EQ(view.fileBanner()->titleLabel()->text(), title);
        // Between the pane's header and the pane's own content, as wide as the header.
        const int bannerTop = view.fileBanner()->mapTo(&view, QPoint(0, 0)).y();
        EXPECT_GE(bannerTop, view.header()->mapTo(&view, QPoint(0, view.header()->height())).y());
        EXPECT_LE(bannerTop + view.fileBanner()->height(), view.paneView()->mapTo(&view, QPoint(0, 0)).y());
        EXPECT_EQ(view.fileBanner()->width(), view.header()->width());
    }
    EXPECT_EQ(view.fileBanner()->lineLabels().front()->text(), "Expected ',' or '}'.");
    EXPECT_TRUE(view.fileBanner()->dismissButton()->isHidden());
    view.select(SettingsPane::general);
    settle();
    test::renderToPng(view, "settings-file-not-json");

    // A window opened while the file is broken says so from the start.
    SettingsView opened(fixture.services, std::nullopt);
    opened.resize(1040, 720);
    opened.show();
    settle();
    ASSERT_TRUE(shown(opened));
    expectEveryLineFits(*opened.fileBanner());
    test::renderToPng(opened, "settings-file-not-json-at-opening");

    editByHand(*ConfigCodec::encode(Config{}));
    EXPECT_FALSE(shown(view));
    EXPECT_FALSE(shown(opened));
}

// With the automatic reload off, the note says how to read the fixed file again: from the tray
// menu where a tray shows it, by a new start where none does, following the tray as it comes.
TEST_F(ConfigFileBannerViewTest, TheNoteNamesTheTrayMenuOnlyWhereThereIsOne) {
    auto facts = std::make_shared<DesktopFacts>();
    facts->setTray(false);
    fixture.services.desktopFacts = facts;
    Config manual;
    manual.options.hotReloadConfig = false;
    fixture.editFile(manual);
    SettingsView view(fixture.services, std::string("general"));
    view.resize(1040, 720);
    view.show();
    fixture.fs->write(test::SettingsFixture::kConfigPath, "{\n  \"options\": {,\n}\n");
    fixture.store->reload();
    settle();
    ASSERT_TRUE(shown(view));
    auto lines = [&] { return test::labels(*view.fileBanner()).join("\n"); };
    EXPECT_TRUE(lines().contains("Once the file is fixed, quit Ovrik and start it again to read it."))
        << lines().toStdString();
    EXPECT_FALSE(lines().contains("tray")) << lines().toStdString();
    test::renderToPng(view, "settings-file-not-json-no-tray");
    facts->setTray(true);
    EXPECT_TRUE(lines().contains("Once the file is fixed, choose Reload Config in the tray menu."))
        << lines().toStdString();
}

// A note replaced by a shorter one keeps its height until it goes, wherever the pane is scrolled,
// in the toolkit's font and in a larger desktop font: the rows stay under the pointer. A file
// edited by hand is told before its settings are adopted, so the note may give way to the next
// by way of none; that is no going.
TEST_F(ConfigFileBannerViewTest, AShorterNoteMovesNoRowAtTheTopOfThePaneOrLowerDown) {
    const std::string longNote =
        R"({"options": {"hud-placement": "left"}, "spaces": [{"position": 0, "shortcut": ["control", "1"]}, {"position": -1, "shortcut": ["control", "2"]}]})";
    const std::string shorterNote = R"({"spaces": [{"position": 3, "shortcut": ["control"]}]})";
    for (double points : {0.0, 12.0})
        for (QSize size : {QSize(720, 500), QSize(1040, 720)})
            for (bool scrolled : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 pt, %2x%3, %4")
                                 .arg(points)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(scrolled ? "scrolled" : "at the top")
                                 .toStdString());
                std::optional<test::DesktopFont> font;
                if (points > 0)
                    font.emplace(points);
                editByHand(*ConfigCodec::encode(Config{}));
                SettingsView view(fixture.services, std::string("general"));
                view.resize(size);
                view.show();
                settle();
                editByHand(longNote);
                settle();
                ASSERT_TRUE(shown(view));
                auto* general = dynamic_cast<GeneralSettingsView*>(view.paneView());
                ASSERT_NE(general, nullptr);
                QScrollBar* bar = general->scrollArea()->verticalScrollBar();
                if (scrolled) {
                    if (bar->maximum() < 40)
                        continue;
                    bar->setValue(40);
                    settle();
                }
                // The pointer over "Launch Ovrik at login".
                QWidget* target = general->launchAtLoginSwitch();
                const int y = target->mapTo(&view, QPoint(0, 0)).y();
                const auto before = view.fileBanner()->titleLabel()->text();
                const int longHeight = view.fileBanner()->height();
                editByHand(shorterNote);
                settle();
                ASSERT_TRUE(shown(view));
                ASSERT_NE(view.fileBanner()->titleLabel()->text(), before) << "no other note came";
                EXPECT_EQ(target->mapTo(&view, QPoint(0, 0)).y(), y) << "a shorter note came";
                if (points > 0 && size.height() == 500 && !scrolled)
                    test::renderToPng(view, "settings-shorter-note-in-place");
                // The longer note back: as tall as it was, not as tall as the note made of the new
                // file and the settings still in force, which was never seen.
                editByHand(longNote);
                settle();
                EXPECT_EQ(view.fileBanner()->height(), longHeight);
                // Gone: the room goes with it.
                editByHand(*ConfigCodec::encode(Config{}));
                settle();
                settle();
                EXPECT_FALSE(shown(view));
            }
}

// A window made narrower wraps the note anew, taller: that moves the pane, but it is no note
// coming, and a page read from its top stays there, the first card whole in sight.
TEST_F(ConfigFileBannerViewTest, ANarrowerWindowLeavesThePaneAtItsTop) {
    for (double points : {0.0, 12.0}) {
        SCOPED_TRACE(points);
        std::optional<test::DesktopFont> font;
        if (points > 0)
            font.emplace(points);
        editByHand(
            R"({"options": {"hud-placement": "left"}, "spaces": [{"position": 0, "shortcut": ["control", "1"]}, {"position": -1, "shortcut": ["control", "2"]}]})");
        SettingsView view(fixture.services, std::string("home"));
        view.resize(1040, 720);
        view.show();
        settle();
        ASSERT_TRUE(shown(view));
        view.resize(720, 500);
        for (int i = 0; i < 3; ++i)
            settle();
        auto* page = dynamic_cast<CardPaneView*>(view.paneView());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->scrollArea()->verticalScrollBar()->value(), 0);
        QWidget* first = page->column()->itemAt(0)->widget();
        ASSERT_NE(first, nullptr);
        EXPECT_GE(first->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y(), 0)
            << "the first card is cut";
        if (points > 0)
            test::renderToPng(view, "settings-narrower-window-note");
        editByHand(*ConfigCodec::encode(Config{}));
    }
}

TEST_F(ConfigFileBannerViewTest, TheCopyKeptBeforeASaveIsNamedUntilTheUserHasReadIt) {
    SettingsView view(fixture.services, std::string("switcherBehavior"));
    view.resize(1040, 720);
    view.show();
    editByHand(
        R"({"options": {"hud-placement": "left"}, "spaces": [{"position": 0, "shortcut": ["control", "1"]}]})");
    ASSERT_TRUE(shown(view));
    EXPECT_EQ(view.fileBanner()->titleLabel()->text(), "Ovrik couldn't use 2 parts of config.json");
    settle();
    test::renderToPng(view, "settings-file-partly-read");

    fixture.store->optionBinding(&Options::alwaysShowSwitcher).set(true);
    ASSERT_TRUE(shown(view));
    const auto copies = fixture.fs->list("/home/user/.config/ovrik");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(view.fileBanner()->titleLabel()->text(),
              "Your config.json was kept as \u201c" + QString::fromStdString(copies[1]) + "\u201d");
    EXPECT_TRUE(test::labels(*view.fileBanner()).contains("It is in /home/user/.config/ovrik."));
    settle();
    test::renderToPng(view, "settings-file-copy-kept");

    ASSERT_FALSE(view.fileBanner()->dismissButton()->isHidden());
    // The note in place gives way to a longer one, which is laid out anew.
    editByHand(R"({"spaces": [{"position": 4294967297, "shortcut": ["control", "option", "1"]}],
                   "applications": {"Firefox": {"bundle-id": "firefox", "shortcut": ["control", "f"], "enabled": "yes"}}})");
    settle();
    EXPECT_EQ(view.fileBanner()->titleLabel()->text(), "Ovrik couldn't use 2 parts of config.json");
    expectEveryLineFits(*view.fileBanner());
    fixture.store->optionBinding(&Options::alwaysShowSwitcher).set(true);
    settle();
    ASSERT_FALSE(view.fileBanner()->dismissButton()->isHidden());
    view.fileBanner()->dismissButton()->click();
    EXPECT_FALSE(shown(view));
    // A window opened later has nothing more to say either.
    SettingsView later(fixture.services, std::nullopt);
    EXPECT_FALSE(shown(later));
}

} // namespace
} // namespace ovrik
