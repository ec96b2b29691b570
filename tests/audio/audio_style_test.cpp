// The audio style file: loading the user's copy, falling back to the default copy, keeping a
// damaged file aside, saving atomically with the rest of the file kept, and the colour
// offered to an outside receiver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "audio/audio_style.h"
#include "profile/json_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace halvex::audio {
namespace {

// The file tests work in a fresh temporary directory, write whatever user file their case needs
// and drive an AudioStyleFile through Load, Save or RestoreDefaults. Results are checked on both
// sides, the record in memory through Record() and the bytes on disk through readAll, so right
// values with a wrongly written file still fail. kDefaultText and defaults() state the same data,
// once as JSON and once as a record, and must be changed together. The last two tests need no
// files and call free functions directly.
constexpr char kDefaultText[] = R"({
   "Device" : {
      "AudioLightInfo" : {
         "nAudioStyle" : 2,
         "nStyleName1" : "One", "nStyleName2" : "Two", "nStyleName3" : "Three",
         "nStyleName4" : "\u56db",
         "nStyleR0" : 1, "nStyleG0" : 2, "nStyleB0" : 3,
         "nStyleR1" : 4, "nStyleG1" : 5, "nStyleB1" : 6,
         "nStyleR2" : 7, "nStyleG2" : 8, "nStyleB2" : 9,
         "nStyleR3" : 265, "nStyleG3" : 0, "nStyleB3" : 9
      },
      "Volume" : 40
   }
})";

// Binary mode keeps line ends as they are, so results can be compared byte for byte. A file that
// cannot be opened reads as an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a following Load reads it.
void writeAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class AudioStyleFileTest : public ::testing::Test {
protected:
    // file_ is already constructed when this runs, so the tests rely on Load, not the constructor,
    // reading the default copy.
    void SetUp() override { writeAll(defaultFile_, kDefaultText); }
    AudioStyleRecord defaults() const {
        AudioStyleRecord r;
        r.style = 2;
        // The JSON holds this name as an escape. 0x56DB splits into the bits 0101, 011011 and
        // 011011, which UTF-8 stores as E5 9B 9B.
        r.names = {"One", "Two", "Three", "\xE5\x9B\x9B"};
        // Rows follow the colour keys, which count from 0, while the name keys count from 1:
        // nStyleR0 belongs with nStyleName1.
        r.colours = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 0, 9}}};  // 265 truncates to 9
        return r;
    }

    // The order of these members matters: both paths are built from dir_, and file_ from both
    // paths.
    testing::TempDir dir_;
    fs::path userFile_ = dir_.path() / "AudioFile.json";
    fs::path defaultFile_ = dir_.path() / "DefaultAudioFile.json";
    AudioStyleFile file_{userFile_, defaultFile_};
};

TEST_F(AudioStyleFileTest, AMissingUserFileBecomesAnExactCopyOfTheDefault) {
    EXPECT_EQ(file_.Load(), AudioStyleFile::Source::Default);
    // Byte equality shows a plain copy: spacing, the escape and the 265 survive, though the record
    // holds 9.
    EXPECT_EQ(readAll(userFile_), kDefaultText);
    EXPECT_EQ(file_.Record(), defaults());
    EXPECT_TRUE(file_.KeptAside().empty());
}

TEST_F(AudioStyleFileTest, AnUnusableUserFileIsKeptAsideAndTheDefaultsTaken) {
    struct Case {
        const char* what;
        const char* text;
    };
    // The cases fail at three depths: the parser, the missing key and the type of its value.
    for (const Case c : {Case{"not JSON", "{\"Device\": {"}, Case{"no Device", R"({"Other": 1})"},
                         Case{"Device not an object", R"({"Device": [1, 2]})"}}) {
        SCOPED_TRACE(c.what);
        writeAll(userFile_, c.text);
        AudioStyleFile file(userFile_, defaultFile_);
        EXPECT_EQ(file.Load(), AudioStyleFile::Source::Default);
        EXPECT_EQ(file.Record(), defaults());
        EXPECT_EQ(readAll(userFile_), kDefaultText);
        ASSERT_FALSE(file.KeptAside().empty());
        EXPECT_EQ(file.KeptAside().parent_path(), userFile_.parent_path());
        EXPECT_EQ(readAll(file.KeptAside()), c.text);
        // Removed so that the next case starts without an older kept copy in the directory.
        fs::remove(file.KeptAside());
    }
}

TEST_F(AudioStyleFileTest, TheUsersFileWinsAndMissingFieldsReadAsZero) {
    writeAll(userFile_, R"({"Device": {"AudioLightInfo": {"nAudioStyle": 1, "nStyleName2": "Mine",
                                                        "nStyleG1": 7}}})");
    EXPECT_EQ(file_.Load(), AudioStyleFile::Source::User);
    AudioStyleRecord expected;
    expected.style = 1;
    // Fields absent from the user's file stay zero or empty; they are not filled in from the
    // default copy.
    expected.names[1] = "Mine";
    expected.colours[1][1] = 7;
    EXPECT_EQ(file_.Record(), expected);
}

TEST_F(AudioStyleFileTest, WithoutAnyReadableFileTheUserFileHoldsNullAndTheRecordStays) {
    fs::remove(defaultFile_);
    EXPECT_EQ(file_.Load(), AudioStyleFile::Source::Nothing);
    EXPECT_EQ(file_.Record(), AudioStyleRecord{});
    EXPECT_TRUE(profile::ReadJsonFile(userFile_).isNull());
    EXPECT_TRUE(fs::exists(userFile_));
    // The null we wrote ourselves is not kept aside the next time.
    AudioStyleFile again(userFile_, defaultFile_);
    EXPECT_EQ(again.Load(), AudioStyleFile::Source::Nothing);
    EXPECT_TRUE(again.KeptAside().empty());
}

TEST_F(AudioStyleFileTest, SavingReplacesTheRecordWholeAndKeepsEverythingElse) {
    writeAll(userFile_, R"({"Top": "kept", "Device": {"Volume": 40,
        "AudioLightInfo": {"nAudioStyle": 0, "Extra": 5}}})");
    ASSERT_EQ(file_.Load(), AudioStyleFile::Source::User);
    // Style 3 and the name "Erste" occur in neither file, so finding them later proves that they
    // came from Save.
    AudioStyleRecord record = defaults();
    record.style = 3;
    record.names[0] = "Erste";
    ASSERT_TRUE(file_.Save(record));

    const Json::Value saved = profile::ReadJsonFile(userFile_);
    EXPECT_EQ(saved["Top"].asString(), "kept");
    EXPECT_EQ(saved["Device"]["Volume"].asInt(), 40);
    EXPECT_FALSE(saved["Device"]["AudioLightInfo"].isMember("Extra"));
    EXPECT_EQ(saved["Device"]["AudioLightInfo"]["nAudioStyle"].asInt(), 3);
    EXPECT_EQ(saved["Device"]["AudioLightInfo"]["nStyleName1"].asString(), "Erste");
    // Written the helpers' way, and read back to the same record.
    EXPECT_EQ(readAll(userFile_), profile::FormatJson(saved));
    AudioStyleFile reread(userFile_, defaultFile_);
    reread.Load();
    EXPECT_EQ(reread.Record(), record);
    // Nothing is left beside the file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // the user's file and the default copy
}

TEST_F(AudioStyleFileTest, RestoringTheDefaultsCopiesTheDefaultFileOverTheUsers) {
    writeAll(userFile_, R"({"Device": {"AudioLightInfo": {"nAudioStyle": 1}}})");
    ASSERT_EQ(file_.Load(), AudioStyleFile::Source::User);
    // One call changes both the file and the record; no further Load is needed.
    file_.RestoreDefaults();
    EXPECT_EQ(readAll(userFile_), kDefaultText);
    EXPECT_EQ(file_.Record(), defaults());
}

TEST(AudioStyle, TheOfferedColourIsTheChosenStylesWithAGreenOfAtLeastOne) {
    AudioStyleRecord record;
    record.colours = {{{1, 2, 3}, {0, 0, 9}, {4, 5, 6}, {7, 8, 9}}};
    record.style = 1;
    // Style 1 has green 0, which is raised to 1; red 0 stays. The seven values after the colour
    // are zero.
    EXPECT_EQ(OfferedColour(record), (std::array<int32_t, 10>{0, 1, 9, 0, 0, 0, 0, 0, 0, 0}));
    record.style = 3;
    EXPECT_EQ(OfferedColour(record), (std::array<int32_t, 10>{7, 8, 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(AudioStyle, EmptiedNamesTakeTheGroupNames) {
    EXPECT_EQ(DefaultStyleName(0), "第一组");
    EXPECT_EQ(DefaultStyleName(2), "第三组");
    EXPECT_EQ(DefaultStyleName(3), "第四组");
    EXPECT_EQ(DefaultStyleName(4), "");
}

}  // namespace
}  // namespace halvex::audio
