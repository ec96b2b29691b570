#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace halvex::testing {

fs::path ScratchRoot(bool inMemory) {
    std::error_code ec;
    if (inMemory && fs::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

TempDir::TempDir(bool inMemory) {
    std::string pattern = (ScratchRoot(inMemory) / "halvex-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::abort();  // nothing a test could do without its folder
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests take rights away from files to make writes fail; give them back to remove.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
    return (path_ / name).string();
}

}  // namespace halvex::testing
