#include "profile/profile_list.h"

#include <system_error>
#include <utility>

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "profile/profile_file.h"
#include "profile/time_stamp.h"

namespace fs = std::filesystem;

namespace halvex::profile {

namespace {

constexpr const char* kFirstName = "profile1";

// Keys of the list file; a profile file carries the name and uuid keys too.
constexpr char kList[] = "profilelist";
constexpr char kSelect[] = "profileselect";
constexpr char kName[] = "profilename";
constexpr char kUuid[] = "profileUUID";
constexpr char kIsLink[] = "profileislink";
constexpr char kLinkName[] = "profilelinkmame";  // sic: files have it so

void Trace(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// True when the document held profiles that a fresh list would lose.
bool HoldsSomething(const JsonDocument& doc) {
    switch (doc.status) {
        case JsonFileStatus::Missing:
        case JsonFileStatus::Empty:
            return false;
        case JsonFileStatus::Unreadable:
        case JsonFileStatus::Invalid:
            return true;
        case JsonFileStatus::Ok:
            break;
    }
    const Json::Value& list = Member(doc.value, kList);
    const bool emptyList = list.isNull() || (list.isArray() && list.empty());
    return !(doc.value.isObject() && emptyList);
}

}  // namespace

ProfileListFile::ProfileListFile(fs::path folder, fs::path defaultProfile, Clock clock)
    : folder_(std::move(folder)),
      defaultProfile_(std::move(defaultProfile)),
      clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return std::chrono::system_clock::now(); };
    }
}

bool ProfileListFile::Load() {
    entries_.clear();
    selected_ = -1;
    const JsonDocument doc = ReadJsonDocument(ListPath());
    const Json::Value& list = Member(doc.value, kList);
    int32_t firstUsable = -1;
    if (list.isArray()) {
        entries_.reserve(list.size());
        for (const Json::Value& e : list) {
            Entry entry{StringOf(Member(e, kName)), StringOf(Member(e, kUuid))};
            // The uuid becomes a file name in the folder.
            entry.usable = IsPlainFileName(entry.uuid);
            if (!entry.usable) {
                Trace("profile uuid refused: " + entry.uuid);
            } else if (firstUsable < 0) {
                firstUsable = static_cast<int32_t>(entries_.size());
            }
            entries_.push_back(std::move(entry));
        }
    }
    if (firstUsable < 0) {
        entries_.clear();
        return Rebuild(HoldsSomething(doc));
    }
    const int64_t select = IntOf(Member(doc.value, kSelect));
    if (select < 0 || select >= static_cast<int64_t>(entries_.size())) {
        selected_ = 0;
    } else {
        selected_ = static_cast<int32_t>(select);
    }
    if (!entries_[static_cast<size_t>(selected_)].usable) {
        selected_ = firstUsable;
    }
    return true;
}

bool ProfileListFile::Rebuild(bool keepOld) {
    const fs::path listPath = ListPath();
    if (keepOld) {
        fs::path keptAs;
        if (!KeepUnreadableFile(listPath, keptAs)) {
            Trace("profile list unusable and cannot be kept aside, left as it is: " +
                  listPath.string());
            return false;
        }
        Trace("profile list unusable, kept as " + keptAs.string());
    }

    // Never write over a profile file that exists already (local time repeats when the
    // clocks go back).
    auto when = clock_();
    Entry entry{kFirstName, TimeStampName(when), true};
    std::error_code error;
    for (int tries = 0; tries < 1000 && fs::exists(folder_ / (entry.uuid + ".Json"), error);
         ++tries) {
        when += std::chrono::milliseconds(1);
        entry.uuid = TimeStampName(when);
    }

    Json::Value item(Json::objectValue);
    item[kName] = entry.name;
    item[kUuid] = entry.uuid;
    item[kIsLink] = 0;
    item[kLinkName] = "";
    Json::Value document(Json::objectValue);
    document[kList].append(std::move(item));
    document[kSelect] = 0;
    if (!WriteJsonFile(document, listPath)) {
        return false;
    }

    Json::Value profile = ReadJsonFile(defaultProfile_);
    MemberForWrite(profile, kName) = entry.name;
    MemberForWrite(profile, kUuid) = entry.uuid;
    // A profile file that cannot be written is rebuilt from the default when it is loaded.
    WriteJsonFile(profile, folder_ / (entry.uuid + ".Json"));

    entries_.push_back(std::move(entry));
    selected_ = 0;
    return true;
}

std::string ProfileListFile::CurrentUuid() const {
    return selected_ < 0 ? std::string() : entries_[static_cast<size_t>(selected_)].uuid;
}

std::string ProfileListFile::ProfilePath(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size() ||
        !entries_[static_cast<size_t>(index)].usable) {
        return {};
    }
    return (folder_ / (entries_[static_cast<size_t>(index)].uuid + ".Json")).string();
}

}  // namespace halvex::profile
