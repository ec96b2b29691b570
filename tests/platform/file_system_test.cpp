// Temporary files: the names replaceFile leaves after a crash, their removal once their
// writer is gone, and a file written in pieces that appears only when complete.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace halvex::platform {
namespace {

namespace fs = std::filesystem;

// The PID of a process that has ended (and been reaped).
int endedPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

TEST(TemporaryName, OnlyTheFormReplaceFileWrites) {
    const std::vector<std::pair<std::string, int>> accepted = {
        {".profile.Json.tmp123-0", 123},
        {".ProfileList.ini.tmp4194304-17", 4194304},
        {".a.tmp1-1", 1},
        {".x.tmp.tmp7-2", 7},
    };
    for (const auto& [name, pid] : accepted) {
        int found = 0;
        EXPECT_TRUE(isTemporaryName(name, &found)) << name;
        EXPECT_EQ(found, pid) << name;
    }
    for (const char* name :
         {"profile.Json.tmp123-0", ".tmp123-0", "..tmp1-1", ".a.tmp-1", ".a.tmp1-", ".a.tmp1",
          ".a.tmp1x-1", ".a.tmp1-1x", ".a.tmp12345678901-1", ".a.tmp1-1.bak", ".a.temp1-1", ""}) {
        EXPECT_FALSE(isTemporaryName(name)) << name;
    }
}

TEST(StaleTemporaries, OnlyThoseOfEndedWritersGo) {
    testing::TempDir dir;
    const fs::path root = dir.path();
    const std::string ended = std::to_string(endedPid());
    const std::string alive = std::to_string(::getpid());
    fs::create_directories(root / "keyboard" / "deeper");
    touch(root / ("."
                  "ProfileList.ini.tmp" +
                  ended + "-0"));
    touch(root / "keyboard" / (".abc.Json.tmp" + ended + "-3"));
    touch(root / "keyboard" / "deeper" / (".abc.Json.tmp" + ended + "-4"));
    touch(root / (".settings.ini.tmp" + alive + "-1"));  // a writer that still runs
    touch(root / "ProfileList.ini");
    touch(root / ".hidden");
    touch(root / ("x.tmp" + ended + "-1"));
    // Not regular files: left alone, and nothing is followed.
    fs::create_directory(root / (".dir.tmp" + ended + "-1"));
    touch(root / "target");
    fs::create_symlink(root / "target", root / (".link.tmp" + ended + "-1"));

    EXPECT_EQ(removeStaleTemporaries(root, 1), 2u);
    EXPECT_EQ(namesIn(root),
              (std::set<std::string>{".settings.ini.tmp" + alive + "-1", "ProfileList.ini",
                                     ".hidden", "x.tmp" + ended + "-1", ".dir.tmp" + ended + "-1",
                                     "target", ".link.tmp" + ended + "-1", "keyboard"}));
    EXPECT_EQ(namesIn(root / "keyboard"), (std::set<std::string>{"deeper"}));
    // Deeper than asked: still there.
    EXPECT_EQ(namesIn(root / "keyboard" / "deeper").size(), 1u);
    EXPECT_TRUE(fs::exists(root / "target"));

    // A shared folder: only the temporaries of the named file.
    fs::create_directory(root / "shared");
    touch(root / "shared" / (".ours.desktop.tmp" + ended + "-1"));
    touch(root / "shared" / (".theirs.desktop.tmp" + ended + "-1"));
    EXPECT_EQ(removeStaleTemporaries(root / "shared", 0, "ours.desktop"), 1u);
    EXPECT_EQ(namesIn(root / "shared"),
              (std::set<std::string>{".theirs.desktop.tmp" + ended + "-1"}));
    // A folder that is not there removes nothing.
    EXPECT_EQ(removeStaleTemporaries(root / "missing", 3), 0u);
}

TEST(TemporaryFileTest, TheTargetAppearsOnlyWhenCommitted) {
    testing::TempDir dir;
    const fs::path target = dir.path() / "kb.bin";
    touch(target);
    {
        TemporaryFile file(target);
        ASSERT_EQ(file.error(), 0);
        EXPECT_TRUE(isTemporaryName(file.temporaryPath().filename().string()));
        EXPECT_EQ(file.write("part"), 0);
        EXPECT_EQ(file.write(" two"), 0);
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
    }
    // Dropped without a commit: only the old file is left.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"kb.bin"}));
    {
        TemporaryFile file(target);
        ASSERT_EQ(file.write("whole"), 0);
        ASSERT_EQ(file.commit(), 0);
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"kb.bin"}));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "whole");
    // No folder: nothing to write into.
    TemporaryFile nowhere(dir.path() / "missing" / "kb.bin");
    EXPECT_NE(nowhere.error(), 0);
    EXPECT_NE(nowhere.write("x"), 0);
    EXPECT_NE(nowhere.commit(), 0);
}

}  // namespace
}  // namespace halvex::platform
