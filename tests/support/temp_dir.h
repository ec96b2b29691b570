// Throw-away folders for tests: made fresh under the system's temporary folder and
// removed with everything in them.
#pragma once

#include <filesystem>
#include <string>

namespace halvex::testing {

class TempDir {
public:
    // `inMemory` puts it on /dev/shm when that exists: tests that save thousands of
    // files would otherwise wait for the disk on every flush.
    explicit TempDir(bool inMemory = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name as a string, the form most of the program's APIs take.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The folder for throw-away files: /dev/shm when `inMemory` and it exists, else the
// system's temporary folder.
std::filesystem::path ScratchRoot(bool inMemory);

}  // namespace halvex::testing
