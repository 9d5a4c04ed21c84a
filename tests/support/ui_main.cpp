#include "support/TempHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests must work without a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    ovrik::test::isolateProcessHome();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
