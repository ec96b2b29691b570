#include "sound_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

namespace halvex::platform::conflib {

namespace {

constexpr uint32_t kNormVolume = 0x10000;
constexpr std::string_view kEqSuffix = ".halvex-eq-";
constexpr std::string_view kEqMark = "halvex.equaliser=";
constexpr std::string_view kMonitorMark = "halvex.monitor=";

std::string_view withoutHexPrefix(std::string_view id) {
    if (id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) {
        id.remove_prefix(2);
    }
    return id;
}

bool sameHex(std::string_view a, std::string_view b) {
    a = withoutHexPrefix(a);
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'F' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

// The key=value pairs of a module argument; values may be quoted with ' or ".
std::vector<std::pair<std::string_view, std::string_view>> pairsOf(std::string_view text) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ' ') {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            continue;
        }
        const std::string_view key = text.substr(keyStart, i - keyStart);
        ++i;
        std::string_view value;
        if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
            const char quote = text[i++];
            const size_t end = text.find(quote, i);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            value = text.substr(i, stop - i);
            i = stop + 1;
        } else {
            const size_t end = text.find(' ', i);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            value = text.substr(i, stop - i);
            i = stop;
        }
        pairs.emplace_back(key, value);
    }
    return pairs;
}

std::optional<std::string_view> valueOf(std::string_view text, std::string_view key) {
    for (const auto& [k, v] : pairsOf(text)) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

// The value after `mark` inside a property list, up to a space or quote.
std::optional<std::string> markedValue(std::string_view text, std::string_view mark) {
    const size_t at = text.find(mark);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t start = at + mark.size();
    size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\'' && text[end] != '"') {
        ++end;
    }
    std::string value(text.substr(start, end - start));
    if (!IsSafeName(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool IsHeadset(std::string_view vendorId, std::string_view productId) {
    return sameHex(vendorId, kVendorId) && sameHex(productId, kProductId);
}

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 200) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == ':';
    });
}

std::optional<PropertyName> ParseProperty(std::wstring_view name) {
    struct Entry {
        std::wstring_view name;
        Property property;
    };
    static constexpr Entry kNames[] = {
        {L"GetSupportFeature", Property::SupportFeature},
        {L"Enable_EQ_GFX", Property::EqEnable},
        {L"Enable_RFX_GFX", Property::RoomEnable},
        {L"RFX_ENVIRONMENT", Property::RoomEnvironment},
        {L"RFX_ROOMSIZE", Property::RoomSize},
        {L"VirtualSurroundEffectControl", Property::VirtualSurround},
        {L"Enable_ENC_LFX", Property::NoiseCancelling},
        {L"ENC_SELFCALIB", Property::SelfCalibration},
        {L"GetMaxVol", Property::MaxVolume},
        {L"GetMinVol", Property::MinVolume},
        {L"GetVolStep", Property::VolumeStep},
        {L"VolumeControl", Property::Volume},
        {L"VolumeScalarControl", Property::VolumeScalar},
        {L"MuteControl", Property::Mute},
        {L"GetAAMaxVol", Property::MonitorMaxVolume},
        {L"GetAAMinVol", Property::MonitorMinVolume},
        {L"GetAAVolStep", Property::MonitorVolumeStep},
        {L"AAVolumeControl", Property::MonitorVolume},
        {L"AAVolumeScalarControl", Property::MonitorVolumeScalar},
        {L"AAMuteControl", Property::MonitorMute},
        {L"Enable_MAGICVOICE", Property::VoiceChanger},
        {L"Enable_MICECHO", Property::MicrophoneEcho},
        {L"MagicVoice_Selection", Property::VoiceSelection},
    };
    for (const Entry& entry : kNames) {
        if (name == entry.name) {
            return PropertyName{entry.property, 0};
        }
    }
    constexpr std::wstring_view kSlider = L"EQ_Slider";
    if (name.starts_with(kSlider)) {
        const std::wstring_view digits = name.substr(kSlider.size());
        if (digits == L"10") {
            return PropertyName{Property::EqSlider, 10};
        }
        if (digits.size() == 1 && digits[0] >= L'1' && digits[0] <= L'9') {
            return PropertyName{Property::EqSlider, digits[0] - L'0'};
        }
    }
    return std::nullopt;
}

std::string EqSinkName(std::string_view master, int turn) {
    return std::string(master) + std::string(kEqSuffix) + (turn == 0 ? "0" : "1");
}

std::string EqModuleArguments(std::string_view master, int turn, const EqGains& gains) {
    std::string controls;
    for (size_t b = 0; b < gains.size(); ++b) {
        controls += (b == 0 ? "" : ",") + std::to_string(std::clamp(gains[b], kMinGain, kMaxGain));
    }
    return "sink_name=" + EqSinkName(master, turn) + " sink_master=" + std::string(master) +
           " plugin=" + std::string(kEqPlugin) + " label=" + std::string(kEqLabel) +
           " control=" + controls + " sink_properties='device.description=\"Headset equaliser\" " +
           std::string(kEqMark) + std::string(master) + "'";
}

std::optional<EqModule> ParseEqModule(std::string_view argument) {
    const auto sink = valueOf(argument, "sink_name");
    const auto label = valueOf(argument, "label");
    const auto controls = valueOf(argument, "control");
    const auto master = markedValue(argument, kEqMark);
    if (!sink || !label || *label != kEqLabel || !controls || !master) {
        return std::nullopt;
    }
    EqModule module;
    module.master = *master;
    if (*sink == EqSinkName(*master, 0)) {
        module.turn = 0;
    } else if (*sink == EqSinkName(*master, 1)) {
        module.turn = 1;
    } else {
        return std::nullopt;
    }
    std::string_view rest = *controls;
    for (int b = 0; b < kEqBands; ++b) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc() || end != item.data() + item.size()) {
            return std::nullopt;
        }
        module.gains[static_cast<size_t>(b)] = value;
        if ((comma == std::string_view::npos) != (b == kEqBands - 1)) {
            return std::nullopt;  // too few or too many bands
        }
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return module;
}

std::string MonitorModuleArguments(std::string_view source, std::string_view sink) {
    return "source=" + std::string(source) + " sink=" + std::string(sink) +
           " latency_msec=30 source_dont_move=true sink_dont_move=true"
           " sink_input_properties='media.name=\"Microphone monitoring\" " +
           std::string(kMonitorMark) + std::string(source) + "'";
}

std::optional<std::string> ParseMonitorModule(std::string_view argument) {
    const auto source = valueOf(argument, "source");
    const auto marked = markedValue(argument, kMonitorMark);
    if (!source || !marked || *source != *marked) {
        return std::nullopt;
    }
    return marked;
}

int32_t CentibelsOfVolume(uint32_t volume) {
    if (volume == 0) {
        return kMinCentibels;
    }
    // The server's volume is cubic: amplitude = (v / norm)^3.
    const double dB = 60.0 * std::log10(static_cast<double>(volume) / kNormVolume);
    const auto centibels = static_cast<int32_t>(std::lround(dB * 100));
    return std::max(centibels, kMinCentibels);
}

uint32_t VolumeOfCentibels(int32_t centibels) {
    if (centibels <= kMinCentibels) {
        return 0;
    }
    const double dB = std::min(centibels, kMaxCentibels) / 100.0;
    return static_cast<uint32_t>(std::lround(kNormVolume * std::pow(10.0, dB / 60.0)));
}

uint32_t VolumeOfFraction(float fraction) {
    if (!(fraction > 0.0f)) {  // also NaN
        return 0;
    }
    return static_cast<uint32_t>(std::lround(std::min(fraction, 1.0f) * kNormVolume));
}

float FractionOfVolume(uint32_t volume) {
    return std::min(static_cast<float>(volume) / kNormVolume, 1.0f);
}

std::wstring DecibelText(int32_t centibels) {
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%.2f", centibels / 100.0);
    return text;
}

std::wstring FeatureList(const std::array<int, 7>& items) {
    std::wstring text;
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? L"" : L",") + std::to_wstring(items[i]);
    }
    return text;
}

void PutText(void* buffer, size_t bytes, std::wstring_view text) {
    const size_t capacity = bytes / sizeof(wchar_t);
    if (!buffer || capacity == 0) {
        return;
    }
    const size_t count = std::min(text.size(), capacity - 1);
    auto* out = static_cast<wchar_t*>(buffer);
    std::wmemcpy(out, text.data(), count);
    out[count] = L'\0';
}

}  // namespace halvex::platform::conflib
