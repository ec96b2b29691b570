// What the headset's configuration library asks of the sound server, as text: the
// property names it answers, which sinks and sources belong to the headset, and the
// arguments of the modules it loads (the equaliser in front of the headset's output, the
// loopback that lets the user hear the microphone) and how to recognise them again.
// Pure: no sound server involved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvex::platform::conflib {

// The chip's USB ids, as the sound server's device properties carry them.
inline constexpr std::string_view kVendorId = "0c76";
inline constexpr std::string_view kProductId = "1630";

// "device.vendor.id" and "device.product.id" name the headset (hex, any case, with or
// without "0x").
bool IsHeadset(std::string_view vendorId, std::string_view productId);

// Sink and source names this library puts into module arguments: letters, digits and
// ". _ - :" only, so that no name can add arguments of its own.
bool IsSafeName(std::string_view name);

enum class Property {
    SupportFeature,
    EqEnable,
    EqSlider,  // with a band 1-10
    RoomEnable,
    RoomEnvironment,
    RoomSize,
    VirtualSurround,
    NoiseCancelling,
    SelfCalibration,
    MaxVolume,
    MinVolume,
    VolumeStep,
    Volume,
    VolumeScalar,
    Mute,
    MonitorMaxVolume,
    MonitorMinVolume,
    MonitorVolumeStep,
    MonitorVolume,
    MonitorVolumeScalar,
    MonitorMute,
    VoiceChanger,
    MicrophoneEcho,
    VoiceSelection,
};

struct PropertyName {
    Property property;
    int band = 0;  // EqSlider: 1-10
};
// The property of a wide name; none for names the library does not know.
std::optional<PropertyName> ParseProperty(std::wstring_view name);

// The equaliser: ten bands of gain in whole decibels (31 Hz to 16 kHz).
inline constexpr int kEqBands = 10;
inline constexpr int kMinGain = -48;  // the plugin's range
inline constexpr int kMaxGain = 24;
using EqGains = std::array<int, kEqBands>;

// The LADSPA plugin the equaliser runs: "Eq10" of the "caps" collection.
inline constexpr std::string_view kEqPlugin = "caps";
inline constexpr std::string_view kEqLabel = "Eq10";

// The equaliser sink of a master sink. Two names take turns, so that a new equaliser can
// take the streams before the old one goes.
std::string EqSinkName(std::string_view master, int turn);
// Arguments of module-ladspa-sink for an equaliser in front of `master`.
std::string EqModuleArguments(std::string_view master, int turn, const EqGains& gains);

struct EqModule {
    std::string master;
    int turn = 0;
    EqGains gains{};
};
// The equaliser a module argument describes; none for any other module's argument.
std::optional<EqModule> ParseEqModule(std::string_view argument);

// Arguments of module-loopback from the microphone to the headset's output.
std::string MonitorModuleArguments(std::string_view source, std::string_view sink);
// The source of a monitoring loopback this library loaded; none for any other argument.
std::optional<std::string> ParseMonitorModule(std::string_view argument);

// Volumes: the server's linear volume (0x10000 = 100 %) to and from hundredths of a
// decibel, and the limits the library reports.
inline constexpr int32_t kMinCentibels = -6000;  // quieter counts as silent
inline constexpr int32_t kMaxCentibels = 0;
inline constexpr int32_t kStepCentibels = 50;
int32_t CentibelsOfVolume(uint32_t volume);
uint32_t VolumeOfCentibels(int32_t centibels);
// A fraction of the nominal volume, 0 to 1 (values outside are brought in).
uint32_t VolumeOfFraction(float fraction);
float FractionOfVolume(uint32_t volume);
// "%.2f" of a value in decibels, as a wide text.
std::wstring DecibelText(int32_t centibels);

// "a,b,c,...": the feature items in order.
std::wstring FeatureList(const std::array<int, 7>& items);

// Writes `text` and its terminating NUL into a buffer of `bytes` bytes, cut to fit.
void PutText(void* buffer, size_t bytes, std::wstring_view text);

}  // namespace halvex::platform::conflib
