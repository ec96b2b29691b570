// The languages the program offers ("Language.config" in the default data folder) and
// the user's choice, kept as "LANGUAGE" in the [General] section of the settings file.
#pragma once

#include <string>
#include <vector>

namespace halvex::ui {

struct LanguageEntry {
    std::string name;  // "Language_name"
    std::string file;  // "Language_file", relative to the skin folder
    int id = 0;        // "Language_ID", what the settings file keeps
    std::string text;  // "Language_text", shown in the language list
};

// The "Language" array in order (its positions are the language indexes); empty when
// the file is missing or unreadable.
std::vector<LanguageEntry> readLanguageList();

// The index of the first language whose id is the stored one; 0 when nothing is stored
// or no language has that id.
int readSavedLanguage();
int savedLanguageIndex(const std::vector<LanguageEntry>& languages);

// Stores a language's id; false when the settings file could not be written.
bool saveLanguage(int id);

}  // namespace halvex::ui
