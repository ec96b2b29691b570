// Arbitrary bytes as profile, default profile, light configuration and effect step file
// (split at 0xFF bytes; missing parts take a sound value): loading, every section read and
// write, saving and reloading must neither crash nor lose what was read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "profile_exercise.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kConfig =
    R"({"LightInfo": [[{"Guid": "step-a"}, {"Guid": "step-b"}, {"Guid": "../x"}]]})";
constexpr std::string_view kDefault =
    R"({"Device": [{"LightInfo": {"SelectItem": 1}, "KeyList": [{"Assignment": 1}],
        "SystemStages": {"Repeat": 33, "MouseSpeed": 10},
        "CustomLightMode": {"CustomLightModeGroupIndex": 1, "LightColorInfo": [[{"Red": 1}]]},
        "DPIStages": {"StageActive": 1, "StageDPIs": [{"StageDPIX": 800}, {"StageDPIX": 1600}]},
        "CorrectInfo": [{"CorrectName": "Cloth"}], "SystemSetStages": {"EqType": 3},
        "EQHzValueInfo": [null, [{"value": 3}]], "CustomEQNameInfo": [{"Name": "Bass"}],
        "CustomEQHzValueInfo": [[{"value": -2}]]}]})";

const std::string& Folder() {
    // In memory where possible: every run saves files, and disk flushes are slow.
    static const halvex::testing::TempDir dir(true);
    static const std::string name = dir.path().string();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4] = {{}, kDefault, kConfig, {}};
    for (int i = 0; i < 4; ++i) {
        const size_t cut = rest.find('\xFF');
        if (i == 0 || !rest.empty()) {
            parts[i] = rest.substr(0, cut);
        }
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    const std::string failure =
        halvex::testing::ExerciseProfile(Folder(), {parts[0], parts[1], parts[2], parts[3]});
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
