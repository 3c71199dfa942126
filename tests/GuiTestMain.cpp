// Runs a binary's GUI tests inside one QApplication (on the offscreen platform that the test environment sets).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/uPreviewBrowser.h"

int main(int argc, char **argv)
{
    PreparePreviewBrowserEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
