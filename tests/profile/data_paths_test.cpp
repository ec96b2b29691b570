/*
 * Pins down how the user and program data folders are found and which file names are accepted
 * inside them. The user folder follows XDG_DATA_HOME if that is absolute and HOME otherwise, and
 * asking for it creates it. The program folder comes from an explicit setting first, then from
 * HALVEX_DATA_DIR, then from the place of the executable. The tests steer these choices through
 * environment variables, which the whole process shares, so every change is tied to a scope that
 * puts the old value back.
 */
#include "profile/data_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::TempDir;

// Sets (or with nullopt removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied because the text getenv points at may change with the next
        // setenv. A variable that was not set leaves old_ empty, and the destructor then removes
        // it again.
        if (const char* old = ::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserData, FollowsXdgDataHomeAndCreatesTheFolders) {
    TempDir dir;
    const std::string xdg = (dir.path() / "data home").string();
    ScopedEnv env("XDG_DATA_HOME", xdg);

    EXPECT_EQ(UserDataDir(), xdg + "/Ulvaro Control X/");
    const std::string device = DeviceDataDir("MousePad");
    EXPECT_EQ(device, xdg + "/Ulvaro Control X/MousePad/");
    EXPECT_TRUE(fs::is_directory(device));
}

TEST(UserData, FallsBackToHomeWhenXdgIsUnsetOrRelative) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    const std::string expected = dir.path().string() + "/.local/share/Ulvaro Control X/";
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(UserDataDir(), expected);
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(UserDataDir(), expected);
    }
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(ProgramData, OverridesComeFirstAndEndInASlash) {
    ScopedEnv env("HALVEX_DATA_DIR", "/opt/env-data");
    EXPECT_EQ(ProgramDataDir(), "/opt/env-data/");
    EXPECT_EQ(DefaultDataDir(), "/opt/env-data/DefaultData/");
    EXPECT_EQ(DefaultProfilePath("keyboard"), "/opt/env-data/DefaultData/keyboard.Json");

    // A slash that is already there is not doubled, while the environment's value above gained
    // one.
    SetProgramDataDir("/opt/set-data/");
    EXPECT_EQ(ProgramDataDir(), "/opt/set-data/");
    SetProgramDataDir("");
    EXPECT_EQ(ProgramDataDir(), "/opt/env-data/");
}

TEST(ProgramData, IsTheProgramsFolderWhenItHoldsDefaultData) {
    ScopedEnv env("HALVEX_DATA_DIR", std::nullopt);
    // The build copies DefaultData next to the programs, this test included.
    const fs::path exeFolder = platform::executablePath().parent_path();
    ASSERT_TRUE(fs::is_directory(exeFolder / "DefaultData"));
    EXPECT_EQ(ProgramDataDir(), exeFolder.string() + "/");
}

TEST(FileNames, OnlySingleNamesInsideTheFolderPass) {
    struct Case {
        std::string name;
        bool plain;
    };
    // Leading dots and backslashes are ordinary characters here, so "...light" passes where ".."
    // does not. The last case gives its length, 10, because a plain literal would end at the zero
    // byte and be tested as "nul".
    const Case cases[] = {
        {"2024_01_31_12_00_00_000", true},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}.light", true},
        {"...light", true},
        {"sp ace\\back", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../outside", false},
        {"/etc/passwd", false},
        {"sub/name", false},
        {std::string("nul\0.light", 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
}

}  // namespace
}  // namespace halvex::profile
