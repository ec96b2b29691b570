#include "macro/macro_store.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_system.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/profile_list.h"

namespace halvex::macro {
namespace {

// The type is tested first because asString throws for arrays and objects and turns numbers into
// text. A missing or non-string member reads as empty.
std::string StringOf(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

std::vector<MacroEntry> ReadEntries(const std::filesystem::path& listFile) {
    std::vector<MacroEntry> entries;
    const Json::Value root = profile::ReadJsonDataFile(listFile, profile::limits::kMacroList).value;
    if (!root.isObject()) {
        return entries;
    }
    const Json::Value& info = root["MacroInfo"];
    if (!info.isArray()) {
        return entries;
    }
    for (const Json::Value& item : info) {
        // A malformed entry still takes its place, so later indices do not shift.
        if (!item.isObject()) {
            entries.push_back({});
            continue;
        }
        entries.push_back({StringOf(item["MacroName"]), StringOf(item["Guid"])});
    }
    return entries;
}

// An object whose "Events", when present, is an array of at most 250 steps, each an object.
bool LooksLikeMacroFile(std::string_view bytes) {
    Json::Value root;
    if (!profile::ParseJson(bytes, root, profile::limits::kMacro) || !root.isObject()) {
        return false;
    }
    if (!root.isMember("Events")) {
        return true;
    }
    const Json::Value& events = root["Events"];
    if (!events.isArray() || events.size() > static_cast<unsigned>(kMaxMacroEvents)) {
        return false;
    }
    return std::all_of(events.begin(), events.end(),
                       [](const Json::Value& event) { return event.isObject(); });
}

}  // namespace

std::vector<std::string> ReadMacroNames(const std::filesystem::path& listFile) {
    std::vector<std::string> names;
    // The loop keeps the returned vector alive, so the names can be moved out of it.
    for (MacroEntry& entry : ReadEntries(listFile)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

MacroStore::MacroStore(std::filesystem::path folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {
    // Calling an empty std::function throws, and NewGuid calls the clock without a test.
    if (!clock_) {
        clock_ = [] { return std::chrono::system_clock::now(); };
    }
}

void MacroStore::Load() {
    entries_ = ReadEntries(folder_ / kMacroListFile);
}

std::vector<std::string> MacroStore::names() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const MacroEntry& entry : entries_) {
        result.push_back(entry.name);
    }
    return result;
}

// The empty path is what the file operations test for. It does not tell a bad index from an unsafe
// Guid, so they check the index first to return the right result.
std::filesystem::path MacroStore::MacroFilePath(int index) const {
    if (!ValidIndex(index) || !IsSafeGuid(entries_[index].guid)) {
        return {};
    }
    return folder_ / (entries_[index].guid + std::string(kMacroFileExtension));
}

std::vector<MacroEvent> MacroStore::LoadMacro(int index, MacroResult* result) const {
    std::vector<MacroEvent> events;
    MacroResult outcome = MacroResult::Ok;
    if (!ValidIndex(index)) {
        outcome = MacroResult::BadIndex;
    } else if (const std::filesystem::path file = MacroFilePath(index); file.empty()) {
        outcome = MacroResult::BadGuid;
    } else {
        const Json::Value root = profile::ReadJsonDataFile(file, profile::limits::kMacro).value;
        const Json::Value& list = root.isObject() ? root["Events"] : Json::Value::nullSingleton();
        if (list.isArray()) {
            for (const Json::Value& item : list) {
                events.push_back(EventFromJson(item));
            }
        }
    }
    if (result) {
        *result = outcome;
    }
    return events;
}

// Writes the list it is given rather than entries_, so that a caller can try a change before
// adopting it. An error in making the folder is not looked at here, since the write that follows
// then fails and reports it.
bool MacroStore::WriteList(const std::vector<MacroEntry>& entries) const {
    Json::Value info(Json::arrayValue);
    for (const MacroEntry& entry : entries) {
        Json::Value item(Json::objectValue);
        item["MacroName"] = entry.name;
        item["Guid"] = entry.guid;
        info.append(item);
    }
    Json::Value root(Json::objectValue);
    root["MacroInfo"] = info;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    return profile::WriteJsonFile(root, folder_ / kMacroListFile);
}

std::string MacroStore::NewGuid() const {
    // Two macros made within one millisecond would share a file: step on until free.
    auto when = clock_();
    for (;;) {
        std::string guid = GuidForTime(when);
        bool taken = false;
        for (const MacroEntry& entry : entries_) {
            taken = taken || entry.guid == guid;
        }
        std::error_code ec;
        // The folder is checked as well as the list, because a file can outlive its entry when
        // Delete could not remove it.
        taken = taken ||
                std::filesystem::exists(folder_ / (guid + std::string(kMacroFileExtension)), ec);
        if (!taken) {
            return guid;
        }
        when += std::chrono::milliseconds(1);
    }
}

// Only the list entry is made here. The macro file first appears with Save, and until then
// LoadMacro gives no events.
MacroResult MacroStore::Create(int* index) {
    if (size() >= kMaxMacros) {
        return MacroResult::TooManyMacros;
    }
    std::vector<MacroEntry> next = entries_;
    next.push_back({DefaultMacroName(names()), NewGuid()});
    if (!WriteList(next)) {
        return MacroResult::WriteFailed;
    }
    entries_ = std::move(next);
    if (index) {
        *index = size() - 1;
    }
    return MacroResult::Ok;
}

// Only the list file gets the new name; the name inside the macro file follows at the next Save.
MacroResult MacroStore::Rename(int index, const std::string& name) {
    if (!ValidIndex(index)) {
        return MacroResult::BadIndex;
    }
    if (IsBlankName(name)) {
        return MacroResult::BlankName;
    }
    for (int i = 0; i < size(); ++i) {
        // The entry itself is left out, so giving a macro the name it already has is accepted.
        if (i != index && SameName(entries_[i].name, name)) {
            return MacroResult::NameTaken;
        }
    }
    std::vector<MacroEntry> next = entries_;
    next[index].name = name;
    if (!WriteList(next)) {
        return MacroResult::WriteFailed;
    }
    entries_ = std::move(next);
    return MacroResult::Ok;
}

// Later positions drop by one: deleting 1 of four macros turns 2 and 3 into 1 and 2. Key
// assignments do not follow by themselves; RenumberProfilesAfterDelete does that.
MacroResult MacroStore::Delete(int index) {
    if (!ValidIndex(index)) {
        return MacroResult::BadIndex;
    }
    // Looked up while the entry is still in entries_, because the path is found by index.
    const std::filesystem::path file = MacroFilePath(index);
    std::vector<MacroEntry> next = entries_;
    next.erase(next.begin() + index);
    // The list goes first: a failed write then leaves the macro whole.
    if (!WriteList(next)) {
        return MacroResult::WriteFailed;
    }
    const std::string guid = entries_[index].guid;
    entries_ = std::move(next);
    bool shared = false;
    // The deleted entry has already left entries_, so a match here is another entry with the same
    // Guid.
    for (const MacroEntry& entry : entries_) {
        shared = shared || entry.guid == guid;
    }
    // An unsafe Guid names no file of ours; a shared one still belongs to another entry.
    if (!file.empty() && !shared) {
        std::error_code ec;
        // The entry is gone from the list by now, so a failed removal does not change the result.
        std::filesystem::remove(file, ec);
    }
    return MacroResult::Ok;
}

// The file is built anew from the list's name and Guid and the given steps, so other members that
// an imported file carried are dropped. The list file holds no steps and is not rewritten.
MacroResult MacroStore::Save(int index, std::span<const MacroEvent> events) {
    if (!ValidIndex(index)) {
        return MacroResult::BadIndex;
    }
    if (events.size() > static_cast<size_t>(kMaxMacroEvents)) {
        return MacroResult::TooManyEvents;
    }
    const std::filesystem::path file = MacroFilePath(index);
    if (file.empty()) {
        return MacroResult::BadGuid;
    }
    Json::Value list(Json::arrayValue);
    for (const MacroEvent& event : events) {
        list.append(EventToJson(event));
    }
    Json::Value root(Json::objectValue);
    root["MacroName"] = entries_[index].name;
    root["Guid"] = entries_[index].guid;
    root["Events"] = list;
    root["Version"] = kMacroFileVersion;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    return profile::WriteJsonFile(root, file) ? MacroResult::Ok : MacroResult::WriteFailed;
}

MacroResult MacroStore::Import(const std::filesystem::path& source, int* index) {
    if (size() >= kMaxMacros) {
        return MacroResult::TooManyMacros;
    }
    // Read and checked first, so that a file that cannot be opened adds nothing.
    const platform::FileContent content = platform::readWholeFile(source, kMaxImportBytes);
    if (content.status != platform::FileReadStatus::Ok) {
        return content.error == EFBIG ? MacroResult::ImportTooLarge : MacroResult::NoSource;
    }
    // What it holds counts, not only its bytes: a macro has at most 250 steps.
    if (!profile::FitsLimits(content.bytes, profile::limits::kMacro)) {
        return MacroResult::ImportTooLarge;
    }
    if (!LooksLikeMacroFile(content.bytes)) {
        return MacroResult::NotAMacro;
    }
    std::vector<MacroEntry> next = entries_;
    std::string name =
        ImportedMacroName(profile::CleanProfileName(source.stem().string()), names());
    if (IsBlankName(name)) {
        name = DefaultMacroName(names());
    }
    next.push_back({name, NewGuid()});
    const std::filesystem::path file =
        folder_ / (next.back().guid + std::string(kMacroFileExtension));
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (platform::replaceFile(file, content.bytes) != 0) {
        return MacroResult::WriteFailed;
    }
    if (!WriteList(next)) {
        std::filesystem::remove(file, ec);
        return MacroResult::WriteFailed;
    }
    entries_ = std::move(next);
    if (index) {
        *index = size() - 1;
    }
    return MacroResult::Ok;
}

MacroResult MacroStore::Export(int index, const std::filesystem::path& target) const {
    if (!ValidIndex(index)) {
        return MacroResult::BadIndex;
    }
    const std::filesystem::path file = MacroFilePath(index);
    if (file.empty()) {
        return MacroResult::BadGuid;
    }
    const platform::FileContent content =
        platform::readWholeFile(file, profile::limits::kMacro.maxBytes);
    if (content.status != platform::FileReadStatus::Ok) {
        return MacroResult::NoSource;
    }
    return platform::replaceFile(target, content.bytes) == 0 ? MacroResult::Ok
                                                             : MacroResult::WriteFailed;
}

}  // namespace halvex::macro
