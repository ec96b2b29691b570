#include "devices/headset_sound.h"

#include <algorithm>
#include <cctype>

namespace halvex::devices {

namespace {

using headset::EqGains;

// A short list leaves the remaining gains at zero, and extra values are ignored.
EqGains gainsOf(const std::vector<int32_t>& values) {
    EqGains gains{};
    std::copy_n(values.begin(), std::min(values.size(), gains.size()), gains.begin());
    return gains;
}

// Names of different length never match. The cast is needed because tolower is undefined for
// negative char values.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void HeadsetSound::start() {
    audio_.start();
    // Shows which devices can be reached and what features there are, even before a profile is
    // loaded.
    refreshView();
}

// Fills settings and view from the profile alone; nothing is sent to the headset here.
void HeadsetSound::load() {
    settings_ = profile_.ReadHeadsetSettings();
    view_.customNames = profile_.ReadCustomEqNames();
    const int32_t chosen = settings_.customEqSelectIndex;
    // A stored index may no longer fit the list: with three presets, 3 or -1 both give -1.
    view_.customChosen =
        chosen >= 0 && chosen < static_cast<int32_t>(view_.customNames.size()) ? chosen : -1;
    // The custom type without a valid preset shows flat bands, all zero.
    if (settings_.eqType == headset::kCustomEqType) {
        view_.bands = view_.customChosen >= 0
                          ? gainsOf(profile_.ReadCustomEqValues(view_.customChosen))
                          : EqGains{};
    } else {
        view_.bands = gainsOf(profile_.ReadEqValues(settings_.eqType));
    }
    refreshView();
}

// Level and switch are taken separately, so a value that could not be read keeps what the profile
// gave. The readings are not saved here; they reach the profile with the next store().
void HeadsetSound::readLevels() {
    const headset::LevelReading microphone = audio_.readMicrophone();
    const headset::LevelReading monitoring = audio_.readMonitoring();
    if (microphone.levelRead) {
        settings_.micInValue = microphone.level;
    }
    if (microphone.switchRead) {
        settings_.micInSelect = microphone.on ? 1 : 0;
    }
    if (monitoring.levelRead) {
        settings_.micMonitorValue = monitoring.level;
    }
    if (monitoring.switchRead) {
        settings_.micMonitorSelect = monitoring.on ? 1 : 0;
    }
    view_.microphoneVolume = microphone.volume;
    view_.monitoringVolume = monitoring.volume;
    refreshView();
}

// The library call has already been made when this runs. With no output device in reach its result
// is ignored, so the change can still be kept in the profile.
bool HeadsetSound::appliedOutput(int result) const {
    return !outputReached() || result == platform::kConfOk;
}

bool HeadsetSound::appliedInput(int result) const {
    return !inputReached() || result == platform::kConfOk;
}

// Callers write preset names and values into the profile before calling this, so that the one save
// covers them too.
void HeadsetSound::store(const profile::HeadsetSettings& settings) {
    settings_ = settings;
    profile_.WriteHeadsetSettings(settings_);
    profile_.SaveProfile();
    refreshView();
}

// Copies what follows from the settings and the library. Bands, preset names, the chosen row and
// the volume texts are left alone; the methods that change those set them in the view themselves.
void HeadsetSound::refreshView() {
    view_.eqType = settings_.eqType;
    view_.customAreaEnabled = settings_.eqType == headset::kCustomEqType;
    view_.microphoneOn = settings_.micInSelect != 0;
    view_.microphoneLevel = settings_.micInValue;
    view_.monitoringOn = settings_.micMonitorSelect != 0;
    view_.monitoringLevel = settings_.micMonitorValue;
    view_.voiceChangerOn = settings_.magicEnable != 0;
    view_.voice = settings_.magicType;
    view_.outputReached = outputReached();
    view_.inputReached = inputReached();
    view_.features = audio_.features();
}

// The switch on, then every band; the bands are shown only when all of it was applied.
bool HeadsetSound::applyBands(const EqGains& gains) {
    // With no output in reach the library is skipped and the gains simply go to the view.
    if (outputReached()) {
        if (audio_.writeEqSwitch(true) != platform::kConfOk) {
            return false;
        }
        // The library numbers bands from 1, the gains array from 0: band 1 takes gains[0].
        for (int band = 1; band <= headset::kEqBands; ++band) {
            if (audio_.writeBand(band, gains[static_cast<size_t>(band - 1)]) != platform::kConfOk) {
                return false;
            }
        }
    }
    view_.bands = gains;
    return true;
}

bool HeadsetSound::selectEqType(int32_t type) {
    // Works on a copy, so a refusal leaves settings_ as it was.
    profile::HeadsetSettings next = settings_;
    if (const EqGains* gains = headset::BuiltInEq(type)) {
        if (!applyBands(*gains)) {
            return false;
        }
        next.eqType = type;
        store(next);
        return true;
    }
    // A type that is neither built in nor custom is refused.
    if (type != headset::kCustomEqType) {
        return false;
    }
    // Without a chosen preset only the type changes, and the bands on show stay as the starting
    // point.
    if (view_.customChosen >= 0) {
        const EqGains gains = gainsOf(profile_.ReadCustomEqValues(view_.customChosen));
        if (!applyBands(gains)) {
            return false;
        }
    }
    next.eqType = type;
    store(next);
    return true;
}

// Sends just the moved band. The new value goes to the view, not into a stored preset;
// saveCustomPreset does that. Slider 0 is band 1.
bool HeadsetSound::moveBand(int slider, int32_t value) {
    if (slider < 0 || slider >= headset::kEqBands) {
        return false;
    }
    profile::HeadsetSettings next = settings_;
    if (next.eqType != headset::kCustomEqType) {
        next.eqType = headset::kCustomEqType;
        view_.customChosen = -1;
    }
    if (!appliedOutput(audio_.writeBand(slider + 1, value))) {
        return false;
    }
    view_.bands[static_cast<size_t>(slider)] = value;
    store(next);
    return true;
}

bool HeadsetSound::chooseCustomPreset(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(view_.customNames.size())) {
        return false;
    }
    // Applied before the row is recorded, so a refused preset does not become the chosen one.
    if (!applyBands(gainsOf(profile_.ReadCustomEqValues(row)))) {
        return false;
    }
    view_.customChosen = row;
    profile::HeadsetSettings next = settings_;
    next.customEqSelectIndex = row;
    store(next);
    return true;
}

bool HeadsetSound::setMicrophoneLevel(int32_t level) {
    level = std::clamp(level, 0, 100);
    // Starts as the present text, so the view keeps it if the call writes no new one.
    std::wstring volume = view_.microphoneVolume;
    if (!appliedInput(audio_.writeMicrophoneLevel(level, &volume))) {
        return false;
    }
    view_.microphoneVolume = volume;
    profile::HeadsetSettings next = settings_;
    next.micInValue = level;
    store(next);
    return true;
}

bool HeadsetSound::setMonitoringLevel(int32_t level) {
    // Out-of-range input is moved to the nearest end, not refused: 130 becomes 100.
    level = std::clamp(level, 0, 100);
    std::wstring volume = view_.monitoringVolume;
    if (!appliedInput(audio_.writeMonitoringLevel(level, &volume))) {
        return false;
    }
    view_.monitoringVolume = volume;
    profile::HeadsetSettings next = settings_;
    next.micMonitorValue = level;
    store(next);
    return true;
}

bool HeadsetSound::toggleMicrophone() {
    profile::HeadsetSettings next = settings_;
    // Any nonzero stored value counts as on, so the result is exactly 0 or 1.
    next.micInSelect = next.micInSelect != 0 ? 0 : 1;
    if (!appliedInput(audio_.writeMicrophoneOn(next.micInSelect != 0))) {
        return false;
    }
    store(next);
    return true;
}

bool HeadsetSound::toggleMonitoring() {
    profile::HeadsetSettings next = settings_;
    next.micMonitorSelect = next.micMonitorSelect != 0 ? 0 : 1;
    if (!appliedInput(audio_.writeMonitoringOn(next.micMonitorSelect != 0))) {
        return false;
    }
    store(next);
    return true;
}

bool HeadsetSound::toggleVoiceChanger() {
    profile::HeadsetSettings next = settings_;
    next.magicEnable = next.magicEnable != 0 ? 0 : 1;
    if (!appliedInput(audio_.writeVoiceChanger(next.magicEnable != 0))) {
        return false;
    }
    store(next);
    return true;
}

bool HeadsetSound::chooseVoice(int32_t voice) {
    // Voices count from 1, so the view's initial 0 cannot be chosen.
    if (voice < 1) {
        return false;
    }
    if (!appliedInput(audio_.writeVoice(voice))) {
        return false;
    }
    profile::HeadsetSettings next = settings_;
    next.magicType = voice;
    store(next);
    return true;
}

HeadsetSound::PresetSave HeadsetSound::saveCustomPreset(const std::string& name,
                                                        const EqGains& sliders) {
    std::vector<std::string>& names = view_.customNames;
    if (name.empty()) {
        if (view_.customChosen < 0) {
            return PresetSave::NoName;
        }
        profile_.WriteCustomEqValues(view_.customChosen, sliders);
        profile_.SaveProfile();
        return PresetSave::Saved;
    }
    if (static_cast<int>(names.size()) >= kMaxCustomPresets) {
        return PresetSave::Full;
    }
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& n) { return sameName(n, name); })) {
        return PresetSave::NameTaken;
    }
    names.push_back(name);
    const auto row = static_cast<int32_t>(names.size() - 1);
    view_.customChosen = row;
    profile_.WriteCustomEqValues(row, sliders);
    profile_.WriteCustomEqNames(names);
    profile::HeadsetSettings next = settings_;
    next.customEqSelectIndex = row;
    store(next);
    return PresetSave::Saved;
}

bool HeadsetSound::deleteCustomPreset() {
    const int32_t row = view_.customChosen;
    std::vector<std::string>& names = view_.customNames;
    if (row < 0 || row >= static_cast<int32_t>(names.size())) {
        return false;
    }
    // The values of the later presets move up one place with their names.
    for (auto i = static_cast<size_t>(row); i + 1 < names.size(); ++i) {
        // Runs upwards so that each row is read before it is overwritten: deleting row 1 of four
        // copies 2 to 1, then 3 to 2.
        profile_.WriteCustomEqValues(
            static_cast<int32_t>(i),
            gainsOf(profile_.ReadCustomEqValues(static_cast<int32_t>(i + 1))));
    }
    // Erased after the loop, which needs the old count to reach the last row.
    names.erase(names.begin() + row);
    profile_.WriteCustomEqNames(names);
    profile::HeadsetSettings next = settings_;
    if (names.empty()) {
        view_.customChosen = -1;
        // With no preset left to select, the type falls back to built-in 1 and its bands are
        // shown.
        next.eqType = 1;
        next.customEqSelectIndex = 0;
        view_.bands = gainsOf(profile_.ReadEqValues(1));
    } else {
        // Otherwise the first remaining preset becomes the chosen one, whichever row was deleted.
        view_.customChosen = 0;
        next.customEqSelectIndex = 0;
        view_.bands = gainsOf(profile_.ReadCustomEqValues(0));
    }
    store(next);
    return true;
}

}  // namespace halvex::devices
