#include "profile/json_access.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace halvex::profile {

namespace {

// The null is static because Member and Element hand out references that must outlive the call.
const Json::Value& NullValue() {
    static const Json::Value kNull;
    return kNull;
}

}  // namespace

const Json::Value& Member(const Json::Value& value, const char* key) {
    if (!value.isObject()) {
        return NullValue();
    }
    const Json::Value* found = value.find(key, key + std::strlen(key));
    return found ? *found : NullValue();
}

const Json::Value& Element(const Json::Value& value, int64_t index) {
    // The sign is tested before the cast; otherwise -1 would turn into a huge unsigned index.
    if (!value.isArray() || index < 0 || static_cast<uint64_t>(index) >= value.size()) {
        return NullValue();
    }
    return value[static_cast<Json::ArrayIndex>(index)];
}

int64_t IntOf(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
            return value.asInt64();
        // The largest unsigned value, 18446744073709551615, comes out as -1.
        case Json::uintValue:
            // Wraps like the cast to a narrower field that follows.
            return static_cast<int64_t>(value.asUInt64());
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        case Json::realValue: {
            const double d = value.asDouble();
            // Outside this range (or NaN) the conversion would be undefined.
            if (d > -9223372036854775808.0 && d < 9223372036854775808.0) {
                return static_cast<int64_t>(d);
            }
            return 0;
        }
        default:
            return 0;
    }
}

int64_t ClampedIntOf(const Json::Value& value, int64_t min, int64_t max) {
    int64_t number = 0;
    switch (value.type()) {
        case Json::intValue:
            number = value.asInt64();
            break;
        case Json::uintValue:
            number = value.asUInt64() > static_cast<uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<int64_t>(value.asUInt64());
            break;
        case Json::booleanValue:
            number = value.asBool() ? 1 : 0;
            break;
        case Json::realValue: {
            const double d = value.asDouble();
            if (std::isnan(d)) {
                number = 0;
            } else if (d >= 9223372036854775807.0) {
                number = INT64_MAX;
            } else if (d <= -9223372036854775808.0) {
                number = INT64_MIN;
            } else {
                number = static_cast<int64_t>(d);
            }
            break;
        }
        default:
            break;
    }
    return number < min ? min : number > max ? max : number;
}

bool BoolOf(const Json::Value& value) {
    switch (value.type()) {
        case Json::booleanValue:
            return value.asBool();
        case Json::intValue:
            return value.asInt64() != 0;
        case Json::uintValue:
            return value.asUInt64() != 0;
        // 0.5 is true here although IntOf turns it into 0, so the two helpers can disagree on
        // fractions.
        case Json::realValue:
            return value.asDouble() != 0.0;
        default:
            return false;
    }
}

std::string StringOf(const Json::Value& value) {
    // The type test also keeps numbers from being turned into text, which asString alone would do.
    return value.isString() ? value.asString() : std::string();
}

Json::Value& MemberForWrite(Json::Value& value, const char* key) {
    if (!value.isObject()) {
        value = Json::Value(Json::objectValue);
    }
    // A missing member is created as null here, so calling this without assigning afterwards still
    // changes the document.
    return value[key];
}

void SetInt(Json::Value& value, const char* key, int64_t number) {
    MemberForWrite(value, key) = Json::Value(static_cast<Json::Int64>(number));
}

Json::Value& ElementForWrite(Json::Value& value, Json::ArrayIndex index) {
    if (!value.isArray()) {
        value = Json::Value(Json::arrayValue);
    }
    return value[index];
}

}  // namespace halvex::profile
