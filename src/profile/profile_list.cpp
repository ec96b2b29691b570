#include "profile/profile_list.h"

#include <system_error>
#include <utility>

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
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
constexpr char kDevice[] = "Device";
// The headset's own equaliser presets, kept over a reset.
constexpr const char* kKeptOnReset[] = {"CustomEQNameInfo", "CustomEQHzValueInfo"};

// Added to the uuid as it stands; the capital letter matters where file names are case-sensitive.
constexpr const char* kProfileExtension = ".Json";

void Trace(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// True when the document held profiles that a fresh list would lose.
bool HoldsSomething(const JsonDocument& doc) {
    // Decides whether Rebuild must set the old file aside. Content that could not be read or
    // parsed counts as something to lose.
    switch (doc.status) {
        case JsonFileStatus::Missing:
        case JsonFileStatus::Empty:
            return false;
        case JsonFileStatus::Unreadable:
        case JsonFileStatus::Invalid:
        case JsonFileStatus::TooLarge:
            return true;
        case JsonFileStatus::Ok:
            break;
    }
    // A root object with an absent or empty list holds nothing. Entries that were all refused, a
    // list of another type or a root that is no object count as content.
    const Json::Value& list = Member(doc.value, kList);
    const bool emptyList = list.isNull() || (list.isArray() && list.empty());
    return !(doc.value.isObject() && emptyList);
}

Json::Value ListItem(const std::string& name, const std::string& uuid) {
    // The link keys get fixed values; ParseEntries takes only the name and the uuid from an item.
    Json::Value item(Json::objectValue);
    item[kName] = name;
    item[kUuid] = uuid;
    item[kIsLink] = 0;
    item[kLinkName] = "";
    return item;
}

// `profile` with the names of its list entry.
void SetNames(Json::Value& profile, const std::string& name, const std::string& uuid) {
    // A null `profile` becomes an object here, so a default that could not be read still yields a
    // file carrying both names.
    MemberForWrite(profile, kName) = name;
    MemberForWrite(profile, kUuid) = uuid;
}

char LowerAscii(char c) {
    // Only A to Z are folded, whatever the locale. Bytes of multi-byte UTF-8 characters stay as
    // they are, so accented capitals and small letters remain different.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the white space character at the start of `s`, 0 when there is none.
size_t SpaceLength(std::string_view s) {
    // `s` must not be empty, since its first byte is read unchecked. The wide spaces are compared
    // as whole UTF-8 sequences.
    constexpr std::string_view kWide[] = {"\xC2\xA0", "\xE3\x80\x80"};  // U+00A0, U+3000
    if (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r')) {
        return 1;
    }
    for (std::string_view wide : kWide) {
        if (s.substr(0, wide.size()) == wide) {
            return wide.size();
        }
    }
    return 0;
}

// The name of an imported profile: the file's name without folder and extension.
std::string NameOfImport(const fs::path& file) {
    // Only the last extension goes: "game.v2.Json" gives "game.v2". The result may be blank, which
    // ImportProfile handles.
    return CleanProfileName(file.filename().replace_extension().string());
}

}  // namespace

std::string_view MessageIdOf(ProfileResult result) {
    switch (result) {
        case ProfileResult::Done:
        // NoSelection shares the empty id with Done, so the id alone does not tell success from a
        // request that did nothing.
        case ProfileResult::NoSelection:
            return {};
        case ProfileResult::LimitReached:
            return "message_text_30";
        case ProfileResult::NotWritten:
            return "profile_write_failed";
        case ProfileResult::NoProfileFile:
            return "profile_file_missing";
        case ProfileResult::ImportUnreadable:
            return "profile_import_unreadable";
        case ProfileResult::ImportTooLarge:
            return "profile_import_too_large";
        case ProfileResult::ImportInvalid:
            return "profile_import_invalid";
    }
    return {};
}

bool SameProfileName(std::string_view a, std::string_view b) {
    // ASCII folding never changes the length, so names of different sizes cannot match.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string CleanProfileName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Testing single bytes is enough here: each byte of a multi-byte UTF-8 character is 0x80
        // or above, and so is never taken for one of these controls.
        if (c < 0x20 || c == 0x7F) {
            continue;
        }
        // C1 controls are U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // Skips the second byte as well; left in, it would be a stray continuation byte and
            // break the UTF-8 text. A no-break space, 0xC2 0xA0, is outside the range and stays.
            ++i;
            continue;
        }
        out += name[i];
    }
    return out;
}

bool IsBlankProfileName(std::string_view name) {
    // Each round removes at least one byte, so the loop ends. An empty name counts as blank.
    while (!name.empty()) {
        const size_t length = SpaceLength(name);
        if (length == 0) {
            return false;
        }
        name.remove_prefix(length);
    }
    return true;
}

ProfileListFile::ProfileListFile() : ProfileListFile({}, {}) {}

ProfileListFile::ProfileListFile(fs::path folder, fs::path defaultProfile, Clock clock)
    : folder_(std::move(folder)),
      defaultProfile_(std::move(defaultProfile)),
      clock_(std::move(clock)) {
    // NewUuid calls the clock without a test, so an empty one is replaced here.
    if (!clock_) {
        clock_ = [] { return std::chrono::system_clock::now(); };
    }
}

void ProfileListFile::SetProfileFolder(fs::path folder, fs::path defaultProfile) {
    // Only the paths change. The entries and selection held are still those of the former folder
    // until the next ReadList.
    folder_ = std::move(folder);
    defaultProfile_ = std::move(defaultProfile);
}

fs::path ProfileListFile::FileOf(const std::string& uuid) const {
    // The uuid must be a plain file name: either fresh from NewUuid or of an entry marked usable.
    // Otherwise the path could lead out of the folder.
    return folder_ / (uuid + kProfileExtension);
}

int32_t ProfileListFile::ParseEntries() {
    // Refills the entries from the held document and returns the index of the first usable one, or
    // -1. References into the entries do not survive this call.
    entries_.clear();
    const Json::Value& list = Member(document_, kList);
    int32_t firstUsable = -1;
    if (!list.isArray()) {
        return firstUsable;
    }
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
        // Refused entries are kept too, so that an index means the same element here and in the
        // JSON array; deleting and renaming depend on that.
        entries_.push_back(std::move(entry));
    }
    return firstUsable;
}

bool ProfileListFile::ReadList() {
    selected_ = -1;
    const JsonDocument doc = ReadJsonDocument(ListPath(), limits::kProfileList);
    document_ = doc.value;
    const int32_t firstUsable = ParseEntries();
    if (firstUsable < 0) {
        entries_.clear();
        return Rebuild(HoldsSomething(doc));
    }
    const int64_t select = IntOf(Member(document_, kSelect));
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

bool ProfileListFile::Load() {
    // Cleared first, so a failed load leaves no profile current.
    currentUuid_.clear();
    if (!ReadList()) {
        return false;
    }
    currentUuid_ = entries_[static_cast<size_t>(selected_)].uuid;
    return true;
}

bool ProfileListFile::LoadProfileList() {
    // SelectProfile reads the list again and also stores a selection that ReadList had to correct.
    // It takes the index by value, which matters because that second read resets the member first.
    return Load() && SelectProfile(selected_);
}

bool ProfileListFile::Rebuild(bool keepOld) {
    document_ = Json::Value();
    currentUuid_.clear();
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

    Entry entry{kFirstName, NewUuid(), true};
    Json::Value document(Json::objectValue);
    document[kList].append(ListItem(entry.name, entry.uuid));
    document[kSelect] = 0;
    if (!WriteJsonFile(document, listPath)) {
        return false;
    }

    Json::Value profile = ReadJsonFile(defaultProfile_, limits::kProfile);
    SetNames(profile, entry.name, entry.uuid);
    // A profile file that cannot be written is rebuilt from the default when it is loaded.
    WriteJsonFile(profile, FileOf(entry.uuid));

    document_ = std::move(document);
    entries_.assign(1, std::move(entry));
    selected_ = 0;
    currentUuid_ = entries_[0].uuid;
    return true;
}

std::string ProfileListFile::NewUuid() const {
    // Two profiles made within one millisecond, or a clock set back, would otherwise
    // share a name: step on until it is free.
    auto when = clock_();
    std::string uuid = TimeStampName(when);
    // Each step adds a millisecond, so the search reaches at most 100 seconds past the clock's
    // time.
    for (int tries = 0; tries < 100000; ++tries) {
        bool taken = false;
        for (const Entry& e : entries_) {
            taken = taken || e.uuid == uuid;
        }
        std::error_code error;
        // The entries are checked as well as the folder, since a listed profile may have lost its
        // file. symlink_status looks at the link itself, so a link whose target is gone still
        // counts as taken.
        if (!taken && !fs::exists(fs::symlink_status(FileOf(uuid), error))) {
            break;
        }
        when += std::chrono::milliseconds(1);
        uuid = TimeStampName(when);
    }
    return uuid;
}

bool ProfileListFile::NameTaken(std::string_view name, int32_t except) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // RenameProfile passes its own index as the exception, so "Game" can become "game" without
        // clashing with itself.
        if (static_cast<int32_t>(i) != except && SameProfileName(entries_[i].name, name)) {
            return true;
        }
    }
    return false;
}

std::string ProfileListFile::NewProfileName() const {
    // Takes the lowest free number: with "Profile1" and "profile3" present it gives "profile2".
    // The loop ends because n entries can block at most n names.
    for (int n = 1;; ++n) {
        std::string name = "profile" + std::to_string(n);
        if (!NameTaken(name)) {
            return name;
        }
    }
}

bool ProfileListFile::IsUsableIndex(int32_t index) const {
    // An index in range whose uuid was refused is not usable either, as no file path may be built
    // from it.
    return index >= 0 && static_cast<size_t>(index) < entries_.size() &&
           entries_[static_cast<size_t>(index)].usable;
}

std::string ProfileListFile::GetProfilePath(int32_t index) const {
    // Works on the list as last read, without reading it again; an unusable index gives an empty
    // string.
    return IsUsableIndex(index) ? FileOf(entries_[static_cast<size_t>(index)].uuid).string()
                                : std::string();
}

bool ProfileListFile::WriteList(const Json::Value& document) {
    // A failed write leaves the held document and entries as they were, matching the last state
    // read.
    if (!WriteJsonFile(document, ListPath())) {
        return false;
    }
    document_ = document;
    // Invalidates references to entries held by the caller. The selection is not touched here;
    // callers set it after success.
    ParseEntries();
    return true;
}

bool ProfileListFile::SelectProfile(int32_t index) {
    // Even when the index is then refused, the held list and selection have been refreshed from
    // disk.
    if (!ReadList() || !IsUsableIndex(index)) {
        return false;
    }
    Json::Value document = document_;
    // The comparison includes the JSON type, so a missing value or a number stored as text is
    // written anew, while an unchanged selection costs no write.
    if (Member(document, kSelect) != Json::Value(index)) {
        SetInt(document, kSelect, index);
        if (!WriteList(document)) {
            return false;
        }
    }
    // Set only after the file has the selection, so memory does not run ahead of the disk.
    selected_ = index;
    currentUuid_ = entries_[static_cast<size_t>(index)].uuid;
    return true;
}

int32_t ProfileListFile::GetProfileCount() {
    // Counting can write files: an unusable list is rebuilt by ReadList, and the count is then 1.
    return ReadList() ? static_cast<int32_t>(entries_.size()) : 0;
}

ProfileResult ProfileListFile::AppendProfile(const std::string& name, Json::Value profile,
                                             bool select) {
    // Callers must have run ReadList, checked the limit and chosen a free name; none of this is
    // tested again here.
    const std::string uuid = NewUuid();
    SetNames(profile, name, uuid);
    // The file first: a list entry never names a profile that was not written.
    const fs::path file = FileOf(uuid);
    if (!WriteJsonFile(profile, file)) {
        return ProfileResult::NotWritten;
    }
    Json::Value document = document_;
    if (!document.isObject()) {
        document = Json::Value(Json::objectValue);
    }
    Json::Value& list = MemberForWrite(document, kList);
    if (!list.isArray()) {
        list = Json::Value(Json::arrayValue);
    }
    list.append(ListItem(name, uuid));
    // Without `select` the stored index stays valid, because appending moves no earlier entry.
    if (select) {
        SetInt(document, kSelect, list.size() - 1);
    }
    if (!WriteList(document)) {
        // Removes the file just written, which no list entry would name. A failure to remove it is
        // ignored.
        std::error_code error;
        fs::remove(file, error);
        return ProfileResult::NotWritten;
    }
    if (select) {
        // WriteList has parsed the entries again, so the last one is the new profile. The current
        // uuid still names the former profile until SelectProfile or Load changes it.
        selected_ = static_cast<int32_t>(entries_.size()) - 1;
    }
    return ProfileResult::Done;
}

ProfileResult ProfileListFile::AddProfile() {
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    if (entries_.size() >= static_cast<size_t>(kMaxProfiles)) {
        return ProfileResult::LimitReached;
    }
    return AppendProfile(NewProfileName(), ReadJsonFile(defaultProfile_, limits::kProfile), true);
}

ProfileResult ProfileListFile::CopyProfile(int32_t index) {
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        return ProfileResult::NoSelection;
    }
    if (entries_.size() >= static_cast<size_t>(kMaxProfiles)) {
        return ProfileResult::LimitReached;
    }
    const Entry& source = entries_[static_cast<size_t>(index)];
    std::string name = source.name + " copy";
    while (NameTaken(name)) {
        name += " copy";
    }
    // A missing source gives a file with only the names, which loading repairs.
    Json::Value profile;
    if (source.usable) {
        profile = ReadJsonFile(FileOf(source.uuid), limits::kProfile);
    }
    return AppendProfile(name, std::move(profile), false);
}

ProfileResult ProfileListFile::DeleteProfile(int32_t index) {
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    // The last remaining entry is not deleted, so the list keeps at least one.
    if (index < 0 || static_cast<size_t>(index) >= entries_.size() || entries_.size() < 2) {
        return ProfileResult::NoSelection;
    }
    // A copy, not a reference: WriteList refills the entries before this is used again.
    const Entry removed = entries_[static_cast<size_t>(index)];
    // The entry before the deleted one is selected, whichever was selected until now: deleting 3
    // selects 2, and deleting 0 selects the entry that moves up to 0.
    const int32_t selection = index > 0 ? index - 1 : 0;
    Json::Value document = document_;
    Json::Value gone;
    MemberForWrite(document, kList).removeIndex(static_cast<Json::ArrayIndex>(index), &gone);
    SetInt(document, kSelect, selection);
    // The list first: when it cannot be written the profile keeps its file.
    if (!WriteList(document)) {
        return ProfileResult::NotWritten;
    }
    selected_ = selection;
    bool shared = false;  // a hand-made list may name one file twice
    // The entries no longer contain the deleted one, so a match means another entry still needs
    // the same file.
    for (const Entry& e : entries_) {
        shared = shared || e.uuid == removed.uuid;
    }
    if (removed.usable && !shared) {
        std::error_code error;
        fs::remove(FileOf(removed.uuid), error);
    }
    // The current profile changes only when it was the deleted one; otherwise it stays, although
    // the selection has moved.
    if (removed.uuid == currentUuid_ && IsUsableIndex(selection)) {
        currentUuid_ = entries_[static_cast<size_t>(selection)].uuid;
    }
    return ProfileResult::Done;
}

int32_t ProfileListFile::RenameProfile(int32_t index, std::string_view newName) {
    const std::string name = CleanProfileName(newName);
    if (IsBlankProfileName(name)) {
        return rename_result::kNameEmpty;
    }
    if (!ReadList() || index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        return rename_result::kNotWritten;
    }
    if (NameTaken(name, index)) {
        return rename_result::kNameTaken;
    }
    Json::Value document = document_;
    MemberForWrite(MemberForWrite(document, kList)[static_cast<Json::ArrayIndex>(index)], kName) =
        name;
    if (!WriteList(document)) {
        return rename_result::kNotWritten;
    }
    const Entry& entry = entries_[static_cast<size_t>(index)];
    if (entry.usable) {
        const fs::path file = FileOf(entry.uuid);
        // The list holds the name; a profile file that cannot take it is only out of date.
        // One that cannot be read is left for loading to keep aside, never overwritten.
        JsonDocument profile = ReadJsonDocument(file, limits::kProfile);
        if (profile.status == JsonFileStatus::Ok && profile.value.isObject()) {
            MemberForWrite(profile.value, kName) = name;
            WriteJsonFile(profile.value, file);
        }
    }
    return rename_result::kRenamed;
}

ProfileResult ProfileListFile::CheckImportFile(const fs::path& file, Json::Value* document) {
    JsonDocument doc = ReadJsonDocument(file, limits::kProfile);
    switch (doc.status) {
        case JsonFileStatus::Ok:
            break;
        case JsonFileStatus::TooLarge:
            return ProfileResult::ImportTooLarge;
        case JsonFileStatus::Missing:
        case JsonFileStatus::Unreadable:
            return ProfileResult::ImportUnreadable;
        case JsonFileStatus::Empty:
        case JsonFileStatus::Invalid:
            return ProfileResult::ImportInvalid;
    }
    if (!doc.value.isObject() || !Member(doc.value, kName).isString() ||
        !Member(doc.value, kUuid).isString()) {
        return ProfileResult::ImportInvalid;
    }
    // Saved, it must still be a file the program reads back.
    if (FormatJson(doc.value).size() > limits::kProfile.maxBytes) {
        return ProfileResult::ImportTooLarge;
    }
    if (document) {
        *document = std::move(doc.value);
    }
    return ProfileResult::Done;
}

ProfileResult ProfileListFile::ImportProfile(const fs::path& file) {
    Json::Value profile;
    // Checked before the list is read, so a refused file changes nothing on disk.
    const ProfileResult check = CheckImportFile(file, &profile);
    if (check != ProfileResult::Done) {
        Trace("profile import refused: " + file.string());
        return check;
    }
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    if (entries_.size() >= static_cast<size_t>(kMaxProfiles)) {
        return ProfileResult::LimitReached;
    }
    std::string name = NameOfImport(file);
    if (IsBlankProfileName(name)) {
        name = NewProfileName();
    }
    // The suffixes add up: with "Game" and "Game(1)" taken, the name grows to "Game(1)" and then
    // to "Game(1)(2)".
    for (int counter = 1; NameTaken(name); ++counter) {
        name += "(" + std::to_string(counter) + ")";
    }
    return AppendProfile(name, std::move(profile), false);
}

ProfileResult ProfileListFile::ExportProfile(int32_t index, const fs::path& file) {
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    if (!IsUsableIndex(index)) {
        return ProfileResult::NoSelection;
    }
    const JsonDocument profile =
        ReadJsonDocument(FileOf(entries_[static_cast<size_t>(index)].uuid), limits::kProfile);
    if (profile.status != JsonFileStatus::Ok) {
        return ProfileResult::NoProfileFile;
    }
    return WriteJsonFile(profile.value, file) ? ProfileResult::Done : ProfileResult::NotWritten;
}

ProfileResult ProfileListFile::ResetProfile(int32_t index) {
    if (!ReadList()) {
        return ProfileResult::NotWritten;
    }
    if (!IsUsableIndex(index)) {
        return ProfileResult::NoSelection;
    }
    const Entry& entry = entries_[static_cast<size_t>(index)];
    const fs::path file = FileOf(entry.uuid);
    Json::Value profile = ReadJsonFile(defaultProfile_, limits::kProfile);
    if (kind_ == kHeadsetKind) {
        const Json::Value current = ReadJsonFile(file, limits::kProfile);
        for (const char* key : kKeptOnReset) {
            const Json::Value& kept = Member(DeviceEntryOf(current, 0), key);
            if (!kept.isNull()) {
                Json::Value entryValue = DeviceEntryOf(profile, 0);
                MemberForWrite(entryValue, key) = kept;
                PlaceDeviceEntry(profile, 0, entryValue);
            }
        }
    }
    SetNames(profile, entry.name, entry.uuid);
    return WriteJsonFile(profile, file) ? ProfileResult::Done : ProfileResult::NotWritten;
}

}  // namespace halvex::profile
