/*
 * Chooses one output and one input device through ConfLibrary and turns settings into named
 * property calls on them. start() comes first: it fills output_ and input_ with their flags, then
 * reads the feature lists and walks through the properties. Equaliser writes go to the output
 * device, while microphone, monitoring and voice calls go to the input device. Levels travel as
 * fractions of 1 and volumes as hundredths of a decibel, and both are converted here.
 */
#include "headset/headset_audio.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace halvex::headset {

namespace {

// One row per type, with type 1 in row 0, and one column per band from 1 to 10. Type 5 is the flat
// one, with every gain 0.
constexpr std::array<EqGains, kBuiltInEqTypes> kBuiltIn = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

constexpr int32_t kAllChannels = platform::kConfAllChannels;
const ConfLibrary::Extra kChannelAll = {kAllChannels};
// Selects the surround items on the output device.
const ConfLibrary::Extra kSurroundSelector = {4, -1, 0};

// Bands count from 1 in the property names, so the names run from EQ_Slider1 to EQ_Slider10.
std::wstring bandName(int band) {
    return L"EQ_Slider" + std::to_wstring(band);
}

// "a,b,c": the items as numbers (an item that is no number counts as 0).
std::vector<int> splitItems(const std::wstring& text) {
    std::vector<int> items;
    // Without this exit, empty text would yield one item of 0 instead of none.
    if (text.empty()) {
        return items;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(L',', start);
        // At the last item comma is npos, and npos - start still exceeds what is left, so substr
        // takes the rest. "1,,3" gives 1, 0, 3, and "1," gives 1, 0.
        const std::wstring item = text.substr(start, comma - start);
        items.push_back(static_cast<int>(std::wcstol(item.c_str(), nullptr, 10)));
        if (comma == std::wstring::npos) {
            break;
        }
        start = comma + 1;
    }
    return items;
}

std::wstring decibels(int32_t centibels) {
    wchar_t text[32];
    // The input is in hundredths, so -1250 becomes "-12.50". The decimal sign follows the C locale
    // in force.
    std::swprintf(text, 32, L"%.2f", static_cast<double>(centibels) / 100.0);
    return text;
}

}  // namespace

const EqGains* BuiltInEq(int32_t type) {
    if (type < 1 || type > kBuiltInEqTypes) {
        return nullptr;
    }
    // Points into the static table, so the result stays valid and must not be freed. The custom
    // type, 13, falls outside the range and gets null.
    return &kBuiltIn[static_cast<size_t>(type - 1)];
}

void HeadsetAudio::note(const char* line) {
    log_ += line;
    log_ += '\n';
}

void HeadsetAudio::start() {
    if (!library_.loaded()) {
        return;
    }
    // A failed init is only logged; the device list is still created and the start goes on.
    if (library_.init() != platform::kConfOk) {
        note("ConfLibInit called failed!");
    }
    library_.createDeviceList();
    int32_t outputs = 0;
    library_.deviceCount(platform::kConfFlowOutput, outputs);
    // Without any output device the start ends here, so the input is not looked for either, even
    // if one is present.
    if (outputs <= 0) {
        return;
    }
    // Both choices must come before the reads, which use the two flags to skip a device that was
    // not found.
    hasOutput_ = chooseOutput();
    hasInput_ = chooseInput();
    readFeatures();
    readAll();
}

bool HeadsetAudio::chooseOutput() {
    int32_t count = 0;
    library_.deviceCount(platform::kConfFlowOutput, count);
    // The kind is the outer loop, so its order here outranks the device index: with kind 7 at
    // index 0 and kind 12 at index 3, both in state 1, index 3 is taken. Within one kind the
    // lowest index wins.
    for (const int32_t kind : {1, 12, 7, 4}) {
        for (int32_t i = 0; i < count; ++i) {
            ConfDevice device{};
            if (library_.deviceById(platform::kConfFlowOutput, i, device) == platform::kConfOk &&
                device.kind == kind && device.state == 1) {
                output_ = device;
                return true;
            }
        }
    }
    return false;
}

bool HeadsetAudio::chooseInput() {
    int32_t count = 0;
    library_.deviceCount(platform::kConfFlowInput, count);
    // Takes the first device of kind 2 in index order; unlike the output choice, its state is not
    // considered.
    for (int32_t i = 0; i < count; ++i) {
        ConfDevice device{};
        if (library_.deviceById(platform::kConfFlowInput, i, device) == platform::kConfOk &&
            device.kind == 2) {
            input_ = device;
            return true;
        }
    }
    return false;
}

void HeadsetAudio::readFeatures() {
    // The output is asked before the input and both fill the same features_, so the input's list
    // replaces the output's when both are complete. A failed or short answer leaves the earlier
    // one standing.
    for (const ConfDevice* device : {&output_, &input_}) {
        if ((device == &output_ && !hasOutput_) || (device == &input_ && !hasInput_)) {
            continue;
        }
        std::wstring text;
        if (library_.readText(*device, L"GetSupportFeature", text) != platform::kConfOk) {
            continue;
        }
        const std::vector<int> items = splitItems(text);
        // Item 6 is the highest index used below, so seven items are needed. "1,0,0,0,1,0,1" turns
        // on all three features.
        if (items.size() < 7) {
            note("UpdateAPOAvailable failed!");
            continue;
        }
        features_.known = true;
        features_.equaliser = items[0] == 1;
        features_.surround = items[4] == 1;
        features_.voiceChanger = items[6] == 1;
    }
}

void HeadsetAudio::readAll() {
    if (hasOutput_) {
        readOutput();
    }
    if (hasInput_) {
        readInput();
    }
}

// The values read are dropped; what counts is whether each read succeeds. A failed read of the
// equaliser switch or of a band is answered by writing 0 to it, one property at a time.
void HeadsetAudio::readOutput() {
    int32_t value = 0;
    if (library_.readInt(output_, L"Enable_EQ_GFX", value) != platform::kConfOk) {
        library_.writeInt(output_, L"Enable_EQ_GFX", 0);
    }
    for (int band = 1; band <= kEqBands; ++band) {
        const std::wstring name = bandName(band);
        if (library_.readInt(output_, name.c_str(), value) != platform::kConfOk) {
            library_.writeInt(output_, name.c_str(), 0);
        }
    }
    // These are read without a fallback, so a failure changes nothing.
    for (const wchar_t* name : {L"Enable_RFX_GFX", L"RFX_ENVIRONMENT", L"RFX_ROOMSIZE"}) {
        library_.readInt(output_, name, value);
    }
    // All three items share one property: the item's name goes into the data buffer ahead of the
    // call, and the answer comes back through that same buffer.
    for (const wchar_t* item : {L"XearSurrHP_Enable", L"XearSurrHP_Room", L"XearSurrHP_Mode"}) {
        std::wstring answer;
        library_.readText(output_, L"VirtualSurroundEffectControl", answer, kSurroundSelector,
                          item);
    }
}

// Works like readOutput(), with value, text and fraction as scratch that each read may overwrite.
// Only VolumeControl and MagicVoice_Selection get 0 written when their read fails.
void HeadsetAudio::readInput() {
    int32_t value = 0;
    for (const wchar_t* name : {L"Enable_ENC_LFX", L"ENC_SELFCALIB"}) {
        library_.readInt(input_, name, value);
    }
    std::wstring text;
    for (const wchar_t* name : {L"GetMaxVol", L"GetMinVol", L"GetVolStep"}) {
        library_.readText(input_, name, text);
    }
    if (library_.readInt(input_, L"VolumeControl", value, kChannelAll) != platform::kConfOk) {
        library_.writeInt(input_, L"VolumeControl", 0, kChannelAll);
    }
    float fraction = 0;
    library_.readFloat(input_, L"VolumeScalarControl", fraction, kChannelAll);
    library_.readInt(input_, L"MuteControl", value);
    for (const wchar_t* name : {L"GetAAMaxVol", L"GetAAMinVol", L"GetAAVolStep"}) {
        library_.readText(input_, name, text);
    }
    library_.readInt(input_, L"AAVolumeControl", value, kChannelAll);
    library_.readFloat(input_, L"AAVolumeScalarControl", fraction, kChannelAll);
    library_.readInt(input_, L"AAMuteControl", value);
    for (const wchar_t* name : {L"Enable_MAGICVOICE", L"Enable_MICECHO"}) {
        library_.readInt(input_, name, value);
    }
    if (library_.readInt(input_, L"MagicVoice_Selection", value) != platform::kConfOk) {
        library_.writeInt(input_, L"MagicVoice_Selection", 0);
    }
}

LevelReading HeadsetAudio::readLevels(const wchar_t* max, const wchar_t* min, const wchar_t* step,
                                      const wchar_t* volume, const wchar_t* scalar,
                                      const wchar_t* mute) {
    // Each read below fills its own part, so one failure leaves that part at its default and the
    // others still count. levelRead and switchRead tell a real 0 or "off" from a value that was
    // never read.
    LevelReading reading;
    if (!library_.loaded() || !hasInput_) {
        return reading;
    }
    library_.readText(input_, max, reading.max);
    library_.readText(input_, min, reading.min);
    library_.readText(input_, step, reading.step);
    int32_t centibels = 0;
    if (library_.readInt(input_, volume, centibels, kChannelAll) == platform::kConfOk) {
        reading.volume = decibels(centibels);
    }
    float fraction = 0;
    if (library_.readFloat(input_, scalar, fraction, kChannelAll) == platform::kConfOk) {
        reading.levelRead = true;
        // Adding 0.5 before the truncating cast rounds to the nearest level: 0.337 gives 34.2 and
        // so 34.
        reading.level = static_cast<int32_t>(fraction * 100.0f + 0.5f);
    }
    int32_t muted = 0;
    if (library_.readInt(input_, mute, muted) == platform::kConfOk) {
        reading.switchRead = true;
        // The property says muted while the reading says on, hence the inversion; the two switch
        // writes invert in the same way.
        reading.on = muted == 0;
    }
    return reading;
}

LevelReading HeadsetAudio::readMicrophone() {
    return readLevels(L"GetMaxVol", L"GetMinVol", L"GetVolStep", L"VolumeControl",
                      L"VolumeScalarControl", L"MuteControl");
}

LevelReading HeadsetAudio::readMonitoring() {
    return readLevels(L"GetAAMaxVol", L"GetAAMinVol", L"GetAAVolStep", L"AAVolumeControl",
                      L"AAVolumeScalarControl", L"AAMuteControl");
}

int HeadsetAudio::writeEqSwitch(bool on) {
    return library_.writeInt(output_, L"Enable_EQ_GFX", on ? 1 : 0);
}

int HeadsetAudio::writeBand(int band, int32_t gain) {
    // The range is checked before a name is built, so no property outside the ten sliders is
    // addressed.
    if (band < 1 || band > kEqBands) {
        return platform::kConfBadArgument;
    }
    return library_.writeInt(output_, bandName(band).c_str(), gain);
}

// Writes the level as a fraction, 35 as 0.35, then reads the volume in decibels that results from
// it. The returned code is that of the write alone: if the read-back fails, the caller still sees
// success and *volume keeps its old text.
int HeadsetAudio::writeLevel(const wchar_t* scalar, const wchar_t* volumeName, int32_t level,
                             std::wstring* volume) {
    const int result =
        library_.writeFloat(input_, scalar, static_cast<float>(level) / 100.0f, kChannelAll);
    int32_t centibels = 0;
    // The order matters: the volume is read only after a successful write, and the pointer, which
    // may be null, is tested before it is used.
    if (result == platform::kConfOk &&
        library_.readInt(input_, volumeName, centibels, kChannelAll) == platform::kConfOk &&
        volume) {
        *volume = decibels(centibels);
    }
    return result;
}

int HeadsetAudio::writeMicrophoneLevel(int32_t level, std::wstring* volume) {
    return writeLevel(L"VolumeScalarControl", L"VolumeControl", level, volume);
}

int HeadsetAudio::writeMonitoringLevel(int32_t level, std::wstring* volume) {
    return writeLevel(L"AAVolumeScalarControl", L"AAVolumeControl", level, volume);
}

int HeadsetAudio::writeMicrophoneOn(bool on) {
    return library_.writeInt(input_, L"MuteControl", on ? 0 : 1);
}

int HeadsetAudio::writeMonitoringOn(bool on) {
    return library_.writeInt(input_, L"AAMuteControl", on ? 0 : 1);
}

int HeadsetAudio::writeVoiceChanger(bool on) {
    const int result = library_.writeInt(input_, L"Enable_MAGICVOICE", on ? 1 : 0);
    // Turning the voice changer on also turns the microphone echo off, but only once the first
    // write has succeeded. The echo write's result is ignored, and turning the changer off leaves
    // the echo as it is.
    if (result == platform::kConfOk && on) {
        library_.writeInt(input_, L"Enable_MICECHO", 0);
    }
    return result;
}

int HeadsetAudio::writeVoice(int32_t voice) {
    // Voices count from 1 for callers and from 0 in the property, so voice 1 writes 0, the same
    // value the start falls back to.
    return library_.writeInt(input_, L"MagicVoice_Selection", voice - 1);
}

}  // namespace halvex::headset
