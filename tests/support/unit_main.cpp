#include "support/TempHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ovrik::test::isolateProcessHome();
    // The Qt runtime's contract tests need an event loop; nothing here touches a display.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
