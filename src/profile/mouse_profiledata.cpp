#include "profile/mouse_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"

namespace halvex::profile {

namespace {

constexpr const char* kDpiStages = "DPIStages";
constexpr const char* kStageDpis = "StageDPIs";
constexpr const char* kStageActive = "StageActive";

uint8_t Byte(const Json::Value& object, const char* key) {
    return FieldOf<uint8_t>(Member(object, key));
}

uint16_t Half(const Json::Value& object, const char* key) {
    return FieldOf<uint16_t>(Member(object, key));
}

DpiStage StageOf(const Json::Value& e) {
    DpiStage s;
    s.stageActive = Byte(e, "StageActive");
    s.stageXY = Byte(e, "StageXY");
    s.stageDpiX = Half(e, "StageDPIX");
    s.stageDpiY = Half(e, "StageDPIY");
    s.stageColorR = Byte(e, "StageColorR");
    s.stageColorG = Byte(e, "StageColorG");
    s.stageColorB = Byte(e, "StageColorB");
    return s;
}

void StoreStage(Json::Value& e, const DpiStage& s) {
    SetInt(e, "StageActive", s.stageActive);
    SetInt(e, "StageXY", s.stageXY);
    SetInt(e, "StageDPIX", s.stageDpiX);
    SetInt(e, "StageDPIY", s.stageDpiY);
    SetInt(e, "StageColorR", s.stageColorR);
    SetInt(e, "StageColorG", s.stageColorG);
    SetInt(e, "StageColorB", s.stageColorB);
}

}  // namespace

std::vector<DpiStage> CMouseProfiledata::ReadDpiStages() {
    const Json::Value& section = Member(WorkingEntry(), kDpiStages);
    if (section.isObject()) {
        activeStage_ = FieldOf<int32_t>(Member(section, kStageActive));
    }
    const Json::Value& stored = Member(section, kStageDpis);
    if (stored.isArray()) {
        for (Json::ArrayIndex i = 0; i < stored.size(); ++i) {
            const DpiStage stage = StageOf(stored[i]);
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
    if (list.empty()) {
        return;
    }
    Json::Value& stored =
        MemberForWrite(MemberForWrite(WorkingEntryForWrite(), kDpiStages), kStageDpis);
    for (size_t i = 0; i < list.size(); ++i) {
        StoreStage(ElementForWrite(stored, static_cast<Json::ArrayIndex>(i)), list[i]);
    }
}

void CMouseProfiledata::WriteActiveStage(int32_t stage) {
    if (stage < 0) {
        trace::line(trace::Category::Device, "active DPI stage refused: " + std::to_string(stage));
        return;
    }
    activeStage_ = stage;
    SetInt(MemberForWrite(WorkingEntryForWrite(), kDpiStages), kStageActive, stage);
}

MouseSettingWords CMouseProfiledata::ReadMouseSettings() {
    const Json::Value& system = Member(WorkingEntry(), "SystemStages");
    MouseSettings s;
    s.doubleClickTime = Half(system, "DoubleClickTime");
    s.mouseSpeed = Half(system, "MouseSpeed");
    s.pointerPrecision = Half(system, "PointerPrecision");
    s.scrollPage = Half(system, "ScorllPage");
    s.wheelScrollLines = Half(system, "WheelScorlllinse");
    s.reportStage = Half(Member(WorkingEntry(), "ReportStages"), kStageActive);
    mouseSettings_ = s;
    return s.ToWords();
}

void CMouseProfiledata::WriteMouseSettings(const MouseSettingWords& words) {
    const MouseSettings s = MouseSettings::FromWords(words);
    mouseSettings_ = s;
    // Only these keys are set; the keyboard's keys of "SystemStages", or anything else,
    // stay.
    Json::Value& system = MemberForWrite(WorkingEntryForWrite(), "SystemStages");
    SetInt(system, "DoubleClickTime", s.doubleClickTime);
    SetInt(system, "MouseSpeed", s.mouseSpeed);
    SetInt(system, "PointerPrecision", s.pointerPrecision);
    SetInt(system, "ScorllPage", s.scrollPage);
    SetInt(system, "WheelScorlllinse", s.wheelScrollLines);
    SetInt(MemberForWrite(WorkingEntryForWrite(), "ReportStages"), kStageActive, s.reportStage);
}

std::vector<SurfaceTuning> CMouseProfiledata::ReadSurfaceTuning() {
    surfaceTunings_.clear();
    const Json::Value& stored = Member(WorkingEntry(), "CorrectInfo");
    if (stored.isArray()) {
        surfaceTunings_.reserve(stored.size());
        for (const Json::Value& e : stored) {
            surfaceTunings_.push_back({Byte(e, "CorrectPixThresh"), Byte(e, "CorrectMinSq"),
                                       Byte(e, "CorrectSelect"),
                                       StringOf(Member(e, "CorrectName"))});
        }
    }
    return surfaceTunings_;
}

}  // namespace halvex::profile
