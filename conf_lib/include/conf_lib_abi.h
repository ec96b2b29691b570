// The binary interface of the headset's configuration library ("osConfLib"), which the
// program loads at run time from its SDK folder and calls by entry point name. Halvex
// ships a library of its own behind this interface (PulseAudio), and the tests a
// simulated one; both export exactly these names with C linkage.
//
// On Linux the library is "<program folder>/SDK/<bits>/linux/osConfLib.so", where <bits>
// is "x64" for a 64-bit build and "x86" for a 32-bit one.
//
// Conventions of the calls:
// - Every entry point returns 0 for success and one of the kConf* errors otherwise.
// - Property names are wide strings (wchar_t, NUL-terminated).
// - PropertyControl gets the addresses of two buffer pointers; each buffer is at least
//   kConfBufferBytes long and zeroed by the caller. A value is the first 32-bit item of
//   the data buffer: an int32_t, or a float for the "...ScalarControl" properties. Texts
//   (the feature list, the volume limits) are wide strings at the start of the data
//   buffer. The extra buffer's first int32_t is a channel (-1 = all channels); for
//   "VirtualSurroundEffectControl" it starts with a selector record of three int32_t.
// - Volumes ("VolumeControl", "AAVolumeControl") are int32_t hundredths of a decibel; the
//   limits ("GetMaxVol", ...) are decimal texts in decibels.
#pragma once

#include <cstdint>

extern "C" {

// A device of the library's lists, passed by value. The program reads `kind` and `state`
// only; the other two fields belong to the library.
struct ConfDevice {
    int32_t flow = 0;  // library's own: 0 output, 1 input
    int32_t kind = 0;  // 1 headphones or speakers, 2 microphone
    int32_t position = 0;
    int32_t state = 0;  // 1: usable
};
static_assert(sizeof(ConfDevice) == 16);

using ConfLibInitFn = int (*)();
using GetDeviceByIdFn = int (*)(int32_t flow, int32_t index, ConfDevice* device);
using PropertyControlFn = int (*)(ConfDevice device, const wchar_t* property, void** data,
                                  void** extra, int32_t mode);
// Told when a device of the lists comes or goes (event 1 arrived, 2 removed).
using ConfLibCallback = void (*)(void* context, int32_t event, ConfDevice device);
using RegisterCallbackFunctionFn = int (*)(ConfLibCallback callback, void* context);
using GetDeviceCountFn = int (*)(int32_t flow, int32_t* count);
using CreateDeviceListFn = int (*)();
using ConfLibUnInitFn = int (*)();
using ShowAsioPanelFn = int (*)();
using PlayTestSoundFn = int (*)(ConfDevice device, int32_t channel);
using StopTestSoundFn = int (*)(ConfDevice device);
using CloseTestSoundFn = int (*)(ConfDevice device);
}

namespace halvex::platform {

inline constexpr char kConfLibInit[] = "ConfLibInit";
inline constexpr char kGetDeviceById[] = "GetDeviceById";
inline constexpr char kPropertyControl[] = "PropertyControl";
inline constexpr char kRegisterCallbackFunction[] = "RegisterCallbackFunction";
inline constexpr char kGetDeviceCount[] = "GetDeviceCount";
inline constexpr char kCreateDeviceList[] = "CreateDeviceList";
inline constexpr char kConfLibUnInit[] = "ConfLibUnInit";
inline constexpr char kShowAsioPanel[] = "ShowAsioPanel";
inline constexpr char kPlayTestSound[] = "PlayTestSound";
inline constexpr char kStopTestSound[] = "StopTestSound";
inline constexpr char kCloseTestSound[] = "CloseTestSound";

inline constexpr int32_t kConfFlowOutput = 0;
inline constexpr int32_t kConfFlowInput = 1;
inline constexpr int32_t kConfModeRead = 0;
inline constexpr int32_t kConfModeWrite = 1;
inline constexpr int32_t kConfAllChannels = -1;
inline constexpr size_t kConfBufferBytes = 1024;

// Results.
inline constexpr int kConfOk = 0;
inline constexpr int kConfUnsupported = 1;   // the property does nothing on this machine
inline constexpr int kConfNoDevice = 2;      // no such device, or it went away
inline constexpr int kConfServerError = 3;   // the sound server refused or did not answer
inline constexpr int kConfBadArgument = 4;   // a value or channel out of range
inline constexpr int kConfNotConnected = 5;  // ConfLibInit did not succeed

// The items of "GetSupportFeature", counted from 1: 1 means the machine does it.
namespace conf_feature {
inline constexpr int kEqualiser = 1;
inline constexpr int kRoomEffect = 2;
inline constexpr int kNoiseCancelling = 3;
inline constexpr int kMicrophoneLevel = 4;
inline constexpr int kVirtualSurround = 5;
inline constexpr int kMonitoring = 6;
inline constexpr int kVoiceChanger = 7;
inline constexpr int kCount = 7;
}  // namespace conf_feature

}  // namespace halvex::platform
