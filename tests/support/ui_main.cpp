#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/XdgDirectories.h"
#include "support/TempHome.h"
#include "ui/IconSources.h"
#include "ui/NamedIcons.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests must work without a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    ovrik::test::isolateProcessHome();
    QApplication app(argc, argv);
    // Icon themes where the program finds them: under the data folders of this environment.
    {
        const auto xdg = ovrik::linux_::XdgDirectories::current();
        ovrik::IconSources::configure(std::make_shared<ovrik::linux_::PosixFileSystem>(),
                                      ovrik::IconFolders::of(xdg.home, xdg.dataHome, xdg.dataDirs));
    }
    const int status = RUN_ALL_TESTS();
    // As the program does: the icon readers decode with the toolkit, which goes with `app`.
    ovrik::NamedIcons::finishReading();
    return status;
}
