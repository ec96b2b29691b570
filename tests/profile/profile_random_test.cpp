// Thousands of damaged profile files: wrong types in every place, cut and garbled text.
// None may crash the profile object, and what it reads must survive a save and reload.
#include <gtest/gtest.h>

#include <json/writer.h>

#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "profile/json_file.h"
#include "profile_exercise.h"

namespace halvex::profile {
namespace {

using testing::Fixture;
using testing::ReadText;
using testing::TempDir;

// Makes damaged JSON trees and texts from one random generator. Each draw moves the generator on,
// so adding, removing or reordering a draw changes everything that follows for a given seed.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1. The test for 0 avoids a division by zero.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }
    // below(100) is at most 99, so 0 percent never holds and 100 percent always does.
    bool chance(uint32_t percent) { return below(100) < percent; }

    // Any JSON value, most often one of the types the sections expect.
    Json::Value value(int depth = 0) {
        // Keys of every section, so that damage lands where the reads look.
        // clang-format off
        static const char* const kKeys[] = {
            "Device", "LightInfo", "KeyList", "Assignment", "LightList", "SelectItem", "Red",
            "Cyle", "Guid", "SystemStages", "CustomLightMode", "LightColorInfo", "DPIStages",
            "StageDPIs", "StageActive", "EQHzValueInfo", "value", "CorrectInfo", "CorrectName",
            "CustomEQNameInfo", "Name", "SystemSetStages"};
        // clang-format on
        switch (below(depth > 2 ? 7 : 9)) {
            case 0:
                return Json::Value();
            case 1:
                // Gives -100 to 499, so values fall below, inside and above the range of a byte.
                return Json::Value(static_cast<int>(below(600)) - 100);
            case 2:
                return Json::Value(static_cast<Json::Int64>(rng_()) << below(40));
            case 3:
                return Json::Value(chance(50));
            case 4:
                // Gives fractions from -1000000 to about 3294967, so negative and non-integer
                // numbers both occur.
                return Json::Value(static_cast<double>(rng_()) / 1000.0 - 1e6);
            case 5:
                return Json::Value(chance(50) ? "s/../x" : "\xC3\x28\xE9 text");
            case 6:
                return Json::Value(Json::objectValue);
            // Only depths 0 to 2 reach the two container cases. From depth 3 on the draw is 0 to
            // 6, which ends the recursion.
            case 7: {
                Json::Value array(Json::arrayValue);
                for (uint32_t n = below(5); n > 0; --n) {
                    array.append(value(depth + 1));
                }
                return array;
            }
            default: {
                Json::Value object(Json::objectValue);
                for (uint32_t n = below(4); n > 0; --n) {
                    // The same key may be drawn twice, and the later value then replaces the
                    // earlier, so the object can have fewer members than the count drawn.
                    object[kKeys[below(std::size(kKeys))]] = value(depth + 1);
                }
                return object;
            }
        }
    }

    // Replaces, removes or adds a few nodes anywhere in the tree.
    void mutateTree(Json::Value& root) {
        for (uint32_t n = 1 + below(3); n > 0; --n) {
            Json::Value* node = &root;
            // Goes one level down with a chance of 75 in 100, and stops at a scalar or an empty
            // container. With a non-empty root, one walk in four stops at the root itself.
            while ((node->isObject() || node->isArray()) && node->size() > 0 && chance(75)) {
                if (node->isArray()) {
                    node = &(*node)[below(node->size())];
                } else {
                    // The names are copies, so the reference taken from them stays valid while the
                    // member is removed from the node.
                    const auto names = node->getMemberNames();
                    const std::string& name = names[below(static_cast<uint32_t>(names.size()))];
                    if (chance(10)) {
                        node->removeMember(name);
                        break;
                    }
                    node = &(*node)[name];
                }
            }
            *node = value();
        }
    }

    // Byte-level damage of the text.
    void mutateText(std::string& text) {
        // Checked for empty on each pass, because an erase or a cut may have taken the last
        // character and there would be no position left to damage.
        for (uint32_t n = 1 + below(4); n > 0 && !text.empty(); --n) {
            const size_t at = below(static_cast<uint32_t>(text.size()));
            switch (below(4)) {
                case 0:
                    text[at] = static_cast<char>(rng_());
                    break;
                case 1:
                    // An erase that reaches past the end is cut off there by std::string, so the
                    // length needs no check.
                    text.erase(at, 1 + below(8));
                    break;
                case 2:
                    // The literal has 11 characters, which the argument of below must match. They
                    // are JSON punctuation and parts of numbers, so the damage hits the structure
                    // of the text.
                    text.insert(at, 1, "{}[],:\"0-e."[below(11)]);
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
    }

private:
    std::mt19937 rng_;
};

std::string Compact(const Json::Value& value) {
    // An empty indentation makes the writer put the whole document on one line.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

TEST(ProfileRandom, DamagedFilesNeverCrashAndReadBackTheSame) {
    Json::Value seeds[] = {
        ReadJsonFile(Fixture("sections.Json")),
        ReadJsonFile(Fixture("light/zelqa_light.config")),
        ReadJsonFile(Fixture("light/step-a.light")),
    };
    for (const Json::Value& seed : seeds) {
        // Every seed must be an object, or the rounds would damage something that has no sections
        // and would prove little.
        ASSERT_TRUE(seed.isObject());
    }
    // The profile seed carries the sections of every device kind as well.
    const Json::Value devices = ReadJsonFile(Fixture("device_sections.Json"))["Device"][0];
    ASSERT_TRUE(devices.isObject());
    for (const std::string& name : devices.getMemberNames()) {
        seeds[0]["Device"][0][name] = devices[name];
    }
    // Taken after the device sections are merged in, so the sound default has them as well.
    const std::string goodProfile = Compact(seeds[0]);
    // The seed is fixed, so each run makes the same texts and a round number from a failure
    // message can be reached again.
    Mutator m(20240131);
    TempDir dir(true);
    for (int round = 0; round < 3000; ++round) {
        std::string texts[4];
        for (int i = 0; i < 4; ++i) {
            // Maps the texts to seeds: 0 and 1, the profile and its default, use seed 0; text 2
            // uses seed 1, the light configuration; text 3 uses seed 2, the step file. The tree is
            // a copy, so damage does not add up over the rounds.
            Json::Value tree = seeds[i == 0 || i == 1 ? 0 : i - 1];
            m.mutateTree(tree);
            texts[i] = Compact(tree);
            // Three texts in four stay well-formed JSON with wrong content, which gets past the
            // parser and reaches the section reads.
            if (m.chance(25)) {
                m.mutateText(texts[i]);
            }
        }
        // Half the time the default is sound, so the repair path writes real entries.
        if (m.chance(50)) {
            texts[1] = goodProfile;
        }
        const std::string failure =
            testing::ExerciseProfile(dir.path(), {texts[0], texts[1], texts[2], texts[3]});
        // An empty string means the round passed; otherwise it is the description of what went
        // wrong.
        ASSERT_EQ(failure, "") << "round " << round << "\nprofile: " << texts[0]
                               << "\ndefault: " << texts[1];
    }
}

}  // namespace
}  // namespace halvex::profile
