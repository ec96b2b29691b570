// Profile data of the mouse device: the shared sections and files of CBasicProfiledata,
// and the sections only the mouse has (DPI stages, system settings, surface tunings).
#pragma once

#include <cstdint>
#include <vector>

#include "profile/basic_profiledata.h"
#include "profile/profile_records.h"

namespace halvex::profile {

class CMouseProfiledata : public CBasicProfiledata {
public:
    // The mouse has five DPI stages.
    static constexpr int32_t kMaxDpiStages = 5;

    // "DPIStages": the active stage from "StageActive" (kept when the section is missing;
    // held to 0 .. kMaxDpiStages - 1)
    // and the stages of "StageDPIs", merged position by position into the stages held:
    // stored stages replace or extend them, held stages beyond the stored ones stay, so
    // the list never shrinks. Returns the stages held.
    std::vector<DpiStage> ReadDpiStages();
    // Element i of the list becomes element i of "StageDPIs"; later elements stay.
    void WriteDpiStages(const std::vector<DpiStage>& list);
    // A negative stage changes nothing.
    void WriteActiveStage(int32_t stage);

    // "SystemStages" and "StageActive" of "ReportStages" as three words (see
    // MouseSettingWords).
    MouseSettingWords ReadMouseSettings();
    void WriteMouseSettings(const MouseSettingWords& words);

    // "CorrectInfo", in order.
    std::vector<SurfaceTuning> ReadSurfaceTuning();
    // Entry `index` of "CorrectInfo" becomes the selected one, every other not; false
    // (nothing changed) for an index past the entries.
    bool SelectSurfaceTuning(size_t index);

    // Last values read or written.
    const std::vector<DpiStage>& DpiStages() const { return dpiStages_; }
    int32_t ActiveStage() const { return activeStage_; }
    const MouseSettings& CurrentMouseSettings() const { return mouseSettings_; }
    const std::vector<SurfaceTuning>& SurfaceTunings() const { return surfaceTunings_; }

private:
    std::vector<DpiStage> dpiStages_;
    int32_t activeStage_ = 0;
    MouseSettings mouseSettings_;
    std::vector<SurfaceTuning> surfaceTunings_;
};

}  // namespace halvex::profile
