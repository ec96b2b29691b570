// Reading and writing the program's JSON files. Every JSON file goes through these, so
// all of them share one layout: jsoncpp's styled writer (3-space indent, members in
// ascending key order), CR LF line ends, an empty line at the end, booleans as 0 or 1,
// text as valid UTF-8 (a byte that is not becomes U+FFFD).
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvex::profile {

enum class JsonFileStatus {
    Ok,
    Missing,     // no such file
    Empty,       // the file holds nothing
    Unreadable,  // it exists but could not be read
    Invalid,     // it was read but is not JSON
    TooLarge,    // larger than the reader accepts; not read
};

struct JsonDocument {
    JsonFileStatus status = JsonFileStatus::Missing;
    Json::Value value;  // null unless status is Ok
};

// Whole-file read and parse, telling why nothing came back. A file larger than
// `maxBytes` is not read at all.
JsonDocument ReadJsonDocument(const std::filesystem::path& path, size_t maxBytes = SIZE_MAX);

// Whole-file read and parse; a null value on any failure.
Json::Value ReadJsonFile(const std::filesystem::path& path);

// Parses JSON text (comments allowed and kept). False, with `out` null, when the text is
// not JSON.
bool ParseJson(std::string_view text, Json::Value& out);

// The exact bytes WriteJsonFile stores for `value`.
std::string FormatJson(const Json::Value& value);

// Replaces the file at `path` with `value` atomically. False, with a trace line, when the
// file could not be written; the old file is then left as it was.
bool WriteJsonFile(const Json::Value& value, const std::filesystem::path& path);

}  // namespace halvex::profile
