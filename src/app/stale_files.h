// Temporary files of saves that were interrupted (a crash, a kill, a power loss) are left
// beside the files they were to replace; at start-up the program removes those of its
// own processes that no longer run.
#pragma once

#include <cstddef>

namespace halvex::app {

// The user data folder and its device folders, the settings folder, the program's
// autostart entry and the update downloads. Returns how many files went.
size_t removeStaleTemporaryFiles();

}  // namespace halvex::app
