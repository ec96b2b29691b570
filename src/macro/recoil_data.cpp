#include "macro/recoil_data.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <system_error>

#include "platform/file_system.h"
#include "platform/trace.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/profile_file.h"

namespace halvex::macro {

namespace {

bool ValidGun(int gun) {
    return gun >= 0 && gun < kRecoilGuns;
}

bool ValidBullet(int bullet) {
    return bullet >= 0 && bullet < kRecoilBullets;
}

// Returns a reference into `root` or to the shared null value, so `root` must outlive the result.
// An index past the end gives null, which the readers below turn into an empty action and 0.
const Json::Value& EventAt(const Json::Value& root, Json::ArrayIndex index) {
    const Json::Value& events = root.isObject() ? root["Events"] : Json::Value::nullSingleton();
    return events.isArray() && index < events.size() ? events[index] : Json::Value::nullSingleton();
}

std::string ActionOf(const Json::Value& event) {
    const Json::Value& action = event.isObject() ? event["Action"] : Json::Value::nullSingleton();
    return action.isString() ? action.asString() : std::string();
}

int IntOf(const Json::Value& event, const char* key) {
    const Json::Value& value = event.isObject() ? event[key] : Json::Value::nullSingleton();
    // asInt throws for text and for numbers beyond the int range, so those are caught here and
    // read as 0.
    return value.isInt() ? value.asInt() : 0;
}

// Letter case does not matter, and any other text counts as up. The casts are needed because
// tolower is undefined for negative char values.
bool IsDown(const std::string& action) {
    return action.size() == 4 && std::tolower(static_cast<unsigned char>(action[0])) == 'd' &&
           std::tolower(static_cast<unsigned char>(action[1])) == 'o' &&
           std::tolower(static_cast<unsigned char>(action[2])) == 'w' &&
           std::tolower(static_cast<unsigned char>(action[3])) == 'n';
}

Json::Value Event(bool down, int button, int delay, int type) {
    Json::Value event(Json::objectValue);
    event["Action"] = down ? "down" : "up";
    event["Button"] = button;
    event["Delay"] = delay;
    event["Type"] = type;
    return event;
}

// Only what a recoil file may hold is copied: the program reads it back.
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const platform::FileContent content =
        platform::readWholeFile(from, profile::limits::kRecoil.maxBytes);
    if (content.status != platform::FileReadStatus::Ok ||
        !profile::FitsLimits(content.bytes, profile::limits::kRecoil)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    return platform::replaceFile(to, content.bytes) == 0;
}

}  // namespace

std::string RecoilFileName(int gun) {
    return ValidGun(gun) ? "ShootData_" + std::to_string(gun) + ".Shoot" : std::string();
}

// Reads a leading number and ignores what follows: " -12px" gives -12, and text without digits
// gives 0.
int ParseEditNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Capped after each digit at 2147483648, one above the largest int, so a text of any
        // length cannot overflow. The extra one lets -2147483648 come out exactly; without a minus
        // sign the final clamp brings it to 2147483647.
        value = std::min<long long>(value * 10 + (text[i] - '0'),
                                    std::numeric_limits<int>::max() + 1LL);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

RecoilFiles::RecoilFiles(std::filesystem::path userFolder, std::filesystem::path defaultFolder)
    : user_(std::move(userFolder)), defaults_(std::move(defaultFolder)) {}

std::filesystem::path RecoilFiles::UserFile(int gun) const {
    return ValidGun(gun) ? user_ / RecoilFileName(gun) : std::filesystem::path();
}

std::filesystem::path RecoilFiles::DefaultFile(int gun) const {
    return ValidGun(gun) ? defaults_ / RecoilFileName(gun) : std::filesystem::path();
}

std::vector<int> RecoilFiles::Prepare() {
    std::vector<int> reset;
    for (int gun = 0; gun < kRecoilGuns; ++gun) {
        const profile::JsonDocument document =
            profile::ReadJsonDocument(UserFile(gun), profile::limits::kRecoil);
        if (document.status == profile::JsonFileStatus::Ok && !document.value.isNull()) {
            continue;
        }
        if (document.status == profile::JsonFileStatus::Invalid ||
            document.status == profile::JsonFileStatus::Unreadable ||
            document.status == profile::JsonFileStatus::TooLarge) {
            std::filesystem::path keptAs;
            if (profile::KeepUnreadableFile(UserFile(gun), keptAs)) {
                trace::line(trace::Category::Device, "recoil file kept as " + keptAs.string());
            }
        }
        if (Reset(gun)) {
            reset.push_back(gun);
        }
    }
    return reset;
}

Bullet RecoilFiles::LoadBullet(int gun, int bullet) const {
    Bullet b;
    if (!ValidGun(gun) || !ValidBullet(bullet)) {
        return b;
    }
    const Json::Value root = profile::ReadJsonFile(UserFile(gun), profile::limits::kRecoil);
    const auto first = static_cast<Json::ArrayIndex>(kRecoilEventsPerBullet * bullet);
    const Json::Value& horizontal = EventAt(root, first + 2);
    const Json::Value& vertical = EventAt(root, first + 3);
    b.left = IsDown(ActionOf(horizontal));
    b.x = IntOf(horizontal, "Button");
    b.up = IsDown(ActionOf(vertical));
    b.y = IntOf(vertical, "Button");
    b.pause = IntOf(vertical, "Delay");
    return b;
}

bool RecoilFiles::SaveBullet(int gun, int bullet, const Bullet& value) {
    if (!ValidGun(gun) || !ValidBullet(bullet)) {
        return false;
    }
    Json::Value root = profile::ReadJsonFile(UserFile(gun), profile::limits::kRecoil);
    if (!root.isObject()) {
        root = Json::Value(Json::objectValue);
    }
    Json::Value& events = root["Events"];
    if (!events.isArray()) {
        events = Json::Value(Json::arrayValue);
    }
    const auto first = static_cast<Json::ArrayIndex>(kRecoilEventsPerBullet * bullet);
    // A move is one byte on the mouse and a pause two: typed values past them are held to
    // their highest before they are stored.
    const int x = std::clamp(value.x, 0, kMaxRecoilMove);
    const int y = std::clamp(value.y, 0, kMaxRecoilMove);
    const int pause = std::clamp(value.pause, 0, int{kMaxDelay});
    // The left button pressed and released, the two moves, two moves of 0.
    events[first] = Event(true, 1, 10, step_type::kMouseButton);
    events[first + 1] = Event(false, 1, 0, step_type::kMouseButton);
    events[first + 2] = Event(value.left, x, 5, step_type::kMoveHorizontal);
    events[first + 3] = Event(value.up, y, pause, step_type::kMoveVertical);
    events[first + 4] = Event(value.left, 0, 0, step_type::kMoveHorizontal);
    events[first + 5] = Event(value.up, 0, 0, step_type::kMoveVertical);
    std::error_code ec;
    std::filesystem::create_directories(user_, ec);
    return profile::WriteJsonFile(root, UserFile(gun));
}

bool RecoilFiles::Reset(int gun) {
    return ValidGun(gun) && CopyFile(DefaultFile(gun), UserFile(gun));
}

// An empty source is refused before the user file is touched.
bool RecoilFiles::Import(int gun, const std::filesystem::path& source) {
    return ValidGun(gun) && !source.empty() && CopyFile(source, UserFile(gun));
}

bool RecoilFiles::Export(int gun, const std::filesystem::path& target) const {
    return ValidGun(gun) && !target.empty() && CopyFile(UserFile(gun), target);
}

std::vector<MacroEvent> RecoilFiles::Events(int gun) const {
    std::vector<MacroEvent> events;
    const Json::Value root = profile::ReadJsonFile(UserFile(gun), profile::limits::kRecoil);
    const Json::Value& list = root.isObject() ? root["Events"] : Json::Value::nullSingleton();
    if (list.isArray()) {
        for (const Json::Value& item : list) {
            events.push_back(EventFromJson(item));
        }
    }
    return events;
}

}  // namespace halvex::macro
