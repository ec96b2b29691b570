// Every effect and lighting-area name of the shipped effect lists has a text in each
// shipped language.
#include <gtest/gtest.h>

#include <QHash>
#include <QString>
#include <set>
#include <string>

#include "profile/json_access.h"
#include "profile/json_file.h"
#include "ui/skin/language_file.h"

namespace halvex::test {
namespace {

TEST(EffectNames, EveryNameKeyHasATextInBothLanguages) {
    const Json::Value lists =
        profile::ReadJsonFile(HALVEX_DATA_DIR "/DefaultData/default_light.json");
    ASSERT_TRUE(lists.isObject());
    std::set<std::string> keys;
    for (const char* table : {"DefaultLightName", "AreaLightName"}) {
        for (const Json::Value& row : profile::Member(lists, table)) {
            for (const Json::Value& entry : row) {
                keys.insert(profile::StringOf(profile::Member(entry, "LightName")));
            }
        }
    }
    // Four model rows of effects (keyboard, mouse, mouse pad, headset) and the mouse's areas.
    ASSERT_GE(keys.size(), 31u + 12u + 9u + 9u + 2u);

    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        SCOPED_TRACE(file);
        QHash<QString, QString> texts;
        ASSERT_TRUE(ui::readLanguageFile(
            QStringLiteral(HALVEX_DATA_DIR "/skin/") + QLatin1String(file), texts));
        for (const std::string& key : keys) {
            EXPECT_FALSE(texts.value(QString::fromStdString(key)).trimmed().isEmpty()) << key;
        }
    }
}

}  // namespace
}  // namespace halvex::test
