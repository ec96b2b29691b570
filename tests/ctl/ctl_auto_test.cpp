// halvexctl's "profile auto" words, and the commands on the rules files when no Halvex
// runs: what is listed, added, removed and refused, and a Halvex that holds the single
// instance without a bus left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ctl/ctl_auto.h"
#include "ctl/ctl_options.h"
#include "platform/instance_lock.h"
#include "profile/auto_rules.h"
#include "profile/data_paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace halvex::ctl {
namespace {

namespace fs = std::filesystem;

TEST(CtlAutoOptions, TheWordsAfterAutoAreCheckedWhenParsed) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        const char* says;
    } cases[] = {
        {{"profile", "auto", "list"}, true, ""},
        {{"--device", "keyboard", "profile", "auto", "add", "Game.exe", "focus", "Shooter"},
         true,
         ""},
        {{"--device", "keyboard", "profile", "auto", "remove", "2"}, true, ""},
        {{"--device", "keyboard", "profile", "auto", "default", "-"}, true, ""},
        {{"profile", "auto"}, false, "profile auto takes"},
        {{"profile", "auto", "add", "Game.exe", "runs"}, false, "profile auto takes"},
        {{"profile", "auto", "add", "Game.exe", "always", "P"}, false, "\"runs\" or \"focus\""},
        {{"profile", "auto", "add", "C:\\Game.exe", "runs", "P"}, false, "folder"},
        {{"profile", "auto", "add", "game", "runs", ""}, false, "no profile name"},
        {{"profile", "auto", "remove", "0"}, false, "rule's number"},
        {{"profile", "auto", "remove", "two"}, false, "rule's number"},
        {{"profile", "auto", "list", "--emulate"}, false, "go through Halvex"},
        {{"profile", "auto", "list", "--path", "/dev/hidraw0"}, false, "go through Halvex"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        EXPECT_EQ(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error), c.ok)
            << args.back() << ": " << error;
        if (c.ok) {
            EXPECT_EQ(options.command, Command::ProfileAuto);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    AutoRequest request;
    std::string error;
    ASSERT_TRUE(parseAutoOperands({"default", "-"}, request, error));
    EXPECT_EQ(request.verb, AutoRequest::Verb::Default);
    EXPECT_EQ(request.profile, "");
}

class CtlAutoFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("XDG_DATA_HOME", home_.file("data"));
        env_.set("XDG_RUNTIME_DIR", home_.file("run"));
        fs::create_directories(home_.path() / "run");
        keyboard_ = fs::path(profile::UserDataDir()) / "keyboard";
        fs::create_directories(keyboard_);
        std::ofstream(keyboard_ / "ProfileList.ini")
            << R"({"profilelist": [{"profilename": "profile1", "profileUUID": "1"},
                 {"profilename": "Shooter", "profileUUID": "2"}], "profileselect": 0})";
    }
    // Runs halvexctl's words on the files; the exit status and what it wrote.
    std::pair<int, std::string> run(std::vector<const char*> args) {
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        EXPECT_TRUE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error))
            << error;
        std::ostringstream out;
        std::ostringstream err;
        const int status = runAutoOnFiles(options, out, err);
        return {status, out.str() + err.str()};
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
    // Only the keyboard has been seen: a list covers it alone.
    std::tie(status, text) = run({"profile", "auto", "list"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text,
              "keyboard\t1\tGame.exe\truns\tShooter\tok\n"
              "keyboard\t2\tblender\tfocus\tWork\tmissing\n"
              "keyboard\tdefault\t-\t-\tprofile1\tok\n");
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
        std::vector<const char*> args;
        int status;
        const char* says;
    } refused[] = {
        {{"--device", "keyboard", "profile", "auto", "remove", "5"}, 2, "no rule 5"},
        {{"--device", "toaster", "profile", "auto", "list"}, 3, "toaster"},
        {{"profile", "auto", "add", "x", "runs", "Shooter"}, 2, "--device"},
    };
    for (const auto& c : refused) {
        std::tie(status, text) = run(c.args);
        EXPECT_EQ(status, c.status) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    // A device keeps at most so many rules.
    for (size_t i = 1; i < profile::kMaxAutoRules; ++i) {
        ASSERT_EQ(run({"--device", "keyboard", "profile", "auto", "add", "g", "runs", "P"}).first,
                  0);
    }
    std::tie(status, text) =
        run({"--device", "keyboard", "profile", "auto", "add", "g", "runs", "P"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("at most"), std::string::npos) << text;
    EXPECT_EQ(profile::ReadAutoRules(keyboard_).rules.rules.size(), profile::kMaxAutoRules);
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
