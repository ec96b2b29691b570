// Every kind of file the program reads from the user's folders, made larger or deeper than
// its kind may hold: it is not read, the program goes on with what it has for a missing
// file, and a file it writes again is first kept aside whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_style.h"
#include "macro/macro_store.h"
#include "macro/recoil_data.h"
#include "platform/settings_file.h"
#include "profile/basic_profiledata.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/profile_file.h"
#include "profile/profile_list.h"
#include "support/temp_dir.h"

namespace halvex {
namespace {

namespace fs = std::filesystem;

const fs::path kDefaults = fs::path(HALVEX_DATA_DIR) / "DefaultData";

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// JSON beyond `limits` in one of three ways, as an object with a "Device" array so that
// only the amount can be the reason for a refusal.
enum class Beyond { Values, Depth, Bytes };
std::string beyond(const profile::JsonLimits& limits, Beyond way) {
    switch (way) {
        case Beyond::Values: {
            std::string zeros = "0";
            for (size_t i = 0; i < limits.maxValues; ++i) {
                zeros += ",0";
            }
            return R"({"Device": [{}], "x": [)" + zeros + "]}";
        }
        case Beyond::Depth:
            return R"({"Device": [{}], "x": )" + std::string(limits.maxDepth, '[') +
                   std::string(limits.maxDepth, ']') + "}";
        case Beyond::Bytes:
            return R"({"Device": [{}], "x": ")" + std::string(limits.maxBytes, ' ') + "\"}";
    }
    return {};
}

struct Kind {
    const char* name;
    profile::JsonLimits limits;
    fs::path file;   // under the test's folder
    bool keptAside;  // the program writes the file again, so a refused one goes aside
    std::function<void(const fs::path& folder)> prepare;  // the files around it
    // Reads the folder as the program does; true when it went on as without the file.
    std::function<bool(const fs::path& folder)> fallsBack;
};

std::vector<Kind> kinds() {
    const std::string macroList = R"({"MacroInfo": [{"MacroName": "M", "Guid": "g1"}]})";
    return {
        {"profile", profile::limits::kProfile, "keyboard/p1.Json", true, nullptr,
         [](const fs::path& folder) {
             profile::CBasicProfiledata data;
             data.SetDefaultPath((kDefaults / "keyboard.Json").string());
             const Json::Value entry = data.LoadProfile((folder / "keyboard/p1.Json").string());
             // The default entry, and the file rebuilt from it.
             return entry.isObject() && entry.isMember("KeyList") &&
                    profile::ReadJsonFile(folder / "keyboard/p1.Json", profile::limits::kProfile)
                        .isObject();
         }},
        {"profile list", profile::limits::kProfileList, "keyboard/ProfileList.ini", true, nullptr,
         [](const fs::path& folder) {
             profile::ProfileListFile list(folder / "keyboard", kDefaults / "keyboard.Json");
             return list.Load() && list.Entries().size() == 1;
         }},
        {"light configuration", profile::limits::kLightConfig, "zelqa_light.config", false, nullptr,
         [](const fs::path& folder) {
             profile::CBasicProfiledata data;
             return data.LoadLightConfig((folder / "zelqa_light.config").string()).isNull();
         }},
        {"custom effect", profile::limits::kEffectSteps, "big.light", false,
         [](const fs::path& folder) {
             write(folder / "zelqa_light.config", R"({"LightInfo": [[{"Guid": "big"}]]})");
         },
         [](const fs::path& folder) {
             profile::CBasicProfiledata data;
             data.LoadLightConfig((folder / "zelqa_light.config").string());
             return data.ReadCustomEffect().empty();
         }},
        {"macro list", profile::limits::kMacroList, "keyboard/macro.config", true, nullptr,
         [](const fs::path& folder) {
             macro::MacroStore store(folder / "keyboard");
             store.Load();
             return store.names().empty();
         }},
        {"macro", profile::limits::kMacro, "keyboard/g1.mac", true,
         [macroList](const fs::path& folder) {
             write(folder / "keyboard/macro.config", macroList);
         },
         [](const fs::path& folder) {
             macro::MacroStore store(folder / "keyboard");
             store.Load();
             return store.names().size() == 1 && store.LoadMacro(0).empty();
         }},
        {"recoil data", profile::limits::kRecoil, "mouse/ShootData_0.Shoot", true, nullptr,
         [](const fs::path& folder) {
             macro::RecoilFiles files(folder / "mouse", kDefaults);
             return files.Prepare() == std::vector<int>{0, 1, 2, 3} &&
                    contentOf(folder / "mouse/ShootData_0.Shoot") ==
                        contentOf(kDefaults / "ShootData_0.Shoot");
         }},
        {"audio style", profile::limits::kAudioStyle, "AudioFile.json", true, nullptr,
         [](const fs::path& folder) {
             audio::AudioStyleFile file(folder / "AudioFile.json", kDefaults / "AudioFile.json");
             return file.Load() == audio::AudioStyleFile::Source::Default;
         }},
    };
}

TEST(FileLimits, AFileBeyondWhatItsKindHoldsIsNotReadAndNothingIsLost) {
    for (const Kind& kind : kinds()) {
        for (const Beyond way : {Beyond::Values, Beyond::Depth, Beyond::Bytes}) {
            const char* wayName = way == Beyond::Values  ? "values"
                                  : way == Beyond::Depth ? "nesting"
                                                         : "bytes";
            SCOPED_TRACE(std::string(kind.name) + ", too many " + wayName);
            testing::TempDir dir;
            if (kind.prepare) {
                kind.prepare(dir.path());
            }
            const fs::path file = dir.path() / kind.file;
            const std::string text = beyond(kind.limits, way);
            write(file, text);
            EXPECT_TRUE(kind.fallsBack(dir.path()));
            const fs::path aside = file.string() + ".unreadable";
            if (kind.keptAside) {
                EXPECT_EQ(contentOf(aside), text);
            } else {
                EXPECT_FALSE(fs::exists(aside));
                EXPECT_EQ(contentOf(file), text);  // only read, so left as it is
            }
        }
    }
}

TEST(FileLimits, TheSettingsFileIsKeptAsideWhenTooLarge) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "settings.ini";
    const std::string huge =
        "[General]\nLANGUAGE=2052\n" + std::string(platform::SettingsFile::kMaxBytes, ';') + "\n";
    write(path, huge);
    platform::SettingsFile file(path);
    ASSERT_TRUE(file.load());
    EXPECT_FALSE(file.value("General", "LANGUAGE"));  // not read
    file.setValue("General", "LANGUAGE", "1033");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(contentOf(path.string() + ".unreadable"), huge);
    platform::SettingsFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.value("General", "LANGUAGE"), "1033");
}

TEST(FileLimits, ImportsAreCheckedForWhatTheyHold) {
    testing::TempDir dir;
    const fs::path chosen = dir.path() / "chosen";
    // A macro of many steps in few bytes, and a recoil file of the same.
    std::string steps;
    for (int i = 0; i < 1000; ++i) {
        steps += std::string(i ? "," : "") + R"({"Action":"down","Button":4,"Type":1})";
    }
    write(chosen / "many.mac", R"({"Events": [)" + steps + "]}");
    macro::MacroStore store(dir.path() / "keyboard");
    store.Load();
    EXPECT_EQ(store.Import(chosen / "many.mac"), macro::MacroResult::ImportTooLarge);
    EXPECT_TRUE(store.names().empty());
    std::string events;
    for (int i = 0; i < 6000; ++i) {
        events += std::string(i ? "," : "") + R"({"Action":"down","Button":4})";
    }
    write(chosen / "many.Shoot", R"({"Events": [)" + events + "]}");
    macro::RecoilFiles recoil(dir.path() / "mouse", kDefaults);
    recoil.Prepare();
    const std::string before = contentOf(recoil.UserFile(0));
    EXPECT_FALSE(recoil.Import(0, chosen / "many.Shoot"));
    EXPECT_EQ(contentOf(recoil.UserFile(0)), before);
}

}  // namespace
}  // namespace halvex
