// Gives a test program user folders of its own, so that no test reads the settings or
// profiles of whoever runs it, and test programs running side by side do not race each
// other for one settings file.
#pragma once

#include "support/temp_dir.h"

namespace halvex::test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR at
// fresh folders for the object's life, and the desktop's language at English (LANG=C.UTF-8, no
// LANGUAGE, LC_ALL or LC_MESSAGES); a test that sets them itself still can.
class PrivateUserFolders {
public:
    PrivateUserFolders();
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

private:
    testing::TempDir root_;
};

}  // namespace halvex::test
