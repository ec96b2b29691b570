// How much each kind of JSON file the program reads may hold: several times what the
// program writes or a device can use, and far below what would cost real memory or time
// to read, keep and save again. A file beyond its limits is not parsed.
#pragma once

#include <cstddef>

#include "profile/json_file.h"

namespace halvex::profile::limits {

// A profile: a keyboard's with all eight colour pages of 170 keys holds about 14000
// values in some 300 KB.
inline constexpr JsonLimits kProfile{size_t{2} << 20, 16, 50000};
// ProfileList.ini: up to 50 names and uuids.
inline constexpr JsonLimits kProfileList{size_t{256} << 10, 8, 5000};
// The effect lists (default_light.json) and the light configuration (zelqa_light.config).
inline constexpr JsonLimits kLightConfig{size_t{1} << 20, 16, 20000};
// A custom effect's ".light" steps: 256 are played, 21 values each.
inline constexpr JsonLimits kEffectSteps{size_t{512} << 10, 8, 12000};
// macro.config: up to 50 macros.
inline constexpr JsonLimits kMacroList{size_t{256} << 10, 8, 5000};
// One macro (".mac"), also as imported: up to 250 steps of four values.
inline constexpr JsonLimits kMacro{size_t{1} << 20, 8, 6000};
// A gun's recoil data (".Shoot"): 30 bullets.
inline constexpr JsonLimits kRecoil{size_t{1} << 20, 8, 20000};
// The audio style file (AudioFile.json): four styles of ten colours.
inline constexpr JsonLimits kAudioStyle{size_t{1} << 20, 8, 5000};
// A device's automatic profile rules (AutoProfile.json): up to 32 rules of three texts.
inline constexpr JsonLimits kAutoRules{size_t{64} << 10, 6, 1000};
// Small lists and stamps: Language.config, color_option_info.config, updatetime.config.
inline constexpr JsonLimits kSmallConfig{size_t{64} << 10, 8, 2000};

}  // namespace halvex::profile::limits
