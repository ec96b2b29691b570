#include "ui/language_settings.h"

#include <QFont>
#include <QString>
#include <cstdlib>

#include "platform/settings_file.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

constexpr char kSection[] = "General";
constexpr char kKey[] = "LANGUAGE";

// The entry is const, so looking up a missing name yields a null value instead of adding one, and
// the result is an empty string.
std::string text(const Json::Value& entry, const char* name) {
    return entry[name].isString() ? entry[name].asString() : std::string();
}

}  // namespace

std::vector<LanguageEntry> readLanguageList() {
    const Json::Value root = profile::ReadJsonFile(profile::DefaultDataDir() + "Language.config",
                                                   profile::limits::kSmallConfig);
    std::vector<LanguageEntry> languages;
    if (!root.isObject() || !root["Language"].isArray()) {
        return languages;
    }
    for (const Json::Value& entry : root["Language"]) {
        if (!entry.isObject()) {
            languages.emplace_back();  // keeps the positions of the others
            continue;
        }
        LanguageEntry language;
        language.name = text(entry, "Language_name");
        language.file = text(entry, "Language_file");
        language.id = entry["Language_ID"].isInt() ? entry["Language_ID"].asInt() : 0;
        language.text = text(entry, "Language_text");
        languages.push_back(std::move(language));
    }
    return languages;
}

std::string desktopLocale() {
    // LANGUAGE is a list of choices in order; the rest name one locale each.
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        const std::string_view all(list);
        const std::string first(all.substr(0, all.find(':')));
        if (!first.empty()) {
            return first;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            return value;
        }
    }
    return {};
}

int languageIndexForLocale(const std::vector<LanguageEntry>& languages, std::string_view locale) {
    const bool chinese =
        locale.substr(0, 2) == "zh" && (locale.size() == 2 || locale[2] == '_' ||
                                        locale[2] == '.' || locale[2] == '@' || locale[2] == '-');
    const int wanted = chinese ? kChineseId : kEnglishId;
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].id == wanted) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int savedLanguageIndex(const std::vector<LanguageEntry>& languages) {
    const auto stored = platform::readSetting(kSection, kKey);
    // Until the user chooses, the program speaks the desktop's language.
    if (!stored || stored->empty()) {
        return languageIndexForLocale(languages, desktopLocale());
    }
    char* end = nullptr;
    const long id = std::strtol(stored->c_str(), &end, 10);
    if (*end != '\0') {
        return 0;
    }
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int readSavedLanguage() {
    return savedLanguageIndex(readLanguageList());
}

bool saveLanguage(int id) {
    return platform::writeSetting(kSection, kKey, std::to_string(id));
}

bool loadBuiltInLanguage() {
    return CResourceManager::GetInstance().LoadLanguageFromPath(
        QString::fromLatin1(kBuiltInLanguageFile));
}

// Going from index 3 to 5 keeps the fonts; 3 to 15 rebuilds them, and so does 15 to 3.
bool fontRebuildNeeded(int currentIndex, int newIndex) {
    const auto rebuilds = [](int index) { return index == 0 || index == 2 || index == 15; };
    return rebuilds(newIndex) || currentIndex == -1 || rebuilds(currentIndex);
}

void rebuildFontTable(CPaintManagerUI& manager) {
    const QString face = QString::fromLatin1(kFontFace);
    // The face does not exist here: the shipped sans face draws Latin text and a CJK face
    // of the system the rest.
    static const bool substituted = [&face] {
        // Font substitutions apply to the whole application, so the static initialiser registers
        // them once, however many managers are rebuilt.
        QFont::insertSubstitutions(
            face, {QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    (void)substituted;
    // The old fonts go first, so the table's ids are added to an empty set.
    manager.RemoveAllFonts();
    for (const FontRow& row : kFontTable) {
        // The default font's id, -1, is only a marker in the table and is not passed on as a font
        // index.
        if (row.id == kDefaultFont) {
            manager.SetDefaultFont(face, row.size, row.bold, row.underline, false, true);
        } else {
            manager.AddFont(row.id, face, row.size, row.bold, row.underline, false, true);
        }
    }
}

}  // namespace halvex::ui
