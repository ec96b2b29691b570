/*
 * Builds the paths of the shipped and the user's data as plain strings, each folder closed with
 * '/' so that the longer paths are simple concatenation. The shipped folder comes from the stored
 * override, then the environment, then the program's location, and is looked up anew on each call.
 * The override is the one piece of shared state, and its mutex guards both reading and setting it.
 */
#include "profile/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/file_system.h"
#include "platform/trace.h"

namespace halvex::profile {

namespace fs = std::filesystem;

namespace {

std::mutex overrideMutex;
std::string programDataOverride;

// An empty string stays empty; adding the slash would turn "no folder" into the root folder "/".
std::string AsFolder(std::string dir) {
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string Created(std::string dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // A failure is only traced and the path is still returned, so callers learn of it when they
    // open a file there.
    if (error) {
        trace::line(trace::Category::Device,
                    "cannot create folder " + dir + ": " + error.message());
    }
    return dir;
}

std::string AutomaticProgramDataDir() {
    const fs::path exe = platform::executablePath();
    if (exe.empty()) {
        return {};
    }
    const fs::path folder = exe.parent_path();
    std::error_code error;
    if (fs::is_directory(folder / "DefaultData", error)) {
        return AsFolder(folder.string());
    }
    return AsFolder((folder / ".." / "share" / "halvex").lexically_normal().string());
}

}  // namespace

std::string ProgramDataDir() {
    {
        // The inner block releases the lock before the environment and the disk are consulted.
        std::lock_guard lock(overrideMutex);
        if (!programDataOverride.empty()) {
            return programDataOverride;
        }
    }
    if (const char* env = std::getenv("HALVEX_DATA_DIR"); env && *env) {
        return AsFolder(env);
    }
    return AutomaticProgramDataDir();
}

void SetProgramDataDir(std::string dir) {
    std::lock_guard lock(overrideMutex);
    programDataOverride = AsFolder(std::move(dir));
}

std::string DefaultDataDir() {
    return ProgramDataDir() + "DefaultData/";
}

std::string UserDataDir() {
    fs::path base;
    // The XDG rules ignore a relative value.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = platform::homeDirectory() / ".local" / "share";
    }
    return Created(AsFolder((base / kProductTitle).string()));
}

std::string DeviceDataDir(std::string_view deviceFolder) {
    return Created(AsFolder(UserDataDir() + std::string(deviceFolder)));
}

std::string DefaultProfilePath(std::string_view deviceFolder) {
    return DefaultDataDir() + std::string(deviceFolder) + ".Json";
}

bool IsPlainFileName(std::string_view name) {
    // The length 2 is needed because a literal without it would end at the NUL and leave only '/'
    // to search for.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace halvex::profile
