#include "macro/macro_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "profile/files.h"
#include "profile/json_file.h"

namespace fs = std::filesystem;

namespace halvex::macro {
namespace {

using testing::FolderNames;
using testing::JsonOf;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Every store in these tests makes its Guids at the same instant, so unique Guids have to
// come from the store itself.
std::chrono::system_clock::time_point FixedTime() {
    // With the time known, tests can work out GuidForTime(FixedTime()), which is the Guid the
    // first macro of a store gets.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1714571109)) +
           std::chrono::milliseconds(123);
}

// The folder need not exist yet: loading then gives an empty list, and the first successful change
// creates it. Calling this again on a folder in use rereads the list from disk.
MacroStore MakeStore(const fs::path& folder) {
    MacroStore store(folder, FixedTime);
    store.Load();
    return store;
}

// Makes alternating presses and releases of one key with delays rising by 10. SomeEvents(4, 3) is
// down after 0, up after 10, down after 20. Key and count together make the lists of different
// macros easy to tell apart.
std::vector<MacroEvent> SomeEvents(uint8_t key, int count) {
    std::vector<MacroEvent> events;
    for (int i = 0; i < count; ++i) {
        // The cast is needed because braces do not allow narrowing from int. The longest list used
        // has 251 steps, whose last delay of 2500 fits easily.
        events.push_back({i % 2 == 0, key, step_type::kKey, static_cast<uint16_t>(i * 10)});
    }
    return events;
}

// Reads the names straight from the list file, past the store, so a change that was made only in
// memory is noticed.
std::vector<std::string> NamesOnDisk(const fs::path& folder) {
    return ReadMacroNames(folder / kMacroListFile);
}

// Fills the store to its limit, then checks that one more Create changes neither the entries nor a
// byte of the list file.
TEST(MacroStore, CreateUpToFiftyThenRefuses) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    std::set<std::string> guids;
    for (int i = 0; i < kMaxMacros; ++i) {
        int index = -1;
        ASSERT_EQ(store.Create(&index), MacroResult::Ok);
        EXPECT_EQ(index, i);
        // Default names count from 1 while indices count from 0, so index 0 is "macro_1".
        EXPECT_EQ(store.entries()[i].name, "macro_" + std::to_string(i + 1));
        guids.insert(store.entries()[i].guid);
    }
    // The set drops duplicates, so its size reaches kMaxMacros only if no two Guids are equal,
    // although the clock never moves.
    EXPECT_EQ(guids.size(), static_cast<size_t>(kMaxMacros)) << "Guids made in one ms clash";
    const std::string before = ReadText(dir.path() / kMacroListFile);
    EXPECT_EQ(store.Create(), MacroResult::TooManyMacros);
    EXPECT_EQ(store.size(), kMaxMacros);
    EXPECT_EQ(ReadText(dir.path() / kMacroListFile), before);
    // No macro file until the first save.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"macro.config"});

    // A fresh store must see the same names and Guids in the same order, which shows that each
    // Create was written out.
    MacroStore reread = MakeStore(dir.path());
    EXPECT_EQ(reread.entries(), store.entries());
}

// Names are compared without regard to case. "MACRO_2" therefore blocks "macro_2", and the first
// free default name is "macro_3".
TEST(MacroStore, CreatePicksDefaultNameFromTheFile) {
    TempDir dir;
    WriteText(dir.path() / kMacroListFile, R"({"MacroInfo":[{"MacroName":"macro_1","Guid":"g1"},)"
                                           R"({"MacroName":"MACRO_2","Guid":"g2"}]})");
    MacroStore store = MakeStore(dir.path());
    ASSERT_EQ(store.Create(), MacroResult::Ok);
    EXPECT_EQ(NamesOnDisk(dir.path()), (std::vector<std::string>{"macro_1", "MACRO_2", "macro_3"}));
    // Neither "g1" nor "g2" clashes with the Guid made from the time, so it is used unaltered.
    EXPECT_EQ(store.entries()[2].guid, GuidForTime(FixedTime()));
}

// A name must hold more than white space and differ from the other names in more than case. A
// macro's own name does not count against it, so changing only its case is allowed.
TEST(MacroStore, RenameRefusesBlankAndTakenNames) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    ASSERT_EQ(store.Create(), MacroResult::Ok);
    ASSERT_EQ(store.Create(), MacroResult::Ok);
    struct Case {
        int index;
        std::string name;
        MacroResult expected;
    };
    // There are two macros, so 2 is the first index past the end. The name "new" would be
    // accepted, which leaves the index as the only reason to refuse.
    const Case cases[] = {
        {0, "", MacroResult::BlankName},        {0, " \t ", MacroResult::BlankName},
        {0, "MACRO_2", MacroResult::NameTaken}, {1, "Macro_1", MacroResult::NameTaken},
        {2, "new", MacroResult::BadIndex},      {-1, "new", MacroResult::BadIndex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.Rename(c.index, c.name), c.expected) << c.name;
    }
    EXPECT_EQ(NamesOnDisk(dir.path()), (std::vector<std::string>{"macro_1", "macro_2"}));

    EXPECT_EQ(store.Rename(0, "MACRO_1"), MacroResult::Ok);  // its own name in other case
    EXPECT_EQ(store.Rename(1, "Fire"), MacroResult::Ok);
    EXPECT_EQ(NamesOnDisk(dir.path()), (std::vector<std::string>{"MACRO_1", "Fire"}));
}

// Covers the limit from both sides: 251 steps are refused without creating a file, and exactly 250
// are written and read back.
TEST(MacroStore, SaveWritesTheFileAndRefusesMoreThan250Steps) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    ASSERT_EQ(store.Create(), MacroResult::Ok);
    ASSERT_EQ(store.Rename(0, "Fire"), MacroResult::Ok);
    // The path follows from the Guid alone and is available before the file exists.
    const fs::path file = store.MacroFilePath(0);
    EXPECT_EQ(file, dir.path() / (GuidForTime(FixedTime()) + ".mac"));

    EXPECT_EQ(store.Save(0, SomeEvents(4, kMaxMacroEvents + 1)), MacroResult::TooManyEvents);
    EXPECT_FALSE(fs::exists(file));

    const auto events = SomeEvents(4, kMaxMacroEvents);
    ASSERT_EQ(store.Save(0, events), MacroResult::Ok);
    const Json::Value root = profile::ReadJsonFile(file);
    EXPECT_EQ(root["MacroName"].asString(), "Fire");
    EXPECT_EQ(root["Guid"].asString(), GuidForTime(FixedTime()));
    EXPECT_EQ(root["Version"].asInt(), 64);
    ASSERT_EQ(root["Events"].size(), 250u);
    // Delays are stored as strings in macro files. Step 1 of SomeEvents has delay 1 * 10, so the
    // text is "10", and LoadMacro below has to turn it back into a number.
    EXPECT_TRUE(root["Events"][1]["Delay"].isString());
    EXPECT_EQ(root["Events"][1]["Delay"].asString(), "10");
    EXPECT_EQ(store.LoadMacro(0), events);
    EXPECT_EQ(store.Save(1, events), MacroResult::BadIndex);
}

// The three macros use keys 4, 5 and 6 with 3, 4 and 5 steps. After the middle one is deleted,
// index 1 must give key 6 with 5 steps.
TEST(MacroStore, DeleteMovesLaterMacrosDown) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_EQ(store.Create(), MacroResult::Ok);
        ASSERT_EQ(store.Save(i, SomeEvents(static_cast<uint8_t>(4 + i), 3 + i)), MacroResult::Ok);
    }
    // Both values have to be taken before the delete. The entries are copied because the store's
    // own list changes, and afterwards index 1 stands for a different macro.
    const auto entries = store.entries();
    const fs::path deletedFile = store.MacroFilePath(1);

    ASSERT_EQ(store.Delete(1), MacroResult::Ok);
    EXPECT_EQ(store.entries(), (std::vector<MacroEntry>{entries[0], entries[2]}));
    EXPECT_FALSE(fs::exists(deletedFile));
    EXPECT_EQ(store.LoadMacro(0), SomeEvents(4, 3));
    EXPECT_EQ(store.LoadMacro(1), SomeEvents(6, 5));
    EXPECT_EQ(MakeStore(dir.path()).entries(), store.entries());
    // Two macros are left, so index 2, valid a moment ago, is now past the end.
    EXPECT_EQ(store.Delete(2), MacroResult::BadIndex);
}

// An operation that cannot write the list must leave memory, the list file and the macro files as
// they were. Otherwise the store would show macros that are gone at the next start, or lose steps
// that the list still refers to.
TEST(MacroStore, FailedListWriteChangesNothing) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    ASSERT_EQ(store.Create(), MacroResult::Ok);
    ASSERT_EQ(store.Save(0, SomeEvents(4, 2)), MacroResult::Ok);
    const auto entries = store.entries();
    const std::string list = ReadText(dir.path() / kMacroListFile);
    const fs::path source = dir.path() / "Fire.mac";
    // An object without "Events" passes Import's content check, so the import below gets as far as
    // the write and returns WriteFailed, not NotAMacro.
    WriteText(source, "{}");

    // While the hook returns false, a written file is not renamed into place and the write counts
    // as failed. The four calls use EXPECT so that a failing check cannot leave the test with the
    // hook still set.
    platform::setBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
    EXPECT_EQ(store.Create(), MacroResult::WriteFailed);
    EXPECT_EQ(store.Rename(0, "other"), MacroResult::WriteFailed);
    EXPECT_EQ(store.Delete(0), MacroResult::WriteFailed);
    EXPECT_EQ(store.Import(source), MacroResult::WriteFailed);
    // The hook is global and outlives the store, so later tests could not write their lists if it
    // stayed.
    platform::setBeforeRenameHook(nullptr);

    EXPECT_EQ(store.entries(), entries);
    EXPECT_EQ(ReadText(dir.path() / kMacroListFile), list);
    EXPECT_EQ(store.LoadMacro(0), SomeEvents(4, 2));
    // The full listing shows that no temporary file and no copy of the import source stays behind,
    // and that the macro file outlives the failed delete.
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{GuidForTime(FixedTime()) + ".mac",
                                                                 "Fire.mac", "macro.config"}));
}

// Export and import copy the macro file byte for byte. Only the list entry is new: its name comes
// from the file name and its Guid from the importing store.
TEST(MacroStore, ExportThenImportKeepsTheFileUnchanged) {
    TempDir dir;
    TempDir other;
    const fs::path deviceA = dir.path() / "a";
    const fs::path deviceB = dir.path() / "b";
    MacroStore a = MakeStore(deviceA);
    ASSERT_EQ(a.Create(), MacroResult::Ok);
    const auto events = SomeEvents(0x1E, 7);
    ASSERT_EQ(a.Save(0, events), MacroResult::Ok);

    const fs::path exported = other.path() / "Fire.mac";
    ASSERT_EQ(a.Export(0, exported), MacroResult::Ok);
    EXPECT_EQ(ReadText(exported), ReadText(a.MacroFilePath(0)));

    MacroStore b = MakeStore(deviceB);
    // Both names stand in the way of "Fire". The first is equal but for case, so "_1" is added;
    // "Fire_1" is taken too, so "_2" goes onto that name, giving "Fire_1_2" and not "Fire_2".
    for (const char* name : {"fire", "Fire_1"}) {
        ASSERT_EQ(b.Create(), MacroResult::Ok);
        ASSERT_EQ(b.Rename(b.size() - 1, name), MacroResult::Ok);
    }
    int index = -1;
    ASSERT_EQ(b.Import(exported, &index), MacroResult::Ok);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(b.entries()[2].name, "Fire_1_2");
    // Both stores start from the same fixed time, so the Guid inside the exported file equals that
    // of b's first macro. Had the import taken it over, two entries would share one .mac file.
    EXPECT_NE(b.entries()[2].guid, b.entries()[0].guid);
    // The copy still holds the old name and Guid inside. The list entry decides which file belongs
    // to the macro, so they need not agree.
    EXPECT_EQ(ReadText(b.MacroFilePath(2)), ReadText(exported));
    EXPECT_EQ(b.LoadMacro(2), events);
    EXPECT_EQ(NamesOnDisk(deviceB), (std::vector<std::string>{"fire", "Fire_1", "Fire_1_2"}));
}

// A source that cannot be read gives NoSource in both directions, and the check comes before
// anything is written: no list file after the failed imports, no target after the failed export.
TEST(MacroStore, ImportAndExportOfUnreadableFilesCopyNothing) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path());
    EXPECT_EQ(store.Import(dir.path() / "missing.mac"), MacroResult::NoSource);
    EXPECT_EQ(store.Import(dir.path()), MacroResult::NoSource);  // a folder
    EXPECT_EQ(store.size(), 0);
    EXPECT_TRUE(FolderNames(dir.path()).empty());

    ASSERT_EQ(store.Create(), MacroResult::Ok);  // never saved: no macro file
    const fs::path target = dir.path() / "out.mac";
    EXPECT_EQ(store.Export(0, target), MacroResult::NoSource);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(store.Export(1, target), MacroResult::BadIndex);
}

// Import obeys the same limit as Create. The source would otherwise be accepted, so the count
// alone refuses it, and no copy of it is left in the device folder.
TEST(MacroStore, ImportRefusesAFiftyFirstMacro) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path() / "dev");
    for (int i = 0; i < kMaxMacros; ++i) {
        ASSERT_EQ(store.Create(), MacroResult::Ok);
    }
    const fs::path source = dir.path() / "Fire.mac";
    WriteText(source, "{}");
    EXPECT_EQ(store.Import(source), MacroResult::TooManyMacros);
    EXPECT_EQ(store.size(), kMaxMacros);
    EXPECT_EQ(FolderNames(dir.path() / "dev"), std::vector<std::string>{"macro.config"});
}

// A Guid becomes part of a path, so one that is missing or holds path parts gives BadGuid for
// load, save and export, and an empty MacroFilePath. Its entry can still be listed and deleted.
TEST(MacroStore, HostileGuidIsNeverUsedAsAFileName) {
    TempDir dir;
    const fs::path device = dir.path() / "dev";
    fs::create_directories(device);
    // This is a readable macro with one step, so a load that did follow the Guid would return a
    // step and not an empty list.
    const std::string outside =
        R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"1"}]})";
    // From the device folder, "../evil" with ".mac" added leads exactly to this file.
    WriteText(dir.path() / "evil.mac", outside);
    WriteText(device / kMacroListFile, R"({"MacroInfo":[
        {"MacroName":"a","Guid":"../evil"},
        {"MacroName":"b","Guid":"/tmp/x"},
        {"MacroName":"c"},
        {"MacroName":"d","Guid":"ok"}]})");
    WriteText(device / "ok.mac", outside);
    MacroStore store = MakeStore(device);
    ASSERT_EQ(store.size(), 4);  // kept, so that later indices do not move

    for (int i = 0; i < 3; ++i) {
        // Starts as Ok, so the BadGuid checked below must have been set by LoadMacro.
        MacroResult result = MacroResult::Ok;
        EXPECT_TRUE(store.LoadMacro(i, &result).empty()) << i;
        EXPECT_EQ(result, MacroResult::BadGuid) << i;
        EXPECT_TRUE(store.MacroFilePath(i).empty()) << i;
        EXPECT_EQ(store.Save(i, SomeEvents(5, 1)), MacroResult::BadGuid) << i;
        EXPECT_EQ(store.Export(i, dir.path() / "out.mac"), MacroResult::BadGuid) << i;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.mac"));
    EXPECT_EQ(store.LoadMacro(3).size(), 1u);

    // Deleting drops the entry but must not remove the file its Guid leads to. The entry with Guid
    // "ok" then moves from index 3 to 2 and still loads its step.
    ASSERT_EQ(store.Delete(0), MacroResult::Ok);
    EXPECT_EQ(ReadText(dir.path() / "evil.mac"), outside);
    EXPECT_EQ(NamesOnDisk(device), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(store.LoadMacro(2).size(), 1u);
}

// A list that is absent, no JSON or of the wrong shape counts as no macros. A macro file in such a
// state counts as a macro without steps, which is not reported as an error.
TEST(MacroStore, MissingOrCorruptFilesReadAsEmpty) {
    // The null pointer stands for no file at all; the empty string writes a file of zero length.
    const char* lists[] = {nullptr,          "", "not json", "[1,2]", R"({"MacroInfo":5})",
                           R"({"Other":[]})"};
    for (const char* text : lists) {
        TempDir dir;
        if (text) {
            WriteText(dir.path() / kMacroListFile, text);
        }
        EXPECT_EQ(MakeStore(dir.path()).size(), 0) << (text ? text : "<missing>");
        EXPECT_TRUE(NamesOnDisk(dir.path()).empty());
    }

    const char* macros[] = {"", "garbage", "[]", R"({"Events":{}})", R"({"Version":64})"};
    for (const char* text : macros) {
        TempDir dir;
        MacroStore store = MakeStore(dir.path());
        ASSERT_EQ(store.Create(), MacroResult::Ok);
        // The macro was created but not saved, so this load finds no file.
        EXPECT_TRUE(store.LoadMacro(0).empty()) << "<missing>";
        WriteText(store.MacroFilePath(0), text);
        // Starts as a failure, so the Ok below shows that LoadMacro sets the result even when the
        // file is broken.
        MacroResult result = MacroResult::BadIndex;
        EXPECT_TRUE(store.LoadMacro(0, &result).empty()) << text;
        EXPECT_EQ(result, MacroResult::Ok);
    }
}

// An item that is no object becomes an entry with empty name and Guid, and a name that is no
// string becomes empty while its Guid is kept. Skipping such items would shift the index of every
// macro after them, and the store and ReadMacroNames have to agree on places.
TEST(MacroStore, MalformedEntriesKeepTheirPlace) {
    TempDir dir;
    WriteText(dir.path() / kMacroListFile,
              R"({"MacroInfo":[7,{"MacroName":3,"Guid":"g"},{"MacroName":"x","Guid":"h"}]})");
    MacroStore store = MakeStore(dir.path());
    EXPECT_EQ(store.entries(), (std::vector<MacroEntry>{{"", ""}, {"", "g"}, {"x", "h"}}));
    EXPECT_EQ(ReadMacroNames(dir.path() / kMacroListFile), (std::vector<std::string>{"", "", "x"}));
}

// Names can be read from another list file without a store; only the "MacroName" values are
// returned, in file order.
TEST(MacroStore, OtherDevicesReadNamesFromTheirOwnFile) {
    TempDir dir;
    WriteText(dir.path() / kOtherDeviceMacroListFile,
              R"({"MacroInfo":[{"MacroName":"one","Guid":"1"},{"MacroName":"two","Guid":"2"}]})");
    EXPECT_EQ(ReadMacroNames(dir.path() / kOtherDeviceMacroListFile),
              (std::vector<std::string>{"one", "two"}));
}

// Two entries name the same .mac file. Deleting the first must leave the file alone, since the
// second, now at index 0, still loads its one step from it.
TEST(MacroStore, DeleteKeepsAFileAnotherEntryShares) {
    TempDir dir;
    WriteText(dir.path() / kMacroListFile,
              R"({"MacroInfo":[{"MacroName":"a","Guid":"same"},{"MacroName":"b","Guid":"same"}]})");
    WriteText(dir.path() / "same.mac", R"({"Events":[{"Action":"up","Type":1,"Button":1}]})");
    MacroStore store = MakeStore(dir.path());
    ASSERT_EQ(store.Delete(0), MacroResult::Ok);
    EXPECT_EQ(store.LoadMacro(0).size(), 1u);
}

}  // namespace
}  // namespace halvex::macro

namespace halvex::macro {
namespace {

TEST(MacroStore, ImportRefusesFilesThatAreNotMacros) {
    struct Case {
        const char* what;
        std::string content;
        MacroResult result;
    };
    std::string manySteps = R"({"Events":[)";
    for (int i = 0; i <= kMaxMacroEvents; ++i) {
        manySteps += std::string(i ? "," : "") + R"({"Action":"down","Button":4,"Type":10})";
    }
    manySteps += "]}";
    const Case cases[] = {
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         MacroResult::NotAMacro},
        {"empty", "", MacroResult::NotAMacro},
        {"array", R"([{"Action":"down"}])", MacroResult::NotAMacro},
        {"events not an array", R"({"Events":"rm -rf"})", MacroResult::NotAMacro},
        {"a step that is no object", R"({"Events":[1,2]})", MacroResult::NotAMacro},
        {"251 steps", manySteps, MacroResult::NotAMacro},
        // More than a macro holds, in few bytes: refused for its size before parsing.
        {"nested past the parser's depth", std::string(5000, '[') + std::string(5000, ']'),
         MacroResult::ImportTooLarge},
        {"huge", "{\"Events\":[]," + std::string(kMaxImportBytes, ' ') + "}",
         MacroResult::ImportTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path device = dir.path() / "dev";
        MacroStore store = MakeStore(device);
        const fs::path source = dir.path() / "Fire.mac";
        WriteText(source, c.content);
        int index = -7;
        EXPECT_EQ(store.Import(source, &index), c.result);
        EXPECT_EQ(index, -7);
        EXPECT_EQ(store.size(), 0);
        EXPECT_FALSE(fs::exists(device));
    }
}

// The escape character and the newline are removed from the name, while the printable "[2J" after
// the escape stays. The steps are not affected.
TEST(MacroStore, ImportedNamesLoseControlCharacters) {
    TempDir dir;
    MacroStore store = MakeStore(dir.path() / "dev");
    const fs::path source = dir.path() / "Fi\x1b[2Jre\n.mac";
    WriteText(source, R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"3"}]})");
    int index = -1;
    ASSERT_EQ(store.Import(source, &index), MacroResult::Ok);
    EXPECT_EQ(store.entries()[static_cast<size_t>(index)].name, "Fi[2Jre");
    EXPECT_EQ(store.LoadMacro(index), (std::vector<MacroEvent>{{true, 4, 10, 3}}));
}

}  // namespace
}  // namespace halvex::macro
