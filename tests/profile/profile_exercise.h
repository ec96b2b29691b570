// Runs a profile object over arbitrary file contents: every load, section read and write,
// a save, and a reload of what was saved. Shared by the randomized test and the fuzzer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace halvex::testing {

struct ProfileInputs {
    std::string_view profile;      // the profile file
    std::string_view defaults;     // the default profile file
    std::string_view lightConfig;  // "zelqa_light.config"
    std::string_view steps;        // "step-a.light" and "step-b.light", as the fixture
                                   // configuration names them
};

// Works in `folder` (which it empties first). Returns "" when every invariant held, else
// what went wrong.
std::string ExerciseProfile(const std::filesystem::path& folder, const ProfileInputs& inputs);

}  // namespace halvex::testing
