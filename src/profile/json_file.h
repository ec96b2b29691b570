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
    TooLarge,    // more bytes, values or nesting than its kind may hold; not parsed
};

// What a JSON file may hold: its size, how deep its arrays and objects nest and how many
// values it has (member names counted too). Bytes are checked before the file is read,
// the rest before it is parsed, so a refused file costs no more than its bytes.
struct JsonLimits {
    size_t maxBytes;
    size_t maxDepth;
    size_t maxValues;
};
// JSON of no particular kind.
inline constexpr JsonLimits kJsonLimits{size_t{16} << 20, 64, 1000000};

struct JsonShape {
    size_t depth = 0;
    size_t values = 0;
};
// The nesting and the number of values of JSON text, without parsing it (comments and
// strings skipped). Text that is no JSON gives some count; the parser refuses it later.
JsonShape MeasureJson(std::string_view text);
bool FitsLimits(std::string_view text, const JsonLimits& limits);

struct JsonDocument {
    JsonFileStatus status = JsonFileStatus::Missing;
    Json::Value value;             // null unless status is Ok
    std::filesystem::path keptAs;  // ReadJsonDataFile: where a refused file went
};

// Whole-file read and parse, telling why nothing came back. A file beyond `limits` is
// not parsed (TooLarge), and not even read when it has too many bytes.
JsonDocument ReadJsonDocument(const std::filesystem::path& path,
                              const JsonLimits& limits = kJsonLimits);

// The same for a file of the user's data that the program may write again: a file beyond
// `limits` is first kept aside as "<name>.unreadable" (see platform::keepAside) and then
// reads as Missing, so that rebuilding it loses nothing. TooLarge only when it could not
// be moved.
JsonDocument ReadJsonDataFile(const std::filesystem::path& path, const JsonLimits& limits);

// Whole-file read and parse; a null value on any failure.
Json::Value ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits = kJsonLimits);

// Parses JSON text (comments allowed and kept). False, with `out` null, when the text is
// not JSON or goes beyond `limits`.
bool ParseJson(std::string_view text, Json::Value& out, const JsonLimits& limits = kJsonLimits);

// The exact bytes WriteJsonFile stores for `value`.
std::string FormatJson(const Json::Value& value);

// Replaces the file at `path` with `value` atomically. False, with a trace line, when the
// file could not be written; the old file is then left as it was.
bool WriteJsonFile(const Json::Value& value, const std::filesystem::path& path);

}  // namespace halvex::profile
