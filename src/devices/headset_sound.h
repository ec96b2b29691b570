// The headset's sound settings as the device keeps them: the eight settings values and the
// equaliser of its profile, applied through the configuration library. Every change is
// applied at once, stored in the settings record, written into the profile and saved; a
// change the library refuses changes nothing. Without the library (or without the
// headset's sound devices) the settings are kept in the profile only, and the view says
// so. Qt-free: the page shows view() after each change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "headset/headset_audio.h"
#include "profile/hs6533_profiledata.h"

namespace halvex::devices {

// What the sound and voice-changer panels show.
struct HeadsetSoundView {
    int32_t eqType = 0;  // 0 none, 1-12 built in, 13 custom
    headset::EqGains bands{};
    std::vector<std::string> customNames;
    int32_t customChosen = -1;  // row of the chosen custom preset, -1 for none
    bool customAreaEnabled = false;
    bool microphoneOn = false;
    int32_t microphoneLevel = 0;
    std::wstring microphoneVolume;  // "%.2f" dB as read back
    bool monitoringOn = false;
    int32_t monitoringLevel = 0;
    std::wstring monitoringVolume;
    bool voiceChangerOn = false;
    int32_t voice = 0;
    // Whether changes reach the headset: the library is there and found the output
    // (equaliser) or input (microphone, monitoring, voice changer) device.
    bool outputReached = false;
    bool inputReached = false;
    headset::Features features;
};

class HeadsetSound {
public:
    static constexpr int kMaxCustomPresets = 20;

    HeadsetSound(profile::CHs6533Profiledata& profile, headset::ConfLibrary& library)
        : profile_(profile), library_(library), audio_(library) {}

    // The library start (before any connection).
    void start();
    // Takes the settings values, the current equaliser's bands and the custom names from
    // the loaded profile.
    void load();
    // Reads the microphone and monitoring ranges and current values from the library.
    void readLevels();

    // The operations; false when the library refused (nothing changed then).
    bool selectEqType(int32_t type);
    bool moveBand(int slider, int32_t value);  // slider 0-9
    bool chooseCustomPreset(int32_t row);
    bool setMicrophoneLevel(int32_t level);  // 0-100
    bool setMonitoringLevel(int32_t level);
    bool toggleMicrophone();
    bool toggleMonitoring();
    bool toggleVoiceChanger();
    bool chooseVoice(int32_t voice);  // 1 ...
    // Saves the sliders as a preset: with an empty name over the chosen one, otherwise as
    // a new preset. Refused, with nothing changed, for an empty name with none chosen, a
    // 21st preset and a name taken regardless of case.
    enum class PresetSave { Saved, NoName, Full, NameTaken };
    PresetSave saveCustomPreset(const std::string& name, const headset::EqGains& sliders);
    // Deletes the chosen preset; false with none chosen.
    bool deleteCustomPreset();

    const HeadsetSoundView& view() const { return view_; }
    const profile::HeadsetSettings& settings() const { return settings_; }
    const headset::HeadsetAudio& audio() const { return audio_; }

private:
    bool outputReached() const { return library_.loaded() && audio_.hasOutput(); }
    bool inputReached() const { return library_.loaded() && audio_.hasInput(); }
    // A library result as "applied": always when the change cannot reach the headset.
    bool appliedOutput(int result) const;
    bool appliedInput(int result) const;
    bool applyBands(const headset::EqGains& gains);
    void store(const profile::HeadsetSettings& settings);
    void refreshView();

    profile::CHs6533Profiledata& profile_;
    headset::ConfLibrary& library_;
    headset::HeadsetAudio audio_;
    profile::HeadsetSettings settings_;
    HeadsetSoundView view_;
};

}  // namespace halvex::devices
