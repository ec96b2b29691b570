// Tolerant access to JSON documents read from files. jsoncpp throws when a value has an
// unexpected type (a string asked for an integer, an array indexed by key); these helpers
// read such values as missing instead, and make room before writing into them.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace halvex::profile {

// The member `key` of an object; null when `value` is no object or lacks the member.
const Json::Value& Member(const Json::Value& value, const char* key);

// Element `index` of an array; null when `value` is no array or too short.
const Json::Value& Element(const Json::Value& value, int64_t index);

// An integer, doubles truncated toward zero, booleans as 0 or 1; 0 for anything else.
int64_t IntOf(const Json::Value& value);

// An integer (doubles truncated toward zero, booleans as 0 or 1, anything else 0) brought
// into [min, max]: numbers past either end, however large, become that end.
int64_t ClampedIntOf(const Json::Value& value, int64_t min, int64_t max);

// True for `true` and for any non-zero number.
bool BoolOf(const Json::Value& value);

// The text of a string value, empty for anything else.
std::string StringOf(const Json::Value& value);

// Reads a JSON integer into a field by truncation to the field's width.
template <typename T>
T FieldOf(const Json::Value& value) {
    return static_cast<T>(IntOf(value));
}

// The member `key` for writing; `value` becomes an object first when it is not one.
Json::Value& MemberForWrite(Json::Value& value, const char* key);

// Sets the member `key` to the integer `number`; `value` becomes an object first when it
// is not one.
void SetInt(Json::Value& value, const char* key, int64_t number);

// Element `index` for writing; `value` becomes an array first when it is not one, and
// grows with nulls up to `index`.
Json::Value& ElementForWrite(Json::Value& value, Json::ArrayIndex index);

}  // namespace halvex::profile
