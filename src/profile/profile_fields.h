// The JSON keys of the profile sections and of the files around them, each spelled once,
// and the field tables that map the keys of one JSON object onto the members of one
// record. Reading and writing a record both walk its table. Keys are kept exactly as the
// files on users' disks have them, misspellings and case included. The order of a table
// is the record's field order; it does not decide the order in written files, where the
// JSON writer sorts the members of every object by key.
#pragma once

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "profile/json_access.h"
#include "profile/profile_records.h"

namespace halvex::profile {

// Members of a profile entry ("Device" element) and the keys inside them that belong to
// no record.
namespace section {
inline constexpr char kLightInfo[] = "LightInfo";
inline constexpr char kAudioLightInfo[] = "AudioLightInfo";
inline constexpr char kLightList[] = "LightList";
inline constexpr char kKeyList[] = "KeyList";
// Shared by the keyboard and the mouse, each with its own keys (see the check below).
inline constexpr char kSystemStages[] = "SystemStages";
inline constexpr char kCustomLightMode[] = "CustomLightMode";
inline constexpr char kCustomGroupIndex[] = "CustomLightModeGroupIndex";  // in CustomLightMode
inline constexpr char kLightColorInfo[] = "LightColorInfo";               // in CustomLightMode
inline constexpr char kDpiStages[] = "DPIStages";
inline constexpr char kActiveStage[] = "StageActive";  // in DPIStages: the active stage
inline constexpr char kStageDpis[] = "StageDPIs";      // in DPIStages
inline constexpr char kReportStages[] = "ReportStages";
inline constexpr char kCorrectInfo[] = "CorrectInfo";
inline constexpr char kHeadsetSettings[] = "SystemSetStages";
inline constexpr char kEqValues[] = "EQHzValueInfo";
inline constexpr char kCustomEqNames[] = "CustomEQNameInfo";
inline constexpr char kCustomEqValues[] = "CustomEQHzValueInfo";
inline constexpr char kBandValue[] = "value";  // one equaliser band of a row
inline constexpr char kEqName[] = "Name";      // one element of CustomEQNameInfo
}  // namespace section

// The light configuration and the custom effect files it names.
namespace lightconfig {
inline constexpr char kEffectRows[] = "LightInfo";  // one row of effects per device index
inline constexpr char kGuid[] = "Guid";
inline constexpr char kEffectList[] = "LEDEffectList";  // in a custom effect file
}  // namespace lightconfig

enum class FieldKind : uint8_t {
    Number,  // integer truncated to the member's width; written as a signed integer
    Flag,    // true or any non-zero number reads as 1; written as 0 or 1
    Text,    // UTF-8 string
};

enum class FieldUse : uint8_t {
    ReadWrite,
    ReadOnly,  // read from files, never written by the program
};

// Get and set of a number that is no plain member, or that a member pointer must not
// reach (the 16-bit members of a packed record may sit at odd addresses).
template <typename Record>
struct FieldAccess {
    int64_t (*get)(const Record&);
    void (*set)(Record&, int64_t);
};

// Get and set of a text member. Text goes through functions rather than a member pointer
// so that no record without text gets code that treats part of it as a string.
template <typename Record>
struct TextAccess {
    const std::string& (*get)(const Record&);
    void (*set)(Record&, std::string);
};

template <typename Record>
using FieldSlot = std::variant<uint8_t Record::*, uint16_t Record::*, int32_t Record::*,
                               FieldAccess<Record>, TextAccess<Record>>;

// The values a number may take. A number read from a file outside them becomes the nearer
// end (never its low bits), so a hand-edited profile cannot send a device a value past its
// range. Unset, the member's own width is the range.
struct FieldRange {
    int64_t min = std::numeric_limits<int64_t>::min();
    int64_t max = std::numeric_limits<int64_t>::max();
};

// Ranges several tables share.
inline constexpr FieldRange kLevelRange{0, 4};      // brightness and speed levels
inline constexpr FieldRange kChannelRange{0, 255};  // a colour channel
inline constexpr FieldRange kSwitchRange{0, 1};     // a setting that is on or off

// One key of a JSON object and the record member it fills.
template <typename Record>
struct Field {
    const char* key;
    FieldSlot<Record> slot;
    FieldKind kind = FieldKind::Number;
    FieldUse use = FieldUse::ReadWrite;
    FieldRange range = {};
};

// --- The tables ------------------------------------------------------------------------

// "LightInfo". Positions 8 to 10 of the record (spares and the light-list presence mark)
// have no key.
// The keyboard's colour pages of its custom effect.
inline constexpr FieldRange kColourPageRange{0, 7};

inline constexpr Field<LightInfoRecord> kLightInfoFields[] = {
    {"SelectItem", &LightInfoRecord::selectItem},
    {"Light", &LightInfoRecord::light, FieldKind::Number, FieldUse::ReadWrite, kLevelRange},
    {"Speed", &LightInfoRecord::speed, FieldKind::Number, FieldUse::ReadWrite, kLevelRange},
    {"Fx", &LightInfoRecord::fx, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"MultiColor", &LightInfoRecord::multiColor, FieldKind::Flag},
    {"Red", &LightInfoRecord::red},
    {"Green", &LightInfoRecord::green},
    {"Blue", &LightInfoRecord::blue},
    {"ZZCCLedMode", &LightInfoRecord::zzccLedMode},
    {"CustomGroup", &LightInfoRecord::customGroup, FieldKind::Number, FieldUse::ReadWrite,
     kColourPageRange},
    {"OldLedmode", &LightInfoRecord::oldLedmode},
};

// An element of "LightList", into the same record as LightInfo under other keys. The
// section is only ever read; the presence mark (position 10) is set by the reader.
inline constexpr Field<LightInfoRecord> kLightListFields[] = {
    {"LEDREGMode", &LightInfoRecord::selectItem, FieldKind::Number, FieldUse::ReadOnly},
    {"LEDBrightness", &LightInfoRecord::light, FieldKind::Number, FieldUse::ReadOnly, kLevelRange},
    {"LEDSpeed", &LightInfoRecord::speed, FieldKind::Number, FieldUse::ReadOnly, kLevelRange},
    {"LEDDirection", &LightInfoRecord::fx, FieldKind::Flag, FieldUse::ReadOnly},
    {"LEDMultiColor", &LightInfoRecord::multiColor, FieldKind::Flag, FieldUse::ReadOnly},
    {"red", &LightInfoRecord::red, FieldKind::Number, FieldUse::ReadOnly},
    {"green", &LightInfoRecord::green, FieldKind::Number, FieldUse::ReadOnly},
    {"blue", &LightInfoRecord::blue, FieldKind::Number, FieldUse::ReadOnly},
};

// "AudioLightInfo".
inline constexpr Field<AudioLightRecord> kAudioLightFields[] = {
    {"AudioMode", &AudioLightRecord::audioMode},
    {"BkColorR", &AudioLightRecord::bkColorR},
    {"BkColorG", &AudioLightRecord::bkColorG},
    {"BkColorB", &AudioLightRecord::bkColorB},
    {"FgColorR", &AudioLightRecord::fgColorR},
    {"FgColorG", &AudioLightRecord::fgColorG},
    {"FgColorB", &AudioLightRecord::fgColorB},
    {"7ColorFlags", &AudioLightRecord::sevenColorFlags, FieldKind::Flag},
    {"ColorTypeFlags", &AudioLightRecord::colorTypeFlags, FieldKind::Flag},
};

// The code of one half of a key record, stored as type << 16 | param1 << 8 | param2.
template <KeyHalf KeyRecord::*kHalf>
inline constexpr FieldAccess<KeyRecord> kKeyCode{
    [](const KeyRecord& r) -> int64_t { return (r.*kHalf).code.ToInt(); },
    [](KeyRecord& r, int64_t code) { (r.*kHalf).code = KeyAssignment::FromInt(code); }};

// An element of "KeyList". The default is what a key is reset to and is never written: a
// write sets the current assignment only. The key index of both halves is the element's
// position and is set by the reader.
inline constexpr Field<KeyRecord> kKeyListFields[] = {
    {"Assignment", kKeyCode<&KeyRecord::current>},
    {"DefaultAssignment", kKeyCode<&KeyRecord::defaults>, FieldKind::Number, FieldUse::ReadOnly},
};

// An element of the effect list of a custom effect file, only ever read. Unlike in
// LightList, direction and seven-colour cycle are plain numbers here; the repetition
// count's key is misspelt.
inline constexpr Field<EffectStep> kEffectStepFields[] = {
    {"LEDREGMode", &EffectStep::ledRegMode, FieldKind::Number, FieldUse::ReadOnly},
    {"LEDBrightness", &EffectStep::ledBrightness, FieldKind::Number, FieldUse::ReadOnly,
     kLevelRange},
    {"LEDSpeed", &EffectStep::ledSpeed, FieldKind::Number, FieldUse::ReadOnly, kLevelRange},
    {"LEDDirection", &EffectStep::ledDirection, FieldKind::Number, FieldUse::ReadOnly},
    {"LEDMultiColor", &EffectStep::ledMultiColor, FieldKind::Number, FieldUse::ReadOnly},
    {"red", &EffectStep::red, FieldKind::Number, FieldUse::ReadOnly},
    {"green", &EffectStep::green, FieldKind::Number, FieldUse::ReadOnly},
    {"blue", &EffectStep::blue, FieldKind::Number, FieldUse::ReadOnly},
    {"Time", &EffectStep::time, FieldKind::Number, FieldUse::ReadOnly},
    {"Cyle", &EffectStep::cycle, FieldKind::Number, FieldUse::ReadOnly},
};

// The keyboard's keys of "SystemStages".
// The keyboard's options: polling rates 0-6, key-repeat delays 0-3, sleep times 0-4.
inline constexpr FieldRange kPollingRange{0, 6};
inline constexpr FieldRange kRepeatDelayRange{0, 3};
inline constexpr FieldRange kSleepRange{0, 4};

inline constexpr Field<KeyboardSettings> kKeyboardSettingsFields[] = {
    {"Repeat", &KeyboardSettings::repeat},
    {"RepeatDelay", &KeyboardSettings::repeatDelay, FieldKind::Number, FieldUse::ReadWrite,
     kRepeatDelayRange},
    {"Key6Flag", &KeyboardSettings::key6Flag, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"PollingRate", &KeyboardSettings::pollingRate, FieldKind::Number, FieldUse::ReadWrite,
     kPollingRange},
    {"PollingRate24G", &KeyboardSettings::pollingRate24G, FieldKind::Number, FieldUse::ReadWrite,
     kPollingRange},
    {"WFlag", &KeyboardSettings::wFlag, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"WinFlag", &KeyboardSettings::winFlag, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"Sleep", &KeyboardSettings::sleep, FieldKind::Number, FieldUse::ReadWrite, kSleepRange},
    {"CloseApp", &KeyboardSettings::closeApp, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
};

// An element of a group of "LightColorInfo".
inline constexpr Field<CustomKeyColor> kCustomKeyColorFields[] = {
    {"Red", &CustomKeyColor::red},
    {"Green", &CustomKeyColor::green},
    {"Blue", &CustomKeyColor::blue},
    {"Alpha", &CustomKeyColor::alpha},
};

// An element of "StageDPIs". The resolutions are read and set by name (see FieldAccess).
// A DPI step as the stage record carries it; the mouse's own highest step is held to by the
// mouse (it is known only once the mouse was read).
inline constexpr FieldRange kDpiStepRange{0, 0xFFFF};

inline constexpr Field<DpiStage> kDpiStageFields[] = {
    {"StageActive", &DpiStage::stageActive, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"StageXY", &DpiStage::stageXY, FieldKind::Number, FieldUse::ReadWrite, kSwitchRange},
    {"StageDPIX",
     FieldAccess<DpiStage>{[](const DpiStage& s) -> int64_t { return s.stageDpiX; },
                           [](DpiStage& s, int64_t v) { s.stageDpiX = static_cast<uint16_t>(v); }},
     FieldKind::Number, FieldUse::ReadWrite, kDpiStepRange},
    {"StageDPIY",
     FieldAccess<DpiStage>{[](const DpiStage& s) -> int64_t { return s.stageDpiY; },
                           [](DpiStage& s, int64_t v) { s.stageDpiY = static_cast<uint16_t>(v); }},
     FieldKind::Number, FieldUse::ReadWrite, kDpiStepRange},
    {"StageColorR", &DpiStage::stageColorR},
    {"StageColorG", &DpiStage::stageColorG},
    {"StageColorB", &DpiStage::stageColorB},
};

// The mouse's keys of "SystemStages", misspellings included.
inline constexpr Field<MouseSettings> kMouseSystemFields[] = {
    {"DoubleClickTime", &MouseSettings::doubleClickTime},
    {"MouseSpeed", &MouseSettings::mouseSpeed},
    {"PointerPrecision", &MouseSettings::pointerPrecision},
    {"ScorllPage", &MouseSettings::scrollPage},
    {"WheelScorlllinse", &MouseSettings::wheelScrollLines},
};

// "ReportStages", the rest of the mouse settings.
// The mouse's four report rates.
inline constexpr FieldRange kReportStageRange{0, 3};

inline constexpr Field<MouseSettings> kMouseReportFields[] = {
    {"StageActive", &MouseSettings::reportStage, FieldKind::Number, FieldUse::ReadWrite,
     kReportStageRange},
};

// An element of "CorrectInfo", only ever read.
inline constexpr Field<SurfaceTuning> kSurfaceTuningFields[] = {
    {"CorrectPixThresh", &SurfaceTuning::correctPixThresh, FieldKind::Number, FieldUse::ReadOnly},
    {"CorrectMinSq", &SurfaceTuning::correctMinSq, FieldKind::Number, FieldUse::ReadOnly},
    {"CorrectSelect", &SurfaceTuning::correctSelect, FieldKind::Number, FieldUse::ReadOnly},
    {"CorrectName",
     TextAccess<SurfaceTuning>{
         [](const SurfaceTuning& t) -> const std::string& { return t.correctName; },
         [](SurfaceTuning& t, std::string text) { t.correctName = std::move(text); }},
     FieldKind::Text, FieldUse::ReadOnly},
};

// The microphone's and the monitoring's levels, in percent.
inline constexpr FieldRange kPercentRange{0, 100};

// "SystemSetStages", misspellings included.
inline constexpr Field<HeadsetSettings> kHeadsetSettingsFields[] = {
    {"MagicEnable", &HeadsetSettings::magicEnable},
    {"MagicType", &HeadsetSettings::magicType},
    {"EqType", &HeadsetSettings::eqType},
    {"CustomEqSeletIndex", &HeadsetSettings::customEqSelectIndex},
    {"MicInSelect", &HeadsetSettings::micInSelect, FieldKind::Number, FieldUse::ReadWrite,
     kSwitchRange},
    {"MicInValue", &HeadsetSettings::micInValue, FieldKind::Number, FieldUse::ReadWrite,
     kPercentRange},
    {"MicMoniterSelect", &HeadsetSettings::micMonitorSelect, FieldKind::Number, FieldUse::ReadWrite,
     kSwitchRange},
    {"MicMoniterValue", &HeadsetSettings::micMonitorValue, FieldKind::Number, FieldUse::ReadWrite,
     kPercentRange},
};

// --- Reading and writing through a table ------------------------------------------------

namespace fields_detail {

template <typename Record>
void ReadField(const Field<Record>& field, const Json::Value& value, Record& record) {
    const int64_t number = field.kind == FieldKind::Flag
                               ? (BoolOf(value) ? 1 : 0)
                               : ClampedIntOf(value, field.range.min, field.range.max);
    std::visit(
        [&](const auto& slot) {
            using Slot = std::decay_t<decltype(slot)>;
            if constexpr (std::is_same_v<Slot, FieldAccess<Record>>) {
                slot.set(record, number);
            } else if constexpr (std::is_same_v<Slot, TextAccess<Record>>) {
                slot.set(record, StringOf(value));
            } else {
                using Member = std::remove_reference_t<decltype(record.*slot)>;
                record.*slot = static_cast<Member>(
                    std::clamp<int64_t>(number, std::numeric_limits<Member>::min(),
                                        std::numeric_limits<Member>::max()));
            }
        },
        field.slot);
}

template <typename Record>
Json::Value FieldValue(const Field<Record>& field, const Record& record) {
    const auto stored = [&field](int64_t number) {
        return Json::Value(
            static_cast<Json::Int64>(field.kind == FieldKind::Flag ? number != 0 : number));
    };
    return std::visit(
        [&](const auto& slot) {
            using Slot = std::decay_t<decltype(slot)>;
            if constexpr (std::is_same_v<Slot, FieldAccess<Record>>) {
                return stored(slot.get(record));
            } else if constexpr (std::is_same_v<Slot, TextAccess<Record>>) {
                return Json::Value(slot.get(record));
            } else {
                return stored(record.*slot);
            }
        },
        field.slot);
}

}  // namespace fields_detail

// Reads every key of the table from `object` into `record`. A key that is missing, or
// `object` not being an object, reads as zero (or empty text).
template <typename Record, size_t N>
void ReadFields(const Field<Record> (&table)[N], const Json::Value& object, Record& record) {
    for (const Field<Record>& field : table) {
        fields_detail::ReadField(field, Member(object, field.key), record);
    }
}

template <typename Record, size_t N>
Record ReadRecord(const Field<Record> (&table)[N], const Json::Value& object) {
    Record record{};
    ReadFields(table, object, record);
    return record;
}

// Sets the table's read-write keys of `object`, which becomes an object first when it is
// not one; its other members stay.
template <typename Record, size_t N>
void WriteFields(const Field<Record> (&table)[N], const Record& record, Json::Value& object) {
    for (const Field<Record>& field : table) {
        if (field.use == FieldUse::ReadWrite) {
            MemberForWrite(object, field.key) = fields_detail::FieldValue(field, record);
        }
    }
}

// --- Checks of the tables ----------------------------------------------------------------

namespace fields_detail {

// Whether two slots are the same member pointer. Accessors are not compared: function
// addresses are no constant expressions in every build (sanitizers).
template <typename Record>
consteval bool SameMember(const FieldSlot<Record>& a, const FieldSlot<Record>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    const auto same = [&b](const auto& member) {
        using Slot = std::decay_t<decltype(member)>;
        if constexpr (std::is_member_object_pointer_v<Slot>) {
            return member == std::get<Slot>(b);
        } else {
            return false;
        }
    };
    return std::visit(same, a);
}

// A number read through an accessor has no member width to hold it: its range must say.
template <typename Record, size_t N>
consteval bool AccessorsRanged(const Field<Record> (&table)[N]) {
    for (const Field<Record>& field : table) {
        if (std::holds_alternative<FieldAccess<Record>>(field.slot) &&
            (field.range.min == FieldRange{}.min || field.range.max == FieldRange{}.max)) {
            return false;
        }
    }
    return true;
}

// Each key and each member once, and a kind that fits the member.
template <typename Record, size_t N>
consteval bool WellFormed(const Field<Record> (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const Field<Record>& field = table[i];
        if ((field.kind == FieldKind::Text) !=
            std::holds_alternative<TextAccess<Record>>(field.slot)) {
            return false;
        }
        for (size_t j = i + 1; j < N; ++j) {
            if (std::string_view(field.key) == table[j].key ||
                SameMember(field.slot, table[j].slot)) {
                return false;
            }
        }
    }
    return true;
}

template <typename A, size_t M, typename B, size_t N>
consteval bool KeysDisjoint(const Field<A> (&a)[M], const Field<B> (&b)[N]) {
    for (const Field<A>& x : a) {
        for (const Field<B>& y : b) {
            if (std::string_view(x.key) == y.key) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace fields_detail

static_assert(fields_detail::WellFormed(kLightInfoFields));
static_assert(fields_detail::WellFormed(kLightListFields));
static_assert(fields_detail::WellFormed(kAudioLightFields));
static_assert(fields_detail::WellFormed(kKeyListFields));
static_assert(fields_detail::WellFormed(kEffectStepFields));
static_assert(fields_detail::WellFormed(kKeyboardSettingsFields));
static_assert(fields_detail::WellFormed(kCustomKeyColorFields));
static_assert(fields_detail::WellFormed(kDpiStageFields));
static_assert(fields_detail::AccessorsRanged(kDpiStageFields));
static_assert(fields_detail::WellFormed(kMouseSystemFields));
static_assert(fields_detail::WellFormed(kMouseReportFields));
static_assert(fields_detail::WellFormed(kSurfaceTuningFields));
static_assert(fields_detail::WellFormed(kHeadsetSettingsFields));
// The keyboard and the mouse write their own keys into the one "SystemStages" object; a
// key in both would let one device's write change the other's setting.
static_assert(fields_detail::KeysDisjoint(kKeyboardSettingsFields, kMouseSystemFields));

}  // namespace halvex::profile
