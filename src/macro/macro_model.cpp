#include "macro/macro_model.h"

#include <algorithm>
#include <cmath>

#include "profile/data_paths.h"
#include "profile/key_codes.h"
#include "profile/time_stamp.h"

namespace halvex::macro {
namespace {

// An integral JSON value held to [0, max] (a value past it is max, a negative one 0);
// anything else reads as 0. jsoncpp's asInt() would throw on out-of-range values, so every
// access is checked first.
uint8_t HeldTo(const Json::Value& value, uint8_t max) {
    if (value.isUInt64()) {
        return static_cast<uint8_t>(std::min<uint64_t>(value.asUInt64(), max));
    }
    if (value.isInt64()) {
        return static_cast<uint8_t>(std::clamp<int64_t>(value.asInt64(), 0, max));
    }
    return 0;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

uint16_t ParseDelayText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturate while reading so that a long run of digits cannot overflow.
    uint32_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // One past the limit stands for "too large" and stays small enough to go on: 65536 * 10 +
        // 9 is 655369, well within 32 bits, and this check brings it back to 65536.
        if (value > kMaxDelay) {
            value = kMaxDelay + 1;
        }
    }
    if (!digits) {
        return 0;
    }
    // "-5" and "70000" both end here, while "-0" gives 0. Reading stopped at the first character
    // that is no digit, so "12ms" counts as 12.
    if ((negative && value != 0) || value > kMaxDelay) {
        return kMaxDelay;
    }
    return static_cast<uint16_t>(value);
}

uint16_t ParseDelay(const Json::Value& value) {
    if (value.isString()) {
        return ParseDelayText(value.asString());
    }
    if (value.isBool() || !value.isNumeric()) {
        return 0;
    }
    const double number = value.asDouble();
    // The range is tested before the cast because converting a double that does not fit the
    // integer type is undefined. 65535.9 passes and is cut to 65535.
    if (!std::isfinite(number) || number < 0 || number >= kMaxDelay + 1.0) {
        return kMaxDelay;
    }
    return static_cast<uint16_t>(number);
}

MacroEvent EventFromJson(const Json::Value& value) {
    MacroEvent event;
    if (!value.isObject()) {
        return event;
    }
    const Json::Value& action = value["Action"];
    event.down = action.isString() && action.asString() == "down";
    // Each goes into its byte (the type into seven bits, below the "down" bit); a value
    // past it is the byte's highest, never its low bits (a recoil move of 300 is not 44).
    event.button = HeldTo(value["Button"], 0xFF);
    event.type = HeldTo(value["Type"], 0x7F);
    event.delay = ParseDelay(value["Delay"]);
    return event;
}

Json::Value EventToJson(const MacroEvent& event) {
    Json::Value value(Json::objectValue);
    value["Action"] = event.down ? "down" : "up";
    value["Button"] = event.button;
    value["Type"] = event.type & 0x7F;
    value["Delay"] = std::to_string(event.delay);
    return value;
}

std::array<uint8_t, 4> PackEvent(const MacroEvent& event) {
    // A press of type 10 with delay 300 (0x012C) and button 4 packs to 2C 01 8A 04.
    return {static_cast<uint8_t>(event.delay & 0xFF), static_cast<uint8_t>(event.delay >> 8),
            static_cast<uint8_t>((event.type & 0x7F) | (event.down ? 0x80 : 0)), event.button};
}

std::vector<uint8_t> PackMacro(std::span<const MacroEvent> events) {
    std::vector<uint8_t> bytes;
    bytes.reserve(events.size() * 4);
    for (const MacroEvent& event : events) {
        const auto packed = PackEvent(event);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

bool IsBlankName(std::string_view name) {
    for (const char c : name) {
        if (!IsSpace(c)) {
            return false;
        }
    }
    return true;
}

// Only A-Z are folded; bytes outside ASCII must match exactly, so accented letters that differ in
// case count as different names.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool NameTaken(std::string_view name, std::span<const std::string> names) {
    for (const std::string& other : names) {
        if (SameName(name, other)) {
            return true;
        }
    }
    return false;
}

std::string DefaultMacroName(std::span<const std::string> names) {
    // At most names.size() candidates can be taken, so this ends.
    for (size_t n = 1;; ++n) {
        // Gaps are filled and case is ignored: with "Macro_1" and "macro_3" in the list the result
        // is "macro_2".
        std::string candidate = "macro_" + std::to_string(n);
        if (!NameTaken(candidate, names)) {
            return candidate;
        }
    }
}

std::string ImportedMacroName(std::string_view base, std::span<const std::string> names) {
    std::string candidate(base);
    for (int counter = 1; NameTaken(candidate, names); ++counter) {
        // The suffix goes onto the last candidate, not onto `base`. Each try is therefore longer
        // than the one before, and a finite list cannot take them all.
        candidate += "_" + std::to_string(counter);
    }
    return candidate;
}

std::string GuidForTime(std::chrono::system_clock::time_point when) {
    return profile::TimeStampName(when);
}

bool IsSafeGuid(std::string_view guid) {
    if (IsBlankName(guid)) {
        return false;
    }
    // The check covers both the bare Guid and the name with its extension.
    std::string fileName(guid);
    fileName += ".mac";
    return profile::IsPlainFileName(guid) && profile::IsPlainFileName(fileName) &&
           guid.find('\\') == std::string_view::npos;
}

profile::KeyAssignment AfterMacroDeleted(const profile::KeyAssignment& current,
                                         const profile::KeyAssignment& defaults, int deleted) {
    // Only for these two types is param1 compared with a macro's list position; other assignments
    // must pass through untouched.
    if (current.type != profile::key_type::kMacro &&
        current.type != profile::key_type::kMacroRepeat) {
        return current;
    }
    if (current.param1 == deleted) {
        return defaults;
    }
    profile::KeyAssignment moved = current;
    // With macro 2 deleted, a reference to 5 becomes 4 and one to 1 stays. A negative `deleted`
    // must not shift anything.
    if (deleted >= 0 && current.param1 > deleted) {
        --moved.param1;
    }
    return moved;
}

}  // namespace halvex::macro
