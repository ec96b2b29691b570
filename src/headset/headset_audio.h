// The headset's sound settings at the configuration library: the start that chooses the
// output and input devices and reads every property, the reads of the microphone and
// monitoring levels, and one write per setting. Results are the library's (0 success).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "headset/conf_library.h"

namespace halvex::headset {

inline constexpr int kEqBands = 10;
inline constexpr int kCustomEqType = 13;
inline constexpr int kBuiltInEqTypes = 12;
using EqGains = std::array<int32_t, kEqBands>;
// The band gains of the built-in equaliser types 1-12; none for any other type.
const EqGains* BuiltInEq(int32_t type);

// A level and its switch as the library reports them: the range texts, the volume text
// ("%.2f" dB), the 0-100 level and whether the sound is on (not muted).
struct LevelReading {
    std::wstring max;
    std::wstring min;
    std::wstring step;
    std::wstring volume;
    bool levelRead = false;
    int32_t level = 0;
    bool switchRead = false;
    bool on = false;
};

// Which of the features the machine does ("GetSupportFeature" items 1, 5 and 7).
struct Features {
    bool known = false;  // the list had all its items
    bool equaliser = false;
    bool surround = false;
    bool voiceChanger = false;
};

class HeadsetAudio {
public:
    explicit HeadsetAudio(ConfLibrary& library) : library_(library) {}

    // Initialises the library, chooses the devices, reads the feature lists and every
    // property, writing the defaults where a read fails. Nothing without the library.
    void start();
    bool hasOutput() const { return hasOutput_; }
    bool hasInput() const { return hasInput_; }
    const Features& features() const { return features_; }
    // Log lines of the start ("ConfLibInit called failed!", ...), oldest first.
    const std::string& log() const { return log_; }

    // The ranges and current values of the microphone and of monitoring.
    LevelReading readMicrophone();
    LevelReading readMonitoring();

    int writeEqSwitch(bool on);
    int writeBand(int band, int32_t gain);  // band 1-10
    // Level 0-100 as a fraction; on success the volume is read back into `volume`.
    int writeMicrophoneLevel(int32_t level, std::wstring* volume = nullptr);
    int writeMonitoringLevel(int32_t level, std::wstring* volume = nullptr);
    int writeMicrophoneOn(bool on);
    int writeMonitoringOn(bool on);
    int writeVoiceChanger(bool on);
    int writeVoice(int32_t voice);  // 1 ...

private:
    bool chooseOutput();
    bool chooseInput();
    void readFeatures();
    void readAll();
    void readOutput();
    void readInput();
    LevelReading readLevels(const wchar_t* max, const wchar_t* min, const wchar_t* step,
                            const wchar_t* volume, const wchar_t* scalar, const wchar_t* mute);
    int writeLevel(const wchar_t* scalar, const wchar_t* volumeName, int32_t level,
                   std::wstring* volume);
    void note(const char* line);

    ConfLibrary& library_;
    ConfDevice output_{};
    ConfDevice input_{};
    bool hasOutput_ = false;
    bool hasInput_ = false;
    Features features_;
    std::string log_;
};

}  // namespace halvex::headset
