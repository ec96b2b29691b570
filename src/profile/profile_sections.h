// Conversion between the sections shared by every profile entry and their records. A
// section or key that is missing, or holds the wrong JSON type, reads as zero.
#pragma once

#include <json/value.h>

#include <vector>

#include "profile/profile_records.h"

namespace halvex::profile {

// "LightInfo".
LightInfoRecord LightInfoFromJson(const Json::Value& section);
Json::Value LightInfoToJson(const LightInfoRecord& record);

// "AudioLightInfo".
AudioLightRecord AudioLightFromJson(const Json::Value& section);
Json::Value AudioLightToJson(const AudioLightRecord& record);

// "LightList": one record per element; a null element gives position 10 = 0.
std::vector<LightInfoRecord> LightListFromJson(const Json::Value& section);

// "KeyList": record i carries key index i in both halves.
std::vector<KeyRecord> KeyListFromJson(const Json::Value& section);
// Stores the current codes as "Assignment" of elements 0..n-1; later elements and every
// "DefaultAssignment" stay as they are.
void StoreKeyList(Json::Value& section, const std::vector<KeyRecord>& list);

// "LEDEffectList" of a custom effect file.
std::vector<EffectStep> EffectStepsFromJson(const Json::Value& effectList);

}  // namespace halvex::profile
