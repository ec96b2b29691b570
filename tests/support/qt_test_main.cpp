// Test main for widget tests: a QApplication on the offscreen platform unless the
// environment chose another one.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/user_folders.h"

int main(int argc, char** argv) {
    const halvex::test::PrivateUserFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
