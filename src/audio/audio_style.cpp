#include "audio/audio_style.h"

#include "platform/file_system.h"
#include "platform/trace.h"
#include "profile/file_limits.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "profile/profile_file.h"

namespace halvex::audio {

namespace {

constexpr char kDevice[] = "Device";
constexpr char kInfo[] = "AudioLightInfo";
constexpr char kStyle[] = "nAudioStyle";
constexpr const char* kNames[kAudioStyles] = {"nStyleName1", "nStyleName2", "nStyleName3",
                                              "nStyleName4"};
constexpr const char* kChannels[3] = {"nStyleR", "nStyleG", "nStyleB"};

// The audio style file is small; anything much larger is not one.

void note(const std::string& text) {
    trace::line(trace::Category::Audio, text);
}

// Channel keys count styles from 0, while the names in kNames count from 1: style index 2 has the
// name key "nStyleName3" and the green key "nStyleG2".
std::string channelKey(int channel, int style) {
    return kChannels[channel] + std::to_string(style);
}

// The "Device" object of a document; null when it has none.
Json::Value deviceOf(const Json::Value& document) {
    const Json::Value& device = profile::Member(document, kDevice);
    return device.isObject() ? device : Json::Value();
}

}  // namespace

std::string DefaultStyleName(int style) {
    static const std::array<std::string, kAudioStyles> kDefaults = {"第一组", "第二组", "第三组",
                                                                    "第四组"};
    return style >= 0 && style < kAudioStyles ? kDefaults[static_cast<size_t>(style)]
                                              : std::string();
}

AudioStyleRecord ReadAudioStyle(const Json::Value& settings, const AudioStyleRecord& fallback,
                                bool* found) {
    const Json::Value& info = profile::Member(settings, kInfo);
    if (found) {
        *found = !info.isNull();
    }
    if (info.isNull()) {
        return fallback;
    }
    AudioStyleRecord record;
    // The value is not limited to 0-3 here; OfferedColour wraps it before using it as an index.
    record.style = profile::FieldOf<uint8_t>(profile::Member(info, kStyle));
    for (int s = 0; s < kAudioStyles; ++s) {
        const auto i = static_cast<size_t>(s);
        record.names[i] = profile::StringOf(profile::Member(info, kNames[s]));
        for (int c = 0; c < 3; ++c) {
            record.colours[i][static_cast<size_t>(c)] =
                profile::FieldOf<uint8_t>(profile::Member(info, channelKey(c, s).c_str()));
        }
    }
    return record;
}

void WriteAudioStyle(Json::Value& settings, const AudioStyleRecord& record) {
    Json::Value info(Json::objectValue);
    info[kStyle] = record.style;
    for (int s = 0; s < kAudioStyles; ++s) {
        const auto i = static_cast<size_t>(s);
        info[kNames[s]] = record.names[i];
        for (int c = 0; c < 3; ++c) {
            info[channelKey(c, s)] = record.colours[i][static_cast<size_t>(c)];
        }
    }
    profile::MemberForWrite(settings, kInfo) = info;
}

std::array<int32_t, 10> OfferedColour(const AudioStyleRecord& record) {
    // The remainder keeps the index inside the array: a stored style of 6 selects colour 2.
    // Channels 5, 0, 9 then give 5, 1, 9 and seven zeros.
    const auto& colour = record.colours[record.style % kAudioStyles];
    std::array<int32_t, 10> values{};
    values[0] = colour[0];
    values[1] = colour[1] == 0 ? 1 : colour[1];
    values[2] = colour[2];
    return values;
}

AudioStyleFile::AudioStyleFile(std::filesystem::path userFile, std::filesystem::path defaultFile)
    : userFile_(std::move(userFile)), defaultFile_(std::move(defaultFile)) {}

Json::Value AudioStyleFile::takeDefault() {
    const platform::FileContent content =
        platform::readWholeFile(defaultFile_, profile::limits::kAudioStyle.maxBytes);
    Json::Value document;
    if (content.status == platform::FileReadStatus::Ok &&
        profile::ParseJson(content.bytes, document, profile::limits::kAudioStyle) &&
        !deviceOf(document).isNull()) {
        // The user's copy starts as the default copy exactly.
        if (const int error = platform::replaceFile(userFile_, content.bytes); error != 0) {
            note("audio style file not written: " + std::to_string(error));
        }
        return deviceOf(document);
    }
    note("default audio style file unusable: " + defaultFile_.string());
    profile::WriteJsonFile(Json::Value(), userFile_);
    return Json::Value();
}

AudioStyleFile::Source AudioStyleFile::Load() {
    const profile::JsonDocument user =
        profile::ReadJsonDocument(userFile_, profile::limits::kAudioStyle);
    Json::Value settings = deviceOf(user.value);
    Source source = Source::User;
    if (settings.isNull()) {
        // A file that held something is kept for the user to look at; the null we write
        // when nothing is usable is not worth keeping.
        const bool heldSomething =
            user.status != profile::JsonFileStatus::Missing &&
            !(user.status == profile::JsonFileStatus::Ok && user.value.isNull());
        if (heldSomething) {
            std::filesystem::path keptAs;
            if (profile::KeepUnreadableFile(userFile_, keptAs)) {
                keptAside_ = keptAs;
                note("audio style file kept as " + keptAs.string());
            }
        }
        settings = takeDefault();
        source = settings.isNull() ? Source::Nothing : Source::Default;
    }
    settings_ = settings;
    record_ = ReadAudioStyle(settings_, record_);
    return source;
}

bool AudioStyleFile::Save(const AudioStyleRecord& record) {
    record_ = record;
    if (!settings_.isObject()) {
        settings_ = Json::Value(Json::objectValue);
    }
    WriteAudioStyle(settings_, record_);
    Json::Value document = profile::ReadJsonFile(userFile_, profile::limits::kAudioStyle);
    if (!document.isObject()) {
        document = Json::Value(Json::objectValue);
    }
    document[kDevice] = settings_;
    return profile::WriteJsonFile(document, userFile_);
}

AudioStyleFile::Source AudioStyleFile::RestoreDefaults() {
    const platform::FileContent content =
        platform::readWholeFile(defaultFile_, profile::limits::kAudioStyle.maxBytes);
    if (content.status == platform::FileReadStatus::Ok) {
        if (const int error = platform::replaceFile(userFile_, content.bytes); error != 0) {
            note("audio style file not restored: " + std::to_string(error));
        }
    }
    return Load();
}

}  // namespace halvex::audio
