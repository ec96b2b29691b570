// Throw-away folders and small file helpers for the profile tests.
#pragma once

#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvex::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    // `inMemory` puts it on /dev/shm when that exists: tests that save thousands of
    // files would otherwise wait for the disk on every flush.
    explicit TempDir(bool inMemory = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name as a string, the form the profile API takes.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

void WriteText(const std::filesystem::path& path, const std::string& text);
// The whole file, or "<missing>" when it cannot be opened.
std::string ReadText(const std::filesystem::path& path);
// Parses `text`; fails the running test when it is not JSON.
Json::Value JsonOf(const std::string& text);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);
// The folder for throw-away files: /dev/shm when `inMemory` and it exists, else the
// system's temporary folder.
std::filesystem::path ScratchRoot(bool inMemory);
// A file next to the tests (HALVEX_FIXTURES), under "fixtures/".
std::filesystem::path Fixture(const std::string& name);

}  // namespace halvex::testing
