// The shipped effect lists ("default_light.json"), read as a device page reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "devices/device_lists.h"
#include "profile/json_file.h"
#include "profile/light_capabilities.h"

namespace halvex::devices {
namespace {

const std::filesystem::path kEffectList = HALVEX_DATA_DIR "/DefaultData/default_light.json";

DeviceLists listsOfModel(int modelIndex) {
    DeviceListFiles files;
    files.effectList = kEffectList;
    files.modelIndex = modelIndex;
    DeviceLists lists;
    LoadDeviceLists(files, lists);
    return lists;
}

TEST(ShippedEffectLists, EveryModelRowCoversItsKindsEffects) {
    struct Row {
        int modelIndex;
        int deviceType;
        size_t length;
    };
    // Keyboard 0-30 and mouse 0-11 as far as their capability tables go; the mouse pad's
    // and the headset's modes run to 8 (off), past their last row with controls.
    const Row rows[] = {{0, 1, 31}, {1, 2, 12}, {2, 3, 9}, {3, 7, 9}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.modelIndex);
        const DeviceLists lists = listsOfModel(row.modelIndex);
        ASSERT_EQ(lists.modes.size(), row.length);

        int lastWithControls = -1;
        for (int position = 0; position < 256; ++position) {
            if (!profile::effectCapabilities(row.deviceType, position).none()) {
                lastWithControls = position;
            }
        }
        EXPECT_LT(lastWithControls, static_cast<int>(lists.modes.size()))
            << "the list stops before an effect the panel can set";

        std::set<std::string> names;
        for (size_t position = 0; position < lists.modes.size(); ++position) {
            const LightMode& mode = lists.modes[position];
            SCOPED_TRACE(position);
            // The emulated peripherals and the settings-block tests take code = position.
            EXPECT_EQ(mode.code, static_cast<int>(position));
            EXPECT_FALSE(mode.name.empty());
            EXPECT_TRUE(names.insert(mode.name).second) << "name key used twice: " << mode.name;
            // Only the entries that play the user's own effects are kept out of the list;
            // nothing the panel has controls for is hidden.
            if (!mode.visible) {
                EXPECT_TRUE(
                    profile::effectCapabilities(row.deviceType, static_cast<int>(position)).none());
            }
        }
    }
}

TEST(ShippedEffectLists, AreaNamesOnlyForTheMouse) {
    EXPECT_TRUE(listsOfModel(0).areaNames.empty());
    EXPECT_EQ(listsOfModel(1).areaNames,
              (std::vector<std::string>{"ms_area_wheel", "ms_area_logo"}));
    EXPECT_TRUE(listsOfModel(2).areaNames.empty());
    EXPECT_TRUE(listsOfModel(3).areaNames.empty());
}

TEST(ShippedEffectLists, FileIsInTheJsonWritersLayout) {
    std::ifstream in(kEffectList, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const Json::Value parsed = profile::ReadJsonFile(kEffectList);
    ASSERT_TRUE(parsed.isObject());
    const std::string written = profile::FormatJson(parsed);
    const auto at = std::mismatch(written.begin(), written.end(), text.begin(), text.end()).first;
    EXPECT_TRUE(written == text) << "differs from what the writer stores at byte "
                                 << (at - written.begin()) << ": \""
                                 << std::string(at, std::min(at + 40, written.end())) << "\"";
}

}  // namespace
}  // namespace halvex::devices
