// Parts of the start-up: fonts, control classes, registered messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QWidget>
#include <memory>

#include "app/mem_font.h"
#include "app/registered_messages.h"
#include "platform/registered_message.h"
#include "support/temp_dir.h"

namespace halvex::app {
namespace {

// Nothing is shipped in "Font/": a packager may put font files there; the test puts
// the system's DejaVu faces there under the names the program loads.
QString systemFont(size_t i) {
    static const char* const kFaces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                         "DejaVuSansMono.ttf"};
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QString::fromLatin1(kFaces[i]);
}

TEST(FontTest, AMissingFontLeavesTheOtherThreeRegistered) {
    if (!QFile::exists(systemFont(0))) {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    for (size_t missing = 0; missing < kFontFiles.size(); ++missing) {
        testing::TempDir dir;
        const QString folder = QString::fromStdString(dir.path().string());
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Font")));
        for (size_t i = 0; i < kFontFiles.size(); ++i) {
            if (i != missing) {
                const QString name = QString::fromLatin1(kFontFiles[i]);
                ASSERT_TRUE(QFile::copy(systemFont(i), folder + "/" + name)) << kFontFiles[i];
            }
        }
        std::vector<int> ids;
        {
            FontSet fonts(folder);
            EXPECT_EQ(fonts.loadedCount(), 3) << "without " << kFontFiles[missing];
            for (size_t i = 0; i < kFontFiles.size(); ++i) {
                EXPECT_EQ(fonts.font(i).loaded(), i != missing) << kFontFiles[i];
                if (i != missing) {
                    EXPECT_FALSE(fonts.font(i).families().isEmpty()) << kFontFiles[i];
                    ids.push_back(fonts.font(i).id());
                }
            }
        }
        // Gone from the process once the set is.
        for (int id : ids) {
            EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).isEmpty());
        }
    }
}

TEST(FontTest, AFileThatIsNoFontIsSkipped) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Font")));
    // The bogus file takes an expected name, so it is found and must be rejected for its content.
    QFile bogus(folder + "/" + QString::fromLatin1(kFontFiles[0]));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a font at all");
    // Closing flushes the text, so the loader reads the full file and not an empty one.
    bogus.close();
    CMemFont font;
    font.prepare(folder);
    EXPECT_FALSE(font.load(QString::fromLatin1(kFontFiles[0])));
    // A second way to fail: the file does not exist at all. The object stays unloaded after both
    // attempts.
    EXPECT_FALSE(font.load(QStringLiteral("Font/none.ttf")));
    EXPECT_FALSE(font.loaded());
}

TEST(RegisteredMessagesTest, ProgramMessagesKeepTheirNames) {
    const uint32_t activate = registerActivateMessage();
    registerProgramMessages();
    // The number was taken before the other messages were registered, so equality shows that the
    // later call did not change it.
    EXPECT_EQ(activate, UWM_ACTIVATE_MSG);
    EXPECT_EQ(platform::registeredMessageName(UWM_ACTIVATE_MSG), "Ulvaro Control X");
    // The four names below differ only in their last digit, 5 to 8, so comparing the full text
    // catches two that were swapped.
    EXPECT_EQ(platform::registeredMessageName(UWM_UPDATE_PROGRESS_MSG),
              "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    EXPECT_EQ(platform::registeredMessageName(UWM_LIGHT_OWNER_MSG),
              "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}");
    EXPECT_EQ(platform::registeredMessageName(UWM_LIGHT_CONTROL_MSG),
              "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}");
    EXPECT_EQ(platform::registeredMessageName(UWM_WORKTOOL_MSG),
              "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}");
}

}  // namespace
}  // namespace halvex::app
