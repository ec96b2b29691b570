// A device's macro list ("macro.config") and macro files ("<Guid>.mac") in its data
// folder. Every list operation rewrites the list file at once; a failed write leaves
// both the files and the in-memory list as they were.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_model.h"

namespace halvex::macro {

inline constexpr std::string_view kMacroListFile = "macro.config";
inline constexpr std::string_view kOtherDeviceMacroListFile = "zelqa_macro.config";
inline constexpr std::string_view kMacroFileExtension = ".mac";

struct MacroEntry {
    std::string name;  // "MacroName"
    std::string guid;  // "Guid"

    bool operator==(const MacroEntry&) const = default;
};

enum class MacroResult {
    Ok,
    TooManyMacros,  // a 51st macro
    TooManyEvents,  // more than 250 steps
    BlankName,
    NameTaken,
    BadIndex,
    BadGuid,   // the entry's Guid would name a file outside the folder
    NoSource,  // the file to import or export cannot be read
    WriteFailed,
    ImportTooLarge,  // the file to import is far larger than any macro file
    NotAMacro,       // the file to import is not a macro file
};

// No macro file of 250 steps comes near this; larger files are not read for import.
inline constexpr size_t kMaxImportBytes = 1024 * 1024;

// The names of a list file in order; empty when it is missing or not JSON.
std::vector<std::string> ReadMacroNames(const std::filesystem::path& listFile);

class MacroStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `clock` makes new Guids; the system clock when empty.
    explicit MacroStore(std::filesystem::path folder, Clock clock = {});

    // Reads the list file; a missing or unreadable one gives an empty list. Entries whose
    // Guid is unsafe are kept, so that later indices still match the key assignments,
    // but no file operation is done for them.
    void Load();

    const std::vector<MacroEntry>& entries() const { return entries_; }
    std::vector<std::string> names() const;
    int size() const { return static_cast<int>(entries_.size()); }

    // The macro file of the entry, empty when there is none.
    std::filesystem::path MacroFilePath(int index) const;

    // Events of the entry; none when the file is missing, unreadable or unsafe.
    std::vector<MacroEvent> LoadMacro(int index, MacroResult* result = nullptr) const;

    // Appends a macro with the default name; `index` receives its position.
    MacroResult Create(int* index = nullptr);
    MacroResult Rename(int index, const std::string& name);
    // Removes the entry (later ones move down) and then its file.
    MacroResult Delete(int index);
    MacroResult Save(int index, std::span<const MacroEvent> events);
    // Adds an entry named after `source` (its control characters dropped) and copies the
    // file unchanged as its macro file. The file is checked first: at most kMaxImportBytes,
    // a JSON object whose "Events", when present, is an array of at most 250 objects.
    MacroResult Import(const std::filesystem::path& source, int* index = nullptr);
    // Copies the entry's macro file unchanged to `target`.
    MacroResult Export(int index, const std::filesystem::path& target) const;

private:
    bool WriteList(const std::vector<MacroEntry>& entries) const;
    std::string NewGuid() const;
    bool ValidIndex(int index) const { return index >= 0 && index < size(); }

    std::filesystem::path folder_;
    Clock clock_;
    std::vector<MacroEntry> entries_;
};

}  // namespace halvex::macro
