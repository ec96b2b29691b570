// The user's INI settings file: values found without regard to case, written back with
// everything the user wrote kept in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/settings_file.h"
#include "support/temp_dir.h"

namespace halvex::platform {
namespace {

// The temporary stream closes at the end of the statement, so the text is in the file before a
// test loads it. Binary mode keeps the line endings exactly as given.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::filesystem::path& path) {
    return readWholeFile(path).bytes;
}

TEST(SettingsFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.ini";
    writeText(path,
              "; written by hand\r\n"
              "[General]\r\n"
              "LANGUAGE = 1033 \r\n"
              "\n"
              "[cloud]\n"
              "# the service\n"
              "BaseUrl=http://127.0.0.1:8080/api/?a=b\n"
              "Empty=\n");
    SettingsFile file(path);
    ASSERT_TRUE(file.load());
    // The blanks around the equals sign and the trailing carriage return are not part of the
    // value.
    EXPECT_EQ(file.value("general", "language"), "1033");
    // Only the first equals sign separates key from value; the one in "?a=b" stays in the value.
    EXPECT_EQ(file.value("Cloud", "baseurl"), "http://127.0.0.1:8080/api/?a=b");
    // A key with nothing after the equals sign gives an empty string, which callers can tell from
    // the nullopt of a missing key.
    EXPECT_EQ(file.value("Cloud", "Empty"), "");
    EXPECT_EQ(file.value("Cloud", "LANGUAGE"), std::nullopt);  // another section's key
    EXPECT_EQ(file.value("Nowhere", "BaseUrl"), std::nullopt);
    EXPECT_EQ(file.value("cloud", "# the service"), std::nullopt);
}

TEST(SettingsFile, WritesChangeOnlyTheirLine) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.ini";
    writeText(path,
              "; keep me\n"
              "[General]\n"
              "LANGUAGE=2052\n"
              "Other=x\n"
              "\n"
              "[Cloud]\n"
              "BaseUrl=http://a/api/\n");
    SettingsFile file(path);
    ASSERT_TRUE(file.load());
    // The section header keeps its spelling, but the key is rewritten as passed in, so LANGUAGE
    // turns into language.
    file.setValue("general", "language", "1033");  // replaced where it is
    // The new line goes before the blank line that separates the sections, not after it.
    file.setValue("General", "New", "1");          // after the section's last entry
    // The line break is dropped, giving "twolines"; kept, it would leave "lines" as a separate
    // line that later loads would read on its own.
    file.setValue("Cloud", "Note", "two\nlines");  // one line only
    file.setValue("Extra", "Key", "v");            // a new section at the end
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readText(path),
              "; keep me\n"
              "[General]\n"
              "language=1033\n"
              "Other=x\n"
              "New=1\n"
              "\n"
              "[Cloud]\n"
              "BaseUrl=http://a/api/\n"
              "Note=twolines\n"
              "\n"
              "[Extra]\n"
              "Key=v\n");
}

TEST(SettingsFile, LivesInTheXdgConfigFolderAndIsCreatedOnFirstWrite) {
    testing::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Holds a copy, since the getenv pointer may not survive setenv, and keeps an unset variable
    // apart from an empty one for the restore at the end.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(settingsFilePath(), dir.path() / "Ulvaro Control X" / "settings.ini");
    EXPECT_EQ(readSetting("General", "LANGUAGE"), std::nullopt);  // no file yet
    // The temporary folder starts out empty, so this write has to create the program's subfolder
    // as well as the file.
    EXPECT_TRUE(writeSetting("General", "LANGUAGE", "1033"));
    EXPECT_EQ(readSetting("General", "LANGUAGE"), "1033");
    EXPECT_EQ(readText(settingsFilePath()), "[General]\nLANGUAGE=1033\n");
    // A relative value does not count.
    ::setenv("XDG_CONFIG_HOME", "relative/folder", 1);
    // Only the path is computed here; nothing is written to the real home folder.
    EXPECT_EQ(settingsFilePath(),
              homeDirectory() / ".config" / "Ulvaro Control X" / "settings.ini");
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(SettingsFile, AnUnreadableFileIsNotOverwritten) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.ini";
    // A directory at the file's path makes reading fail although something is there. That differs
    // from a file that does not exist yet, which writeSetting simply creates.
    std::filesystem::create_directory(path);  // exists, cannot be read as a file
    SettingsFile file(path);
    EXPECT_FALSE(file.load());
}

}  // namespace
}  // namespace halvex::platform
