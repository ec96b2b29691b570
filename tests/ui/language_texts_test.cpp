// Every language file "Language.config" names is shipped and has a text for every id a
// skin file or the program's code shows; a missing id is named.
#include <gtest/gtest.h>

#include <QHash>
#include <QString>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "profile/json_file.h"
#include "ui/skin/language_file.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// id -> the first place that uses it.
using Uses = std::map<std::string, std::string>;

void collect(const std::string& text, const std::regex& pattern, int group,
             const std::string& where, Uses& uses) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        uses.emplace((*it)[group].str(), where);
    }
}

// The ids the shipped skin files give their controls.
Uses skinIds() {
    static const std::regex property(
        R"re(<property name="(textid|tooltipid|tipid|accessibleid)"[^>]*>\s*<string>([^<]+)</string>)re");
    Uses uses;
    for (const auto& entry : fs::recursive_directory_iterator(HALVEX_SOURCE_DIR "/data/skin")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() == ".xml" &&
            !name.starts_with("lan_")) {
            collect(readAll(entry.path()), property, 2, name, uses);
        }
    }
    return uses;
}

// The ids the code hands to the language texts: the arguments of the calls that take an
// id, and every message id.
Uses codeIds() {
    static const std::regex call(
        R"re((SetTextId|SetToolTipId|ShowMessageId|confirmed|translate|GetText)\s*\([^;]*)re");
    static const std::regex literal(
        R"re("([A-Za-z][A-Za-z0-9_]*(_text|_tip|_title|_hint)[0-9_]*)")re");
    static const std::regex message(R"re("(message_text_[0-9]+(_[0-9]+)?))re");
    Uses uses;
    for (const auto& entry : fs::recursive_directory_iterator(HALVEX_SOURCE_DIR "/src")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        const std::string text = readAll(entry.path());
        const std::string where = entry.path().filename().string();
        collect(text, message, 1, where, uses);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
             it != std::sregex_iterator(); ++it) {
            const std::string statement = (*it)[0].str();
            collect(statement, literal, 1, where, uses);
        }
    }
    // Ids the code builds from a picture set name (the device list's tool tips).
    for (const char* set : {"kb", "ms", "hard_mp", "soft_mp", "hd", "hub", "unknow"}) {
        uses.emplace(std::string(set) + "_device_name_text", "device_option.cpp");
    }
    return uses;
}

TEST(LanguageTexts, EveryListedLanguageHasEveryTextTheSkinsAndTheCodeShow) {
    const Json::Value list =
        profile::ReadJsonFile(HALVEX_SOURCE_DIR "/data/DefaultData/Language.config");
    ASSERT_TRUE(list["Language"].isArray());
    ASSERT_GE(list["Language"].size(), 2u);
    const Uses skin = skinIds();
    const Uses code = codeIds();
    // The scan found the ids it is meant to find.
    ASSERT_TRUE(skin.contains("about_menu_text"));
    ASSERT_TRUE(skin.contains("pallet_ok_text"));
    ASSERT_TRUE(code.contains("message_text_22"));
    ASSERT_TRUE(code.contains("software_rev_text"));
    ASSERT_TRUE(code.contains("skin_custom_refused_text"));

    std::set<std::string> ids;
    for (const Json::Value& language : list["Language"]) {
        const std::string file = language["Language_file"].asString();
        SCOPED_TRACE(file);
        QHash<QString, QString> texts;
        ASSERT_TRUE(ui::readLanguageFile(
            QString::fromStdString(HALVEX_SOURCE_DIR "/data/skin/" + file), texts));
        std::string missing;
        for (const Uses* uses : {&skin, &code}) {
            for (const auto& [id, where] : *uses) {
                if (texts.value(QString::fromStdString(id)).trimmed().isEmpty()) {
                    missing += "\n  " + id + " (" + where + ")";
                }
            }
        }
        EXPECT_TRUE(missing.empty()) << "ids without a text:" << missing;
        for (auto it = texts.keyBegin(); it != texts.keyEnd(); ++it) {
            ids.insert(it->toStdString());
        }
    }
    // Every language has the ids any of them has.
    for (const Json::Value& language : list["Language"]) {
        const std::string file = language["Language_file"].asString();
        QHash<QString, QString> texts;
        ASSERT_TRUE(ui::readLanguageFile(
            QString::fromStdString(HALVEX_SOURCE_DIR "/data/skin/" + file), texts));
        std::string missing;
        for (const std::string& id : ids) {
            if (!texts.contains(QString::fromStdString(id))) {
                missing += " " + id;
            }
        }
        EXPECT_TRUE(missing.empty()) << file << " lacks:" << missing;
    }
}

}  // namespace
}  // namespace halvex::test
