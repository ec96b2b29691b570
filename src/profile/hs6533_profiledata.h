// Profile data of the headset device: the shared sections and files of CBasicProfiledata,
// and the sections only the headset has (settings, equaliser values).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/basic_profiledata.h"
#include "profile/profile_records.h"

namespace halvex::profile {

class CHs6533Profiledata : public CBasicProfiledata {
public:
    static constexpr int kEqBands = 10;
    using EqBandValues = std::array<int32_t, kEqBands>;
    // Custom equaliser presets beyond this index are refused rather than growing the
    // document without bound.
    static constexpr int32_t kMaxCustomEq = 256;

    // "SystemSetStages".
    HeadsetSettings ReadHeadsetSettings();
    void WriteHeadsetSettings(const HeadsetSettings& settings);

    // The row of "EQHzValueInfo" that holds the bands of an equaliser type: the type
    // itself for 1 to 12, row 1 for 0 and above 13, none (-1) for 13 and for negative
    // types.
    static int32_t EqRowForType(int32_t type);
    // The ten bands of the type's row; bands that are missing are written as zero at
    // once. Empty, with nothing written, when the type has no row.
    std::vector<int32_t> ReadEqValues(int32_t type);
    // Sets the ten bands of the type's row; nothing when the type has no row.
    void WriteEqValues(int32_t type, const EqBandValues& values);

    // "Name" of each element of "CustomEQNameInfo", in order ("" for one without a name).
    std::vector<std::string> ReadCustomEqNames();
    // Replaces "CustomEQNameInfo".
    void WriteCustomEqNames(const std::vector<std::string>& names);
    // Like the type's row, on element `index` of "CustomEQHzValueInfo". An index outside
    // [0, kMaxCustomEq) gives an empty list and changes nothing.
    std::vector<int32_t> ReadCustomEqValues(int32_t index);
    void WriteCustomEqValues(int32_t index, const EqBandValues& values);

    // Last value read or written.
    const HeadsetSettings& CurrentHeadsetSettings() const { return headsetSettings_; }

private:
    std::vector<int32_t> ReadBands(const char* sectionKey, int32_t row);
    void WriteBands(const char* sectionKey, int32_t row, const EqBandValues& values);

    HeadsetSettings headsetSettings_;
};

}  // namespace halvex::profile
