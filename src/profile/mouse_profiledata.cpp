#include "profile/mouse_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"
#include "profile/profile_fields.h"

namespace halvex::profile {

std::vector<DpiStage> CMouseProfiledata::ReadDpiStages() {
    const Json::Value& stages = Member(WorkingEntry(), section::kDpiStages);
    if (stages.isObject()) {
        activeStage_ = static_cast<int32_t>(
            ClampedIntOf(Member(stages, section::kActiveStage), 0, kMaxDpiStages - 1));
    }
    const Json::Value& stored = Member(stages, section::kStageDpis);
    if (stored.isArray()) {
        for (Json::ArrayIndex i = 0; i < stored.size(); ++i) {
            const DpiStage stage = ReadRecord(kDpiStageFields, stored[i]);
            if (i < dpiStages_.size()) {
                dpiStages_[i] = stage;
            } else {
                dpiStages_.push_back(stage);
            }
        }
    }
    return dpiStages_;
}

void CMouseProfiledata::WriteDpiStages(const std::vector<DpiStage>& list) {
    dpiStages_ = list;
    // An empty list clears the held stages only; the entry keeps its array.
    if (list.empty()) {
        return;
    }
    Json::Value& stored = MemberForWrite(
        MemberForWrite(WorkingEntryForWrite(), section::kDpiStages), section::kStageDpis);
    for (size_t i = 0; i < list.size(); ++i) {
        WriteFields(kDpiStageFields, list[i],
                    ElementForWrite(stored, static_cast<Json::ArrayIndex>(i)));
    }
}

void CMouseProfiledata::WriteActiveStage(int32_t stage) {
    if (stage < 0) {
        trace::line(trace::Category::Device, "active DPI stage refused: " + std::to_string(stage));
        return;
    }
    activeStage_ = stage;
    SetInt(MemberForWrite(WorkingEntryForWrite(), section::kDpiStages), section::kActiveStage,
           stage);
}

MouseSettingWords CMouseProfiledata::ReadMouseSettings() {
    MouseSettings s =
        ReadRecord(kMouseSystemFields, Member(WorkingEntry(), section::kSystemStages));
    // ReadRecord starts from a zeroed record, so this second section has to be added after it,
    // into the same record.
    ReadFields(kMouseReportFields, Member(WorkingEntry(), section::kReportStages), s);
    mouseSettings_ = s;
    return s.ToWords();
}

void CMouseProfiledata::WriteMouseSettings(const MouseSettingWords& words) {
    mouseSettings_ = MouseSettings::FromWords(words);
    // Only the mouse's keys are set; the keyboard's keys of "SystemStages", or anything
    // else, stay.
    WriteFields(kMouseSystemFields, mouseSettings_,
                MemberForWrite(WorkingEntryForWrite(), section::kSystemStages));
    WriteFields(kMouseReportFields, mouseSettings_,
                MemberForWrite(WorkingEntryForWrite(), section::kReportStages));
}

std::vector<SurfaceTuning> CMouseProfiledata::ReadSurfaceTuning() {
    // Unlike the DPI stages, this list is rebuilt on each read, so a missing section leaves it
    // empty.
    surfaceTunings_.clear();
    const Json::Value& stored = Member(WorkingEntry(), section::kCorrectInfo);
    if (stored.isArray()) {
        surfaceTunings_.reserve(stored.size());
        for (const Json::Value& e : stored) {
            surfaceTunings_.push_back(ReadRecord(kSurfaceTuningFields, e));
        }
    }
    return surfaceTunings_;
}

bool CMouseProfiledata::SelectSurfaceTuning(size_t index) {
    if (index >= surfaceTunings_.size()) {
        return false;
    }
    Json::Value& stored = MemberForWrite(WorkingEntryForWrite(), section::kCorrectInfo);
    for (size_t i = 0; i < surfaceTunings_.size(); ++i) {
        surfaceTunings_[i].correctSelect = i == index ? 1 : 0;
        WriteFields(kSurfaceTuningFields, surfaceTunings_[i],
                    ElementForWrite(stored, static_cast<Json::ArrayIndex>(i)));
    }
    return true;
}

}  // namespace halvex::profile
