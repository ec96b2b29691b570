// halvexctl updates: the devices present and the application asked about at the
// emulated cloud service, one tab-separated line per item.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "emulator/cloud_service.h"
#include "emulator/emulator.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace halvex::ctl {
namespace {

class CtlUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        env_.set("XDG_CONFIG_HOME", config_.path().string());
        ASSERT_TRUE(service_.start());
        env_.set("HALVEX_CLOUD_URL", service_.baseUrl());
        service_.setOffers({{"Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "0103", "V1.03",
                             "keyboard firmware", "https://x/kb.bin", 7},
                            {"Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1", "0101", "V1.01",
                             "mouse firmware", "https://x/ms.bin", 8},
                            {"Ulvaro_0_ALL_ControlX_1", "10", "V0.1.0", "halvex", "", 1}});
        platform::setHidBackend(emulator_.backend());
    }
    void TearDown() override { platform::setHidBackend(nullptr); }

    int run() {
        CtlOptions options;
        options.command = Command::Updates;
        out_.str({});
        err_.str({});
        return runCommand(options, out_, err_);
    }

    test::ScopedEnv env_;
    testing::TempDir config_;
    emulator::CloudService service_;
    emulator::Emulator emulator_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CtlUpdatesTest, OneLinePerDevicePresentAndTheApplication) {
    emulator_.plug("keyboard");
    emulator_.plug("mouse-receiver");
    emulator_.plug("headset");  // has no update entry
    ASSERT_EQ(run(), kExitOk) << err_.str();
    EXPECT_EQ(out_.str(),
              "MS\tV0101\t-\tup-to-date\thttps://x/ms.bin\n"
              "Gaming device\tV0102\tV0103\tupdate-available\thttps://x/kb.bin\n"
              "AP\tV10\t-\tup-to-date\t-\n");
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The mouse is reached through its receiver: the receiver's version, key number -1.
    EXPECT_TRUE(requests[0].ends_with(
        std::string("app_key=Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1&version=101\0", 58)));
    EXPECT_TRUE(requests[1].ends_with(
        std::string("app_key=Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1&version=102\0", 60)));
}

TEST_F(CtlUpdatesTest, APeripheralItsReceiverCannotReachIsLeftOut) {
    emulator_.plug("mouse-receiver");
    emulator_.mouse().setInReach(false);
    ASSERT_EQ(run(), kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "AP\tV10\t-\tup-to-date\t-\n");
}

TEST_F(CtlUpdatesTest, AServiceThatCannotBeReachedIsStatusFour) {
    emulator_.plug("keyboard");
    service_.stop();
    // The installed versions come from the devices, so the lines are still printed in full and the
    // status alone tells a script that the service failed.
    EXPECT_EQ(run(), kExitNoService);
    EXPECT_EQ(out_.str(),
              "Gaming device\tV0102\t-\tunreachable\t-\n"
              "AP\tV0.1.0\t-\tunreachable\t-\n");
    EXPECT_NE(err_.str().find("could not be reached"), std::string::npos);
}

TEST_F(CtlUpdatesTest, AnyReplyButAValidAnswerIsNoAnswerAndStatusFour) {
    emulator_.plug("keyboard");
    struct Case {
        const char* name;
        emulator::CloudBehaviour behaviour;
    };
    const std::vector<Case> cases = {
        {"404", emulator::CloudBehaviour::NotFound},
        {"broken JSON", emulator::CloudBehaviour::BrokenJson},
        {"huge", emulator::CloudBehaviour::HugeBody},
        {"refused redirect", emulator::CloudBehaviour::Redirect},
        {"nested too deep", emulator::CloudBehaviour::DeepJson},
    };
    for (const Case& c : cases) {
        service_.setBehaviour(c.behaviour);
        EXPECT_EQ(run(), kExitNoService) << c.name;
        EXPECT_EQ(out_.str(),
                  "Gaming device\tV0102\t-\tno-answer\t-\n"
                  "AP\tV0.1.0\t-\tno-answer\t-\n")
            << c.name;
        EXPECT_NE(err_.str().find("no valid answer for 2 items"), std::string::npos) << c.name;
    }
    // An item the service knows nothing of ({}) is not up to date either.
    service_.setBehaviour(emulator::CloudBehaviour::Answer);
    service_.setOffers({});
    EXPECT_EQ(run(), kExitNoService);
    EXPECT_EQ(out_.str(),
              "Gaming device\tV0102\t-\tno-answer\t-\n"
              "AP\tV0.1.0\t-\tno-answer\t-\n");
}

TEST_F(CtlUpdatesTest, TheProgramPrintsTheSameForScripts) {
    const std::string command =
        "env -u HALVEX_EMULATE -u HALVEX_EMULATOR_STATE HALVEX_CLOUD_URL='" + service_.baseUrl() +
        "' '" HALVEXCTL_PATH "' --emulate=keyboard updates 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output,
              "Gaming device\tV0102\tV0103\tupdate-available\thttps://x/kb.bin\n"
              "AP\tV10\t-\tup-to-date\t-\n");
}

TEST(CtlUpdatesOptions, UpdatesTakesNoPath) {
    std::vector<const char*> args = {"halvexctl", "updates"};
    CtlOptions options;
    std::string error;
    ASSERT_TRUE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error));
    EXPECT_EQ(options.command, Command::Updates);
    args.push_back("--path=/p");
    // data() is taken again because push_back() may have moved the array.
    EXPECT_FALSE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error));
    EXPECT_EQ(error, "updates takes no --path");
}

}  // namespace
}  // namespace halvex::ctl
