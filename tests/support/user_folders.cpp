#include "support/user_folders.h"

#include <stdlib.h>

#include <filesystem>

namespace halvex::test {

PrivateUserFolders::PrivateUserFolders() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const std::filesystem::path folder = root_.path() / name;
        std::filesystem::create_directory(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    // A runtime folder is the user's alone.
    std::filesystem::permissions(root_.path() / "XDG_RUNTIME_DIR",
                                 std::filesystem::perms::owner_all);
    // The program follows the desktop's language until the user chooses one: the tests'
    // desktop speaks English, whatever the machine's does.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        ::unsetenv(name);
    }
    ::setenv("LANG", "C.UTF-8", 1);
}

}  // namespace halvex::test
