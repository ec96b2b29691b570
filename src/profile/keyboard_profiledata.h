// Profile data of the keyboard device: the shared sections and files of CBasicProfiledata,
// and the sections only the keyboard has (system settings, per-key colours).
#pragma once

#include <cstdint>
#include <vector>

#include "profile/basic_profiledata.h"
#include "profile/profile_records.h"

namespace halvex::profile {

class CKeyboardProfiledata : public CBasicProfiledata {
public:
    // Limits on the caller's group index and key count. A group index is a byte in the
    // lighting record and a keyboard has a few hundred LEDs at most; beyond these the
    // request is refused rather than growing the document without bound.
    static constexpr int32_t kMaxCustomGroups = 256;
    static constexpr int32_t kMaxCustomKeys = 1024;

    // "SystemStages": the nine settings as five words (see KeyboardSettingWords).
    KeyboardSettingWords ReadKeyboardSettings();
    void WriteKeyboardSettings(const KeyboardSettingWords& words);

    // `count` colours of group `group` of "CustomLightMode"/"LightColorInfo". What is
    // missing (the group, or single keys) is written into the working entry as zero
    // colours at once, earlier missing groups as nulls. A group outside
    // [0, kMaxCustomGroups) or a count outside [0, kMaxCustomKeys] gives an empty list and
    // changes nothing.
    std::vector<CustomKeyColor> ReadCustomColors(int32_t group, int32_t count);
    // Element i of the list becomes element i of the group; later elements stay. A group
    // outside [0, kMaxCustomGroups) changes nothing.
    void WriteCustomColors(const std::vector<CustomKeyColor>& list, int32_t group);
    // "CustomLightModeGroupIndex" of "CustomLightMode".
    int32_t ReadCustomGroup();
    // A group outside [0, kMaxCustomGroups) changes nothing.
    void WriteCustomGroup(int32_t group);

    // Last values read or written.
    const KeyboardSettings& CurrentKeyboardSettings() const { return keyboardSettings_; }
    const std::vector<CustomKeyColor>& CustomColors() const { return customColors_; }
    int32_t CustomGroup() const { return customGroup_; }

private:
    KeyboardSettings keyboardSettings_;
    std::vector<CustomKeyColor> customColors_;
    int32_t customGroup_ = 0;
};

}  // namespace halvex::profile
