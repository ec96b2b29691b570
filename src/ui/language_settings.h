// The languages the program offers ("Language.config" in the default data folder) and
// the user's choice, kept as "LANGUAGE" in the [General] section of the settings file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::ui {

class CPaintManagerUI;

struct LanguageEntry {
    std::string name;  // "Language_name"
    std::string file;  // "Language_file", relative to the skin folder
    int id = 0;        // "Language_ID", what the settings file keeps
    std::string text;  // "Language_text", shown in the language list
};

// The "Language" array in order (its positions are the language indexes); empty when
// the file is missing or unreadable.
std::vector<LanguageEntry> readLanguageList();

// The index of the first language whose id is the stored one; 0 when no language has
// that id. Until the user chose one, the desktop's language (below).
int readSavedLanguage();
int savedLanguageIndex(const std::vector<LanguageEntry>& languages);

// The ids of the two languages the program ships.
inline constexpr int kEnglishId = 1033;
inline constexpr int kChineseId = 2052;
// The locale of the desktop's messages: the first entry of LANGUAGE, else LC_ALL, else
// LC_MESSAGES, else LANG; empty when none is set.
std::string desktopLocale();
// Chinese locales ("zh", "zh_CN.UTF-8", "zh_TW", ...) choose Chinese, every other one
// English: that language's index in the list, 0 when the list lacks it.
int languageIndexForLocale(const std::vector<LanguageEntry>& languages, std::string_view locale);

// Stores a language's id; false when the settings file could not be written.
bool saveLanguage(int id);

// The English texts compiled into the program: what is shown when the language list or
// the chosen language file cannot be read.
inline constexpr char kBuiltInLanguageFile[] = ":/halvex/lan_en.xml";
bool loadBuiltInLanguage();

// The window fonts, fourteen rows of one face (mapped onto the shipped sans face and a
// CJK face of the system): the default font and thirteen indexed fonts. Changing language rebuilds
// them when either language has index 0, 2 or 15, and before the first language (-1).
inline constexpr char kFontFace[] = "Verdana Unicode MS";
struct FontRow {
    int id;  // kDefaultFont for the default font
    int size;
    bool bold;
    bool underline;
};
inline constexpr int kDefaultFont = -1;
inline constexpr std::array<FontRow, 14> kFontTable = {{
    {kDefaultFont, 14, false, false},
    {0, 15, false, false},
    {1, 14, false, true},
    {2, 18, false, false},
    {3, 30, false, false},
    {4, 16, false, false},
    {5, 20, false, false},
    {6, 22, false, false},
    {7, 14, false, false},
    {8, 12, false, false},
    {9, 11, false, false},
    {10, 10, false, false},
    {11, 28, false, false},
    {50, 18, true, false},
}};
bool fontRebuildNeeded(int currentIndex, int newIndex);
void rebuildFontTable(CPaintManagerUI& manager);

}  // namespace halvex::ui
