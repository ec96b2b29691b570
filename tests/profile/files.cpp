/*
 * Reads and writes test files in binary mode, so the "\r\n" line ends in byte-exact comparisons
 * are not translated on Windows.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "profile/json_file.h"

namespace fs = std::filesystem;

namespace halvex::testing {

void WriteText(const fs::path& path, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Json::Value JsonOf(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(profile::ParseJson(text, value)) << text;
    return value;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so tests could not compare the list without
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path Fixture(const std::string& name) {
    const char* root = std::getenv("HALVEX_FIXTURES");
    return fs::path(root ? root : ".") / "fixtures" / name;
}

}  // namespace halvex::testing
