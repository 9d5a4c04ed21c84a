/*
 * Runs against a live X display through Qt's xcb platform, checking that the wrapper reads and
 * writes only the CLIPBOARD selection and leaves PRIMARY untouched.
 */
#include "platform/qt/gui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

// On the real display, where the mouse selection (PRIMARY) exists beside CLIPBOARD.
TEST(QtClipboard, WritesAndReadsTheClipboardSelectionOnly) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QClipboard* board = QGuiApplication::clipboard();
    ASSERT_TRUE(board->supportsSelection());
    // Emptying CLIPBOARD first makes the wrapper's nullopt mean nothing is there, while PRIMARY
    // holds text it must ignore.
    board->clear(QClipboard::Clipboard);
    board->setText("selected with the mouse", QClipboard::Selection);

    qt::QtClipboard clipboard;
    EXPECT_EQ(clipboard.text(), std::nullopt);
    clipboard.setText("https://downloads.example/2.0 \u2014 caf\u00e9");
    EXPECT_EQ(board->text(QClipboard::Clipboard).toStdString(),
              "https://downloads.example/2.0 \u2014 caf\u00e9");
    EXPECT_EQ(clipboard.text(), "https://downloads.example/2.0 \u2014 caf\u00e9");
    EXPECT_EQ(board->text(QClipboard::Selection), "selected with the mouse");

    // A change made outside the wrapper shows up on its next read.
    board->setText("copied elsewhere", QClipboard::Clipboard);
    EXPECT_EQ(clipboard.text(), "copied elsewhere");
}

} // namespace
} // namespace ovrik
