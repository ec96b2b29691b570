// halvexctl's "profile auto" commands: their words as the operation table checks them, and
// the rules changed without a running Halvex, by its window run hidden in halvexctl: what
// is listed, added, removed and refused, a hostile rules file told and kept aside, and a
// Halvex that holds the single instance without a bus left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ctl/ctl_options.h"
#include "platform/instance_lock.h"
#include "profile/auto_rules.h"
#include "profile/data_paths.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace halvex::ctl {
namespace {

namespace fs = std::filesystem;

TEST(CtlAutoOptions, TheWordsAfterAutoAreCheckedWhenParsed) {
    const struct {
        std::vector<const char*> args;
        const char* member;
        std::vector<std::string> words;
    } good[] = {
        {{"profile", "auto", "list"}, "ListAutoRules", {}},
        {{"--device", "keyboard", "profile", "auto", "add", "Game.exe", "focus", "Shooter"},
         "AddAutoRule",
         {"Game.exe", "focus", "Shooter"}},
        {{"--device", "keyboard", "profile", "auto", "remove", "2"}, "RemoveAutoRule", {"2"}},
        {{"--device", "keyboard", "profile", "auto", "default", "-"}, "SetAutoDefault", {"-"}},
    };
    for (const auto& c : good) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        ASSERT_TRUE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error))
            << c.member << ": " << error;
        ASSERT_EQ(options.command, Command::Operation);
        EXPECT_EQ(options.operation->member, c.member);
        std::vector<std::string> words;
        for (const auto& word : options.words) {
            words.push_back(word.value_or("(kept)"));
        }
        EXPECT_EQ(words, c.words) << c.member;
    }

    const struct {
        std::vector<const char*> args;
        const char* says;
    } bad[] = {
        {{"profile", "auto"}, "unknown command"},
        {{"--device", "keyboard", "profile", "auto", "add", "Game.exe", "runs"}, "needs PROFILE"},
        {{"--device", "keyboard", "profile", "auto", "add", "Game.exe", "always", "P"},
         "runs|focus"},
        {{"--device", "keyboard", "profile", "auto", "add", "game", "runs", ""}, "1 to 255"},
        {{"--device", "keyboard", "profile", "auto", "remove", "0"}, "rule must be from 1"},
        {{"--device", "keyboard", "profile", "auto", "remove", "two"}, "is not a number"},
        {{"profile", "auto", "add", "game", "runs", "P"}, "needs --device"},
        {{"profile", "auto", "default", "P"}, "needs --device"},
        {{"--json", "--device", "keyboard", "profile", "auto", "add", "g", "runs", "P"},
         "--json belongs to the commands that read"},
        {{"profile", "auto", "list", "--emulate"}, "go through Halvex"},
        {{"profile", "auto", "list", "--path", "/dev/hidraw0"}, "go through Halvex"},
    };
    for (const auto& c : bad) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        EXPECT_FALSE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error))
            << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// halvexctl with no Halvex running and no session bus: its hidden window keeps the rules.
// The emulated mouse pad is the one device connected; the keyboard has been set up before
// (its profile list is there) but is away.
class CtlAutoFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"run", "data", "config", "state"}) {
            fs::create_directory(home_.path() / folder);
        }
        fs::permissions(home_.path() / "run", fs::perms::owner_all);
        env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.file("run/none"));
        env_.set("XDG_RUNTIME_DIR", home_.file("run"));
        env_.set("XDG_DATA_HOME", home_.file("data"));
        env_.set("XDG_CONFIG_HOME", home_.file("config"));
        env_.set("HALVEX_EMULATOR_STATE", home_.file("state"));
        env_.set("HALVEX_EMULATE", "mousepad");
        keyboard_ = fs::path(profile::UserDataDir()) / "keyboard";
        fs::create_directories(keyboard_);
        std::ofstream(keyboard_ / "ProfileList.ini")
            << R"({"profilelist": [{"profilename": "profile1", "profileUUID": "1"},
                 {"profilename": "Shooter", "profileUUID": "2"}], "profileselect": 0})";
    }
    // Runs halvexctl with `args`; the exit status and what it wrote.
    std::pair<int, std::string> run(std::vector<std::string> args) {
        args.insert(args.begin(), HALVEXCTL_PATH);
        const testing::TempDir folder;
        test::ChildProcess child;
        EXPECT_TRUE(child.start(args, {}, folder.file("out.txt")));
        const int status = child.wait(std::chrono::seconds(60));
        std::stringstream text;
        text << std::ifstream(folder.file("out.txt")).rdbuf();
        return {status, text.str()};
    }

    testing::TempDir home_;
    test::ScopedEnv env_;
    fs::path keyboard_;
};

TEST_F(CtlAutoFilesTest, RulesAreListedAddedAndRemovedInTheirFile) {
    auto [status, text] =
        run({"--device", "KEYBOARD", "profile", "auto", "add", "Game.exe", "runs", "Shooter"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text, "");
    std::tie(status, text) =
        run({"--device", "keyboard", "profile", "auto", "add", "blender", "focus", "Work"});
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("no profile \"Work\""), std::string::npos) << text;
    std::tie(status, text) =
        run({"--device", "keyboard", "profile", "auto", "default", "profile1"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text, "");
    std::tie(status, text) = run({"--device", "keyboard", "profile", "auto", "list"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text,
              "keyboard\t1\tGame.exe\truns\tShooter\tok\n"
              "keyboard\t2\tblender\tfocus\tWork\tmissing\n"
              "keyboard\tdefault\t-\t-\tprofile1\tok\n");
    // Without --device a list covers the connected devices: the mouse pad, which has none.
    std::tie(status, text) = run({"profile", "auto", "list"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text, "mousepad\tdefault\t-\t-\t-\tok\n");
    // What the program reads.
    const profile::AutoRulesRead read = profile::ReadAutoRules(keyboard_);
    ASSERT_EQ(read.status, profile::AutoRulesRead::Status::Ok);
    EXPECT_EQ(read.rules.defaultProfile, "profile1");
    EXPECT_EQ(read.rules.rules[1],
              (profile::AutoRule{"blender", profile::AutoCondition::Focus, "Work"}));

    std::tie(status, text) = run({"--device", "keyboard", "profile", "auto", "remove", "1"});
    EXPECT_EQ(status, 0) << text;
    std::tie(status, text) = run({"--device", "keyboard", "profile", "auto", "default", "-"});
    EXPECT_EQ(status, 0) << text;
    std::tie(status, text) = run({"--device", "keyboard", "profile", "auto", "list"});
    EXPECT_EQ(text,
              "keyboard\t1\tblender\tfocus\tWork\tmissing\n"
              "keyboard\tdefault\t-\t-\t-\tok\n");

    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"--device", "keyboard", "profile", "auto", "remove", "5"}, 2, "no rule 5"},
        {{"--device", "keyboard", "profile", "auto", "add", "C:\\Game.exe", "runs", "P"},
         2,
         "folder"},
        {{"--device", "toaster", "profile", "auto", "list"}, 2, "toaster"},
        {{"profile", "auto", "add", "x", "runs", "Shooter"}, 2, "--device"},
    };
    for (const auto& c : refused) {
        std::tie(status, text) = run(c.args);
        EXPECT_EQ(status, c.status) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_EQ(profile::ReadAutoRules(keyboard_).rules.rules.size(), 1u);
    // A device keeps at most so many rules.
    profile::AutoRules full;
    full.rules.assign(profile::kMaxAutoRules, {"g", profile::AutoCondition::Runs, "P"});
    ASSERT_TRUE(profile::WriteAutoRules(full, keyboard_));
    std::tie(status, text) =
        run({"--device", "keyboard", "profile", "auto", "add", "g", "runs", "P"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("at most"), std::string::npos) << text;
    EXPECT_EQ(profile::ReadAutoRules(keyboard_).rules, full);
}

TEST_F(CtlAutoFilesTest, AHostileFileIsToldAndKeptAside) {
    std::ofstream(keyboard_ / profile::kAutoRulesFile) << R"({"rules": [{"program": "../sh"}]})";
    auto [status, text] = run({"--device", "keyboard", "profile", "auto", "list"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("refused"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(keyboard_ / (std::string(profile::kAutoRulesFile) + ".unreadable")));
    // Adding then starts a file of its own.
    std::tie(status, text) =
        run({"--device", "keyboard", "profile", "auto", "add", "game", "runs", "Shooter"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(profile::ReadAutoRules(keyboard_).rules.rules.size(), 1u);
}

TEST_F(CtlAutoFilesTest, AHalvexWithoutABusIsNotWrittenBehind) {
    platform::InstanceLock running;
    ASSERT_EQ(running.acquire(home_.file("run"), "Ulvaro Control X.lock"),
              platform::InstanceLock::Result::Acquired);
    auto [status, text] =
        run({"--device", "keyboard", "profile", "auto", "add", "game", "runs", "Shooter"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("cannot be reached"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(keyboard_ / profile::kAutoRulesFile));
}

}  // namespace
}  // namespace halvex::ctl
