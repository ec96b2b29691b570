#include "files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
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

std::chrono::system_clock::time_point FixedTime() {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
           std::chrono::milliseconds(123);
}

}  // namespace halvex::testing
