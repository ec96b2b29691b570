// Test main of the programs without widgets.
#include <gtest/gtest.h>

#include "support/user_folders.h"

int main(int argc, char** argv) {
    const halvex::test::PrivateUserFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
