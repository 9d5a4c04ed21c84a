// The settings window's application icons: read off the main thread, drawn again as they come,
// and shown wherever an application is offered, the running-application menu included.
#include "core/settings/AppBindingEditor.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/XdgDirectories.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimWorkspace.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"
#include "ui/IconSources.h"
#include "ui/NamedIcons.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/DesktopEntryPicker.h"

#include "SettingsFixture.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

namespace ovrik {
namespace {

namespace fs = std::filesystem;

QImage painted(const QIcon& icon) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect());
    p.end();
    return image;
}

QColor centre(const QIcon& icon) {
    return painted(icon).pixelColor(16, 16);
}

// Counts a widget's paintings.
struct Paintings : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

class AppIconsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-system-data-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        systemData = pattern;
        // As xterm's entry names its icon: a name with a dot, an XPM among the system's loose
        // icons.
        fs::create_directories(systemData + "/pixmaps");
        QImage green(32, 32, QImage::Format_ARGB32);
        green.fill(Qt::green);
        ASSERT_TRUE(green.save(QString::fromStdString(systemData + "/pixmaps/mini.ovrikterm.xpm"), "XPM"));
        IconSources::configure(std::make_shared<linux_::PosixFileSystem>(),
                               IconFolders::of(home.path(), home.file(".local/share"), {systemData}));

        installed->add({"debian-ovrikterm",
                        "XTerm",
                        "/usr/share/applications/debian-ovrikterm.desktop",
                        {"mini.ovrikterm", ""},
                        {"xterm"},
                        "",
                        false,
                        false});
        fixture.services.installedApplications = installed;
        fixture.services.workspace = workspace;
        fixture.services.localKeys = keys;
    }
    void TearDown() override {
        // The folders of the environment, as the other tests have them.
        const auto xdg = linux_::XdgDirectories::current();
        IconSources::configure(std::make_shared<linux_::PosixFileSystem>(),
                               IconFolders::of(xdg.home, xdg.dataHome, xdg.dataDirs));
        std::error_code ec;
        fs::remove_all(systemData, ec);
    }

    test::TempHome home;
    std::string systemData;
    test::SettingsFixture fixture;
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimLocalKeyMonitor> keys = std::make_shared<sim::SimLocalKeyMonitor>();
    AppIconProvider icons{installed};
};

} // namespace

// "Choose a running app" lists each running application with its icon, as the lists do: its
// entry's, found once read (here as xterm's is: "mini.xterm", an XPM of the loose icons), with
// the menu drawn again then; the placeholder for a program without an entry. No slot is empty.
TEST_F(AppIconsTest, TheRunningAppMenuShowsEachApplicationsIcon) {
    desktop->addProcess(31, "debian-ovrikterm", "XTerm");
    desktop->addProcess(32, "OvrikNoEntry", "No Entry");
    AppBindingEditorView sheet(fixture.services, icons, EditorContext{});
    QMenu* menu = sheet.pickerButton()->menu();
    ASSERT_NE(menu, nullptr);
    Paintings paintings;
    menu->installEventFilter(&paintings);
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(test::waitFor([&] { return paintings.count > 0; }));

    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "No Entry");
    EXPECT_EQ(actions[1]->text(), "XTerm");
    for (QAction* action : actions)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    EXPECT_EQ(painted(actions[0]->icon()), painted(AppIconProvider::placeholder()));

    const int before = paintings.count;
    ASSERT_TRUE(test::waitFor([&] { return centre(actions[1]->icon()) == QColor(Qt::green); }))
        << "XTerm's icon was not found";
    EXPECT_TRUE(test::waitFor([&] { return paintings.count > before; })) << "the menu was not drawn again";
    menu->hide();
}

// "Browse…" lists the installed entries with their icons, the generic icon drawn until each is
// read, and the rows drawn again once it is.
TEST_F(AppIconsTest, TheEntryPickerDrawsEachIconOnceRead) {
    DesktopEntryPicker picker(*installed, &icons);
    auto* list = picker.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    const QIcon icon = list->item(0)->icon();
    Paintings paintings;
    list->viewport()->installEventFilter(&paintings);
    picker.show();
    ASSERT_TRUE(test::waitFor([&] { return paintings.count > 0; }));
    const int before = paintings.count;
    ASSERT_TRUE(test::waitFor([&] { return centre(icon) == QColor(Qt::green); }));
    EXPECT_TRUE(test::waitFor([&] { return paintings.count > before; })) << "the rows were not drawn again";
}

} // namespace ovrik
