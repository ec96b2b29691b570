// Small file helpers for the profile tests.
#pragma once

#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvex::testing {

void WriteText(const std::filesystem::path& path, const std::string& text);
// The whole file, or "<missing>" when it cannot be opened.
std::string ReadText(const std::filesystem::path& path);
// Parses `text`; fails the running test when it is not JSON.
Json::Value JsonOf(const std::string& text);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);
// A file next to the tests (HALVEX_FIXTURES), under "fixtures/".
std::filesystem::path Fixture(const std::string& name);
// 2024-05-01 13:45:09.123 local time, the clock of the profile list tests.
std::chrono::system_clock::time_point FixedTime();

}  // namespace halvex::testing
