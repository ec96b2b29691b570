#include "app/stale_files.h"

#include <string>

#include "cloud/update_download.h"
#include "platform/autostart.h"
#include "platform/file_system.h"
#include "platform/settings_file.h"
#include "platform/trace.h"
#include "profile/data_paths.h"

namespace halvex::app {

size_t removeStaleTemporaryFiles() {
    size_t removed = platform::removeStaleTemporaries(profile::UserDataDir(), 1);
    removed += platform::removeStaleTemporaries(platform::settingsFilePath().parent_path());
    // The autostart folder is shared with other programs: only our entry's.
    const auto autostart = platform::autostartEntryPath();
    removed +=
        platform::removeStaleTemporaries(autostart.parent_path(), 0, autostart.filename().string());
    removed += platform::removeStaleTemporaries(cloud::updateDataFolder());
    if (removed > 0) {
        trace::line(trace::Category::Ui,
                    "removed " + std::to_string(removed) + " temporary files of interrupted saves");
    }
    return removed;
}

}  // namespace halvex::app
