// Command-line options and the choice of display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/display_check.h"
#include "app/options.h"

namespace halvex::app {
namespace {

bool parse(std::vector<std::string> args, Options& options, std::string& error) {
    args.insert(args.begin(), "halvex");
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(OptionsTest, ProgramOptions) {
    ::unsetenv("HALVEX_EMULATE");
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string screenshot;
        bool verbose;
        bool emulate;
        bool hidden = false;
    };
    const std::vector<Case> cases = {
        {{}, true, "", false, false},
        {{"--screenshot", "shot.png"}, true, "shot.png", false, false},
        {{"--screenshot=out/a b.png", "--verbose"}, true, "out/a b.png", true, false},
        {{"--verbose", "--emulate=keyboard"}, true, "", true, true},
        {{"--screenshot"}, false, "", false, false},
        {{"--screenshot="}, false, "", false, false},
        {{"--loud"}, false, "", false, false},
        {{"--hidden", "--verbose"}, true, "", true, false, true},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        ASSERT_EQ(parse(c.args, options, error), c.ok) << what << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        EXPECT_EQ(options.screenshot, c.screenshot) << what;
        EXPECT_EQ(options.verbose, c.verbose) << what;
        EXPECT_EQ(options.emulate, c.emulate) << what;
        EXPECT_EQ(options.hidden, c.hidden) << what;
    }
    const std::string usage = usageText();
    for (const char* option :
         {"--screenshot FILE", "--verbose", "--emulate", "--version", "--hidden"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(OptionsTest, SdkServerForOneRun) {
    ::unsetenv("HALVEX_EMULATE");
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool on;
        int port;
        std::string address;
    };
    const Case cases[] = {
        {{}, true, false, -1, ""},
        {{"--sdk-server"}, true, true, -1, ""},
        {{"--sdk-server=6743"}, true, true, 6743, ""},
        {{"--sdk-server=65535", "--hidden"}, true, true, 65535, ""},
        {{"--sdk-address=0.0.0.0"}, true, true, -1, "0.0.0.0"},
        {{"--sdk-server=7000", "--sdk-address=::1"}, true, true, 7000, "::1"},
        {{"--sdk-server="}, false, false, -1, ""},
        {{"--sdk-server=0"}, false, false, -1, ""},
        {{"--sdk-server=65536"}, false, false, -1, ""},
        {{"--sdk-server=67x"}, false, false, -1, ""},
        {{"--sdk-server=-1"}, false, false, -1, ""},
        {{"--sdk-address="}, false, false, -1, ""},
        {{"--sdk-server", "6743"}, false, false, -1, ""},  // the port goes after '='
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& a : c.args) {
            what += a + " ";
        }
        Options options;
        std::string error;
        ASSERT_EQ(parse(c.args, options, error), c.ok) << what << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        EXPECT_EQ(options.sdkServer, c.on) << what;
        EXPECT_EQ(options.sdkPort, c.port) << what;
        EXPECT_EQ(options.sdkAddress, c.address) << what;
    }
    EXPECT_NE(usageText().find("--sdk-server[=PORT]"), std::string::npos);
}

TEST(DisplayCheckTest, WindowsNeedADisplayPicturesDoNot) {
    const struct {
        DisplayEnvironment env;
        bool screenshot;
        DisplayChoice expected;
    } cases[] = {
        {{false, true, false}, false, DisplayChoice::Default},
        {{false, false, true}, false, DisplayChoice::Default},
        {{true, false, false}, false, DisplayChoice::Default},  // the user chose a platform
        {{false, true, false}, true, DisplayChoice::Default},   // a picture of the real window
        {{false, false, false}, true, DisplayChoice::Offscreen},
        {{false, false, false}, false, DisplayChoice::Missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseDisplay(c.env, c.screenshot), c.expected)
            << c.env.qpaPlatformSet << c.env.x11Display << c.env.waylandDisplay << c.screenshot;
    }
}

TEST(DisplayCheckTest, ShownWindowsAskForThePortalThemeUnlessOneIsNamed) {
    const struct {
        bool themeSet;
        DisplayChoice choice;
        bool portal;
    } cases[] = {
        {false, DisplayChoice::Default, true},
        {true, DisplayChoice::Default, false},  // the user's or the desktop's theme stays
        {false, DisplayChoice::Offscreen, false},
        {false, DisplayChoice::Missing, false},
    };
    for (const auto& c : cases) {
        DisplayEnvironment env{false, true, false, c.themeSet};
        const char* theme = platformThemeFor(env, c.choice);
        EXPECT_EQ(theme != nullptr, c.portal) << c.themeSet << static_cast<int>(c.choice);
        if (theme) {
            EXPECT_STREQ(theme, "xdgdesktopportal");
        }
    }
}

}  // namespace
}  // namespace halvex::app
