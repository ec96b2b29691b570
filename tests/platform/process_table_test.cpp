// Programs named as users know them, from a process folder laid out like /proc, and the
// watch that reads it at a pace only while it has programs to look for.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_table.h"
#include "platform/process_watch.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace halvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A process folder of the test's own: one sub-folder per process with the three entries
// the table reads.
class FakeProc {
public:
    // `exe` empty leaves the link out, as for a kernel thread or another user's process
    // whose link cannot be read.
    void add(int pid, const std::string& exe, const std::string& comm,
             const std::string& commandLine) {
        const fs::path folder = dir_.path() / std::to_string(pid);
        fs::create_directories(folder);
        setExe(pid, exe);
        std::ofstream(folder / "comm") << comm << '\n';
        std::ofstream(folder / "cmdline", std::ios::binary) << commandLine;
    }
    void setExe(int pid, const std::string& exe) {
        const fs::path link = dir_.path() / std::to_string(pid) / "exe";
        fs::remove(link);
        if (!exe.empty()) {
            fs::create_symlink(exe, link);  // never followed, only read
        }
    }
    void remove(int pid) { fs::remove_all(dir_.path() / std::to_string(pid)); }
    std::string root() const { return dir_.path().string(); }

private:
    testing::TempDir dir_;
};

TEST(ProcessNamesTest, WindowsExecutablesOfCommandLines) {
    const struct {
        std::string commandLine;
        std::vector<std::string> names;
    } cases[] = {
        // Wine rewrites a game's command line to its Windows path.
        {"C:\\Games\\Game.exe\0"s, {"Game.exe"}},
        {"/usr/bin/wine64\0Z:\\home\\u\\My Game\\Shooter.EXE\0-windowed\0"s, {"Shooter.EXE"}},
        // Proton's launcher names the executable with a Linux path.
        {"python3\0/opt/steam/Proton 8.0/proton\0waitforexitandrun\0/opt/steam/common/Game/Game.exe\0"s,
         {"Game.exe"}},
        // Arguments joined with spaces, as some programs rewrite them.
        {"C:\\Program Files\\Game\\Game.exe -dx11 C:\\x\\launcher.exe"s,
         {"Game.exe", "launcher.exe"}},
        {"notepad.exe.bak\0game.exec\0.exe\0\\.exe\0"s, {}},
        {"a.exe\0A\\a.exe\0"s, {"a.exe"}},
        {""s, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsExecutables(c.commandLine), c.names) << c.commandLine;
    }
}

TEST(ProcessNamesTest, ProgramsMatchTheNamesUsersSee) {
    const ProcessNames native{1, "supertuxkart", "supertuxkart", {}};
    const ProcessNames script{2, "python3.11", "mygame", {}};
    const ProcessNames otherUser{3, "", "steamwebhelper", {}};
    const ProcessNames longName{4, "", "averyveryverylo", {}};
    const ProcessNames wine{5, "wine64-preloader", "Game.exe", {"Game.exe"}};
    const struct {
        std::string program;
        const ProcessNames& process;
        bool matches;
    } cases[] = {
        {"supertuxkart", native, true},
        {"SuperTuxKart", native, true},
        {"supertux", native, false},
        {"", native, false},
        // The kernel's name counts only when the executable cannot be seen.
        {"mygame", script, false},
        {"python3.11", script, true},
        {"steamwebhelper", otherUser, true},
        // A kernel name is cut to 15 bytes: it stands for the longer names it starts.
        {"averyveryverylongname", longName, true},
        {"averyveryverylo", longName, true},
        {"averyveryverylx", longName, false},
        {"Game.exe", wine, true},
        {"game.EXE", wine, true},
        {"Game", wine, false},
        {"wine64-preloader", wine, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramMatches(c.program, c.process), c.matches)
            << c.program << " / pid " << c.process.pid;
    }
    EXPECT_EQ(ShownNames(wine), (std::vector<std::string>{"wine64-preloader", "Game.exe"}));
    EXPECT_EQ(ShownNames(otherUser), (std::vector<std::string>{"steamwebhelper"}));
}

TEST(ProcessTableTest, ReadsTheFolderAndOnlyTheNamesOfNewProcesses) {
    FakeProc proc;
    proc.add(100, "/usr/bin/alpha", "alpha", "alpha\0--fast\0"s);
    proc.add(200, "", "kworker/0:1", "");  // a kernel thread
    proc.add(300, "", "steamwebhelper", "/opt/steam/steamwebhelper\0"s);
    proc.add(400, "/usr/bin/wine64-preloader (deleted)", "Game.exe", "C:\\Games\\Game.exe\0"s);
    // Proton's launcher names the game too, but it is not the game.
    proc.add(600, "/usr/bin/python3", "python3", "python3\0proton\0run\0/opt/Game.exe\0"s);
    fs::create_directories(fs::path(proc.root()) / "self");
    fs::create_directories(fs::path(proc.root()) / "12ab");

    ProcessTable table(proc.root());
    EXPECT_TRUE(table.refresh());
    EXPECT_EQ(table.size(), 4u);
    for (const char* program : {"alpha", "steamwebhelper", "Game.exe", "wine64-preloader"}) {
        EXPECT_TRUE(table.runs(program)) << program;
    }
    EXPECT_FALSE(table.runs("kworker/0:1"));
    EXPECT_EQ(table.namesRead(), 5u);

    proc.remove(400);
    EXPECT_TRUE(table.refresh());
    EXPECT_FALSE(table.runs("Game.exe"));
    // A new process is read when it is still there at the next refresh; one that lived
    // less is never read.
    proc.add(500, "/usr/bin/beta", "beta", "beta\0"s);
    proc.add(700, "/usr/bin/moment", "moment", "moment\0"s);
    EXPECT_FALSE(table.refresh());
    EXPECT_FALSE(table.runs("beta"));
    const uint64_t before = table.namesRead();
    proc.remove(700);
    EXPECT_TRUE(table.refresh());
    EXPECT_TRUE(table.runs("beta"));
    EXPECT_FALSE(table.runs("moment"));
    EXPECT_EQ(table.namesRead(), before + 4);  // 500 for the first time, 100, 300 and 600 again
    EXPECT_EQ(table.size(), 4u);
}

TEST(ProcessTableTest, AProcessIsReadAgainLessAndLessOftenThenNoMore) {
    FakeProc proc;
    proc.add(100, "/usr/bin/alpha", "alpha", "alpha\0"s);
    proc.add(200, "", "kworker/0:1", "");  // read once: a kernel thread starts nothing
    ProcessTable table(proc.root());
    std::vector<uint64_t> readAt;
    uint64_t read = 0;
    for (uint64_t refresh = 1; refresh <= 200; ++refresh) {
        table.refresh();
        if (table.namesRead() != read) {
            readAt.push_back(refresh);
            read = table.namesRead();
        }
    }
    EXPECT_EQ(readAt, (std::vector<uint64_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(read, 6u);
}

TEST(ProcessTableTest, AProgramStartedRightAfterAForkIsSeen) {
    FakeProc proc;
    proc.add(100, "/usr/bin/launcher", "launcher", "launcher\0"s);
    ProcessTable table(proc.root());
    table.refresh();
    // The forked child starts the game before the next refresh.
    proc.setExe(100, "/opt/game/game");
    EXPECT_TRUE(table.refresh());
    EXPECT_TRUE(table.runs("game"));
    EXPECT_FALSE(table.runs("launcher"));
    // A launch script that starts its game later in its own place is seen too.
    for (int i = 0; i < 8; ++i) {
        table.refresh();
    }
    proc.setExe(100, "/opt/game/game.x86_64");
    while (!table.runs("game.x86_64") && table.refreshCount() < 16) {
        table.refresh();
    }
    EXPECT_TRUE(table.runs("game.x86_64"));
}

TEST(ProcessTableTest, AFolderThatCannotBeReadEmptiesTheTable) {
    auto proc = std::make_unique<FakeProc>();
    proc->add(100, "/usr/bin/alpha", "alpha", "alpha\0"s);
    ProcessTable table(proc->root());
    ASSERT_TRUE(table.refresh());
    const std::string root = proc->root();
    proc.reset();
    EXPECT_TRUE(table.refresh());
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.refresh());
    EXPECT_FALSE(ReadProcessNames(root, 100));
}

TEST(ProcessTableTest, ReadsOneProcessAndThisOne) {
    FakeProc proc;
    proc.add(400, "/usr/bin/wine64-preloader", "Game.exe", "C:\\Games\\Game.exe\0"s);
    proc.add(200, "", "kworker/0:1", "");
    const auto wine = ReadProcessNames(proc.root(), 400);
    ASSERT_TRUE(wine);
    EXPECT_EQ(*wine, (ProcessNames{400, "wine64-preloader", "", {"Game.exe"}}));
    EXPECT_FALSE(ReadProcessNames(proc.root(), 200));
    EXPECT_FALSE(ReadProcessNames(proc.root(), 999));

    const auto self = ReadProcessNames(kProcRoot, static_cast<int>(::getpid()));
    ASSERT_TRUE(self);
    const std::string own = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(self->exe, own);
    EXPECT_TRUE(self->windows.empty());
}

// A real Wine loader whose command line names the game: the Windows name counts.
TEST(ProcessTableTest, ARealWineProcessIsKnownByTheExecutableItsCommandLineNames) {
    const std::string bash = test::findProgram("bash");
    if (bash.empty()) {
        GTEST_SKIP() << "bash is not installed";
    }
    testing::TempDir bin;
    const fs::path loader = bin.path() / "wine64-preloader";
    fs::copy_file(test::findProgram("sleep"), loader);
    test::ChildProcess child;
    ASSERT_TRUE(child.start(
        {bash, "-c", "exec -a 'Z:\\games\\Halvex Probe.exe' '" + loader.string() + "' 30"}, {}));
    ProcessTable table;
    ASSERT_TRUE(halvex::test::waitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a watch's pace
            table.refresh();
            return table.runs("halvex probe.EXE");
        },
        std::chrono::seconds(5)));
    const auto names = ReadProcessNames(kProcRoot, child.pid());
    ASSERT_TRUE(names);
    EXPECT_EQ(names->exe, "wine64-preloader");
    EXPECT_EQ(names->windows, (std::vector<std::string>{"Halvex Probe.exe"}));
    child.stop(SIGTERM);
    table.refresh();
    EXPECT_FALSE(table.runs("Halvex Probe.exe"));
}

class ProcessWatchTest : public ::testing::Test {
protected:
    std::vector<std::vector<std::string>> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    bool reportCountIs(size_t count) {
        return halvex::test::waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                return reports_.size() >= count;
            },
            std::chrono::seconds(5));
    }

    FakeProc proc_;
    std::mutex mutex_;
    std::vector<std::vector<std::string>> reports_;
    ProcessWatch watch_{[this](const std::vector<std::string>& running) {
                            std::lock_guard lock(mutex_);
                            reports_.push_back(running);
                        },
                        proc_.root(), std::chrono::milliseconds(20)};
};

TEST_F(ProcessWatchTest, TellsWhenWatchedProgramsStartAndEnd) {
    proc_.add(100, "/usr/bin/alpha", "alpha", "alpha\0"s);
    watch_.watch({"beta", "alpha"});
    ASSERT_TRUE(reportCountIs(1));
    EXPECT_EQ(reports().back(), (std::vector<std::string>{"alpha"}));

    proc_.add(200, "/usr/bin/beta", "beta", "beta\0"s);
    ASSERT_TRUE(reportCountIs(2));
    EXPECT_EQ(reports().back(), (std::vector<std::string>{"beta", "alpha"}));
    // Other programs coming and going change nothing that is told.
    proc_.add(300, "/usr/bin/gamma", "gamma", "gamma\0"s);
    const uint64_t refreshes = watch_.refreshCount();
    ASSERT_TRUE(halvex::test::waitFor([&] { return watch_.refreshCount() > refreshes + 3; },
                                      std::chrono::seconds(5)));
    EXPECT_EQ(reports().size(), 2u);

    proc_.remove(100);
    ASSERT_TRUE(reportCountIs(3));
    EXPECT_EQ(reports().back(), (std::vector<std::string>{"beta"}));
    // A new list is looked at at once.
    watch_.watch({"gamma"});
    ASSERT_TRUE(reportCountIs(4));
    EXPECT_EQ(reports().back(), (std::vector<std::string>{"gamma"}));
}

TEST_F(ProcessWatchTest, NothingIsReadWithoutProgramsToLookFor) {
    proc_.add(100, "/usr/bin/alpha", "alpha", "alpha\0"s);
    watch_.watch({});
    EXPECT_FALSE(watch_.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(watch_.refreshCount(), 0u);
    EXPECT_TRUE(reports().empty());

    watch_.watch({"alpha"});
    ASSERT_TRUE(reportCountIs(1));
    EXPECT_TRUE(watch_.running());
    watch_.watch({});
    EXPECT_FALSE(watch_.running());
    const uint64_t refreshes = watch_.refreshCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(watch_.refreshCount(), refreshes);
}

}  // namespace
}  // namespace halvex::platform
