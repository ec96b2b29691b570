// The music-lighting styles the user keeps: four named colours on a ten-step scale and the
// chosen one, in the audio style file "AudioFile.json" shared by all devices. The file is
// an object whose "Device" object holds the audio settings; their "AudioLightInfo" holds
// the styles, and every other member is carried along unchanged. No Qt here.
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace halvex::audio {

inline constexpr char kAudioStyleFileName[] = "AudioFile.json";
inline constexpr int kAudioStyles = 4;
inline constexpr int kStyleSteps = 10;  // a style's channels run 0-9

struct AudioStyleRecord {
    uint8_t style = 0;  // the chosen style, 0-3
    std::array<std::string, kAudioStyles> names;
    std::array<std::array<uint8_t, 3>, kAudioStyles> colours{};  // R, G, B per style

    bool operator==(const AudioStyleRecord&) const = default;
};

// The name an emptied name edit gives style `style` (0-3).
std::string DefaultStyleName(int style);

// The record of the audio settings' "AudioLightInfo" (each number truncated to a byte);
// `found` says whether the settings hold one. Without it the record is `fallback`.
AudioStyleRecord ReadAudioStyle(const Json::Value& settings, const AudioStyleRecord& fallback,
                                bool* found = nullptr);
// Replaces the settings' "AudioLightInfo" whole with the record.
void WriteAudioStyle(Json::Value& settings, const AudioStyleRecord& record);

// The ten 32-bit values offered to an outside music-light receiver for the chosen style:
// R, G, B, then seven zeros; a G of 0 goes out as 1.
std::array<int32_t, 10> OfferedColour(const AudioStyleRecord& record);

class AudioStyleFile {
public:
    enum class Source {
        User,     // the user's file
        Default,  // the user's file was rebuilt from the default copy
        Nothing,  // neither could be read: the user's file holds null
    };

    AudioStyleFile(std::filesystem::path userFile, std::filesystem::path defaultFile);

    // Reads the user's file; when it gives no "Device" object (missing, not JSON, no such
    // member) the default copy is written over it byte for byte and read instead. A user
    // file that held something is first kept aside as "<name>.unreadable". The record is
    // refilled when the settings hold one; otherwise it keeps its last state.
    Source Load();
    // Stores the record into the settings and writes them as the user file's "Device"
    // object, keeping the rest of that file; atomic. False when it could not be written.
    bool Save(const AudioStyleRecord& record);
    // The default copy replaces the user's file; then Load.
    Source RestoreDefaults();

    const AudioStyleRecord& Record() const { return record_; }
    const Json::Value& Settings() const { return settings_; }
    const std::filesystem::path& UserFile() const { return userFile_; }
    // Where the last damaged user file went; empty when none was kept aside.
    const std::filesystem::path& KeptAside() const { return keptAside_; }

private:
    // Copies the default file over the user's; its "Device" object, or null.
    Json::Value takeDefault();

    std::filesystem::path userFile_;
    std::filesystem::path defaultFile_;
    std::filesystem::path keptAside_;
    Json::Value settings_;
    AudioStyleRecord record_;
};

}  // namespace halvex::audio
