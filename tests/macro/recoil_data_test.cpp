// The recoil files: bullets written and read back, the defaults that replace missing or
// broken files, and the copies of reset, import and export.
#include "macro/recoil_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "profile/files.h"
#include "profile/json_file.h"
#include "support/temp_dir.h"

namespace halvex::macro {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of default files for all guns and a user folder that does not exist
// until something is written to it.
class RecoilFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(defaults());
        // Default gun g: every bullet moves g + 1 to the right and 2 down after 50 ms.
        for (int gun = 0; gun < kRecoilGuns; ++gun) {
            // The defaults folder is passed as the user folder here, so SaveBullet builds the
            // default files in it. This maker needs no defaults of its own.
            RecoilFiles maker(defaults(), {});
            for (int b = 0; b < kRecoilBullets; ++b) {
                ASSERT_TRUE(maker.SaveBullet(gun, b, {false, false, gun + 1, 2, 50}));
            }
        }
    }
    fs::path user() const { return dir_.path() / "user"; }
    fs::path defaults() const { return dir_.path() / "defaults"; }
    static std::string read(const fs::path& file) { return halvex::testing::ReadText(file); }
    // Creates the parent folder first, because the user folder may not exist yet.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        halvex::testing::WriteText(file, text);
    }

    // Must stay above files_. Members are initialised in the order they are declared, and the
    // paths given to files_ are taken from dir_.
    halvex::testing::TempDir dir_;
    RecoilFiles files_{user(), defaults()};
};

// Guns run from 0 to 3 and bullets from 0 to 29. Calls outside these ranges fail before the user
// folder is created. The import source does exist, so only the gun number can be the reason for
// its refusal.
TEST_F(RecoilFilesTest, FilesAreNamedByGunAndNoOtherNameCanBeMade) {
    EXPECT_EQ(RecoilFileName(0), "ShootData_0.Shoot");
    EXPECT_EQ(RecoilFileName(3), "ShootData_3.Shoot");
    EXPECT_EQ(RecoilFileName(4), "");
    EXPECT_EQ(RecoilFileName(-1), "");
    EXPECT_TRUE(files_.UserFile(4).empty());
    EXPECT_FALSE(files_.SaveBullet(4, 0, {}));
    EXPECT_FALSE(files_.SaveBullet(0, 30, {}));
    EXPECT_FALSE(files_.Import(-1, defaults() / "ShootData_0.Shoot"));
    EXPECT_FALSE(fs::exists(user()));
}

TEST_F(RecoilFilesTest, FirstStartCopiesTheDefaultsAndKeepsBrokenFilesAside) {
    write(user() / "ShootData_1.Shoot", "{ not json");
    write(user() / "ShootData_2.Shoot", "{\"Events\": [], \"Kept\": 1}\n");
    // Prepare returns the guns whose file it replaced: 0 and 3 had none, and 1 could not be
    // parsed. The old text of gun 1 is kept under an added suffix.
    EXPECT_EQ(files_.Prepare(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(read(files_.UserFile(0)), read(files_.DefaultFile(0)));
    EXPECT_EQ(read(files_.UserFile(1)), read(files_.DefaultFile(1)));
    EXPECT_EQ(read(user() / "ShootData_1.Shoot.unreadable"), "{ not json");
    // A valid file stays as the user left it.
    EXPECT_EQ(read(files_.UserFile(2)), "{\"Events\": [], \"Kept\": 1}\n");
    // 30 bullets of six events each make 180.
    EXPECT_EQ(files_.Events(0).size(), 180u);
}

TEST_F(RecoilFilesTest, ABulletSavedIntoANullFileGrowsTheEventsToIt) {
    write(user() / "ShootData_0.Shoot", "null");
    // A move is one byte on the mouse: -3 is stored as 0 (not 253).
    ASSERT_TRUE(files_.SaveBullet(0, 5, {true, true, 12, -3, 80}));
    const Json::Value root = profile::ReadJsonFile(files_.UserFile(0));
    const Json::Value& events = root["Events"];
    ASSERT_EQ(events.size(), 36u);
    for (Json::ArrayIndex i = 0; i < 30; ++i) {
        EXPECT_TRUE(events[i].isNull()) << i;
    }
    // (Action, Button, Delay, Type) of the six events.
    const struct {
        const char* action;
        int button, delay, type;
    } expected[] = {{"down", 1, 10, 1}, {"up", 1, 0, 1},   {"down", 12, 5, 4},
                    {"down", 0, 80, 5}, {"down", 0, 0, 4}, {"down", 0, 0, 5}};
    for (Json::ArrayIndex i = 0; i < 6; ++i) {
        const Json::Value& e = events[30 + i];
        EXPECT_EQ(e["Action"].asString(), expected[i].action) << i;
        EXPECT_EQ(e["Button"].asInt(), expected[i].button) << i;
        EXPECT_TRUE(e["Delay"].isInt()) << i;  // an integer here, unlike in macro files
        EXPECT_EQ(e["Delay"].asInt(), expected[i].delay) << i;
        EXPECT_EQ(e["Type"].asInt(), expected[i].type) << i;
    }
    EXPECT_EQ(files_.LoadBullet(0, 5), (Bullet{true, true, 12, 0, 80}));
    // Past a byte, and a pause past two.
    ASSERT_TRUE(files_.SaveBullet(0, 6, {false, false, 300, 255, 70000}));
    EXPECT_EQ(files_.LoadBullet(0, 6), (Bullet{false, false, 255, 255, 65535}));
    // The other bullets read as zeros with both directions clear.
    EXPECT_EQ(files_.LoadBullet(0, 4), Bullet{});
}

// SaveBullet reads the file, replaces six events and writes everything back, so unknown members
// and the other bullets survive. Gun 1's defaults move 1 + 1 = 2 to the right, which is what its
// bullet 1 still holds.
TEST_F(RecoilFilesTest, SavingKeepsTheRestOfTheFile) {
    files_.Prepare();
    Json::Value root = profile::ReadJsonFile(files_.UserFile(1));
    root["Name"] = "mine";
    ASSERT_TRUE(profile::WriteJsonFile(root, files_.UserFile(1)));
    ASSERT_TRUE(files_.SaveBullet(1, 0, {true, false, 7, 8, 9}));
    const Json::Value after = profile::ReadJsonFile(files_.UserFile(1));
    EXPECT_EQ(after["Name"].asString(), "mine");
    EXPECT_EQ(after["Events"].size(), 180u);
    EXPECT_EQ(files_.LoadBullet(1, 0), (Bullet{true, false, 7, 8, 9}));
    EXPECT_EQ(files_.LoadBullet(1, 1), (Bullet{false, false, 2, 2, 50}));
}

TEST_F(RecoilFilesTest, ResetImportAndExportCopyWholeFiles) {
    files_.Prepare();
    ASSERT_TRUE(files_.SaveBullet(0, 0, {true, true, 1, 1, 1}));
    ASSERT_TRUE(files_.SaveBullet(1, 0, {true, true, 1, 1, 1}));
    // The text of the changed file serves twice: to show that resetting gun 0 leaves gun 1 alone,
    // and that the export is an exact copy.
    const std::string changed = read(files_.UserFile(1));
    ASSERT_TRUE(files_.Reset(0));
    EXPECT_EQ(read(files_.UserFile(0)), read(files_.DefaultFile(0)));
    EXPECT_EQ(read(files_.UserFile(1)), changed);  // the other guns keep theirs

    // The "out" folder does not exist yet, so Export has to create it.
    const fs::path exported = dir_.path() / "out" / "gun.shoot";
    ASSERT_TRUE(files_.Export(1, exported));
    EXPECT_EQ(read(exported), changed);

    // An import is not checked: a file without "Events" loads as zeros.
    write(dir_.path() / "odd.shoot", "{\"Other\": 1}");
    ASSERT_TRUE(files_.Import(2, dir_.path() / "odd.shoot"));
    EXPECT_EQ(read(files_.UserFile(2)), "{\"Other\": 1}");
    EXPECT_EQ(files_.LoadBullet(2, 0), Bullet{});
    // A source that cannot be read changes nothing.
    EXPECT_FALSE(files_.Import(3, dir_.path() / "missing.shoot"));
    EXPECT_EQ(read(files_.UserFile(3)), read(files_.DefaultFile(3)));
    // An empty target path is refused.
    EXPECT_FALSE(files_.Export(1, {}));
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is no
// digit. Without digits the result is 0. A number outside the range of int is held at INT_MAX or
// INT_MIN and does not wrap round.
TEST(RecoilEdits, NumbersAreReadUpToTheFirstOtherCharacter) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12},
                 {"12abc", 12},
                 {"  -7", -7},
                 {"+5", 5},
                 {"", 0},
                 {"abc", 0},
                 {"-", 0},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseEditNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace halvex::macro
