// The halvexctl program itself, run the way a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct CtlRun {
    int status = -1;
    std::string out;
};

CtlRun runCtl(const std::string& environment, const std::string& args) {
    const std::string command = "env -u HALVEX_EMULATE -u HALVEX_EMULATOR_STATE " + environment +
                                " '" HALVEXCTL_PATH "' " + args + " 2>&1";
    CtlRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, n);
    }
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Data lengths of the vendor requests of one command in a trace file.
std::set<int> requestLengths(const std::filesystem::path& trace, const std::string& command) {
    std::ifstream in(trace);
    std::set<int> lengths;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string direction, path, id, sumLow, sumHigh, cmd, length;
        fields >> direction >> path >> id >> sumLow >> sumHigh >> cmd >> length;
        if (direction == ">" && path.ends_with("&col04") && cmd == command) {
            lengths.insert(std::stoi(length, nullptr, 16));
        }
    }
    return lengths;
}

// Offsets of the vendor requests of one command in a trace file, in order.
std::vector<int> requestOffsets(const std::filesystem::path& trace, const std::string& command) {
    std::ifstream in(trace);
    std::vector<int> offsets;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string direction, path, id, sumLow, sumHigh, cmd, length, low, high;
        fields >> direction >> path >> id >> sumLow >> sumHigh >> cmd >> length >> low >> high;
        if (direction == ">" && path.ends_with("&col04") && cmd == command) {
            offsets.push_back(std::stoi(high + low, nullptr, 16));
        }
    }
    return offsets;
}

class CtlBinary : public ::testing::Test {
protected:
    std::string traceEnv() const { return "HALVEX_EMULATOR_TRACE='" + trace.string() + "'"; }
    halvex::testing::TempDir dir;
    const std::filesystem::path trace = dir.path() / "trace";
};

TEST_F(CtlBinary, InfoByCableIsOneChunkAndTheKeyTableGoesIn56ByteChunks) {
    CtlRun info = runCtl(traceEnv(), "--emulate=keyboard info");
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("key positions         132"), std::string::npos) << info.out;
    EXPECT_EQ(requestLengths(trace, "03"), std::set<int>{34});
    CtlRun table = runCtl(traceEnv(), "--emulate=keyboard keytable");
    ASSERT_EQ(table.status, 0) << table.out;
    // 396 bytes: seven chunks of 56 and one of 4.
    EXPECT_EQ(requestLengths(trace, "07"), (std::set<int>{56, 4}));
}

TEST_F(CtlBinary, ThroughTheReceiverChunksAre24Bytes) {
    CtlRun info = runCtl(traceEnv(), "--emulate=keyboard-receiver info");
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("keyboard (receiver)"), std::string::npos) << info.out;
    EXPECT_EQ(requestLengths(trace, "03"), (std::set<int>{24, 10}));
    CtlRun table = runCtl(traceEnv(), "--emulate=mouse-receiver keytable");
    ASSERT_EQ(table.status, 0) << table.out;
    EXPECT_EQ(requestLengths(trace, "07"), (std::set<int>{24}));  // 48 bytes
}

TEST_F(CtlBinary, PagesAreReadAtPageTimes512InReceiverChunks) {
    CtlRun pages = runCtl(traceEnv(), "--emulate=keyboard-receiver pages");
    ASSERT_EQ(pages.status, 0) << pages.out;
    EXPECT_NE(pages.out.find("  page 7: all black\n"), std::string::npos) << pages.out;
    // 396 bytes of each page: sixteen chunks of 24 and one of 12.
    EXPECT_EQ(requestLengths(trace, "0a"), (std::set<int>{24, 12}));
    std::vector<int> expected;
    for (int page = 0; page < 8; ++page) {
        for (int at = 0; at < 396; at += 24) {
            expected.push_back(page * 512 + at);
        }
    }
    EXPECT_EQ(requestOffsets(trace, "0a"), expected);
}

// Per device in `text`: the column where the values of its label lines start, or -1
// when a label line has no value column (its label runs into the value). Label lines
// are "  label  value"; labels hold single spaces only, so the first double space ends
// one. The raw dump that follows "  raw (" is not label lines.
std::vector<std::vector<int>> valueColumns(const std::string& text) {
    std::vector<std::vector<int>> devices;
    bool inDump = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            continue;
        }
        if (line[0] != ' ') {
            devices.emplace_back();
            inDump = false;
            continue;
        }
        if (line.rfind("  raw (", 0) == 0) {
            inDump = true;
        }
        if (inDump || devices.empty()) {
            continue;
        }
        const auto labelEnd = line.find("  ", 2);
        const auto value = line.find_first_not_of(' ', labelEnd);
        const bool separated = line.rfind("  ", 0) == 0 && line[2] != ' ' &&
                               labelEnd != std::string::npos && value != std::string::npos;
        devices.back().push_back(separated ? static_cast<int>(value) : -1);
    }
    return devices;
}

TEST_F(CtlBinary, EveryValueStartsInOneColumnAfterItsLabel) {
    for (const char* command : {"info", "settings"}) {
        SCOPED_TRACE(command);
        CtlRun run = runCtl("", std::string("--emulate=keyboard,mouse ") + command);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto devices = valueColumns(run.out);
        ASSERT_EQ(devices.size(), 2u) << run.out;
        for (const auto& columns : devices) {
            ASSERT_GE(columns.size(), 3u) << run.out;
            for (int column : columns) {
                EXPECT_GT(column, 0) << "a label runs into its value:\n" << run.out;
                EXPECT_EQ(column, columns.front()) << "values out of column:\n" << run.out;
            }
        }
    }
}

TEST_F(CtlBinary, EnvironmentSelectsTheEmulationAndErrorsExitNonZero) {
    CtlRun list = runCtl("HALVEX_EMULATE=mousepad", "list");
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("type 3 mouse pad  role 0 command"), std::string::npos) << list.out;
    CtlRun usage = runCtl("", "--emulate=keyboard bogus");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.out.find("unknown command \"bogus\""), std::string::npos) << usage.out;
    CtlRun wrongPath = runCtl("", "--emulate=keyboard settings --path /emulated/hidraw7#nothing");
    EXPECT_EQ(wrongPath.status, 3) << wrongPath.out;
}

// Without a running Halvex (no session bus at all, or none with Halvex on it) and with
// no catalogued device present the device commands say so and exit 3; no bus daemon is
// started for them.
TEST_F(CtlBinary, DeviceCommandsWithoutHalvexExitThree) {
    const halvex::testing::TempDir runtime;
    for (const std::string& environment :
         {std::string("-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=") + runtime.path().string(),
          std::string("DBUS_SESSION_BUS_ADDRESS=unix:path=") +
              (runtime.path() / "none").string()}) {
        for (const char* command : {"profile list", "lighting set 2 --speed 4", "apply"}) {
            CtlRun run = runCtl(environment, command);
            EXPECT_EQ(run.status, 3) << environment << " " << command << "\n" << run.out;
            EXPECT_NE(run.out.find("Halvex is not running"), std::string::npos) << run.out;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

// Without a running Halvex the device commands are made by Halvex's window run hidden in
// halvexctl, on the emulation HALVEX_EMULATE names; no session bus is there, so the
// single instance is the lock file in the runtime folder.
class CtlDirect : public CtlBinary {
protected:
    void SetUp() override {
        for (const char* folder : {"run", "data", "config", "state"}) {
            std::filesystem::create_directory(dir.path() / folder);
        }
        std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);
    }
    CtlRun direct(const std::string& emulate, const std::string& args) {
        const auto in = [this](const char* folder) {
            return "'" + (dir.path() / folder).string() + "'";
        };
        return runCtl("-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + in("run") +
                          " XDG_DATA_HOME=" + in("data") + " XDG_CONFIG_HOME=" + in("config") +
                          " HALVEX_EMULATOR_STATE=" + in("state") + " HALVEX_EMULATE=" + emulate,
                      args);
    }
    // Everything the emulated keyboard keeps, and the files of its profiles.
    std::map<std::string, std::string> kept() const {
        std::map<std::string, std::string> files;
        for (const char* folder : {"state", "data/Ulvaro Control X/keyboard"}) {
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(dir.path() / folder)) {
                if (entry.is_regular_file()) {
                    std::stringstream text;
                    text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
                    files[entry.path().string()] = text.str();
                }
            }
        }
        return files;
    }
};

TEST_F(CtlDirect, WritesTheKeyboardWithoutHalvexAndKeepsTheExitStatuses) {
    CtlRun run = direct("keyboard", "lighting set 2 --speed 4");
    ASSERT_EQ(run.status, 0) << run.out;
    CtlRun settings = runCtl("HALVEX_EMULATOR_STATE='" + (dir.path() / "state").string() + "'",
                             "--emulate=keyboard settings");
    ASSERT_EQ(settings.status, 0) << settings.out;
    EXPECT_NE(settings.out.find("lighting mode             2"), std::string::npos) << settings.out;
    EXPECT_NE(settings.out.find("speed                     4 (byte 3 = 0)"), std::string::npos)
        << settings.out;

    // The profile was saved: the next run finds it.
    run = direct("keyboard", "profile list");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "keyboard\tprofile1\tcurrent\n");

    // Refusals change nothing on the device or in the profiles.
    const auto before = kept();
    const struct {
        const char* emulate;
        const char* args;
        int status;
        const char* says;
    } refused[] = {
        {"keyboard", "profile switch profile9", 2, "no profile called \"profile9\""},
        {"keyboard", "lighting set 40", 2, "not in the device's list"},
        {"keyboard", "--device mouse apply", 3, "no connected device is called \"mouse\""},
        {"headset", "lighting set 5", 2, "not offered"},
    };
    for (const auto& c : refused) {
        run = direct(c.emulate, c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << ": " << run.out;
    }
    EXPECT_EQ(kept(), before);
}

}  // namespace
