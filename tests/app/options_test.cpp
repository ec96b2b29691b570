// Command-line options and the choice of display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/battery_watch.h"
#include "app/display_check.h"
#include "app/options.h"

namespace halvex::app {
namespace {

// Checks the command line and the choice of display with tables of cases, without creating a
// window. This helper turns a list of strings into the argc and argv that parseOptions() expects,
// with the program name put in front as argument 0. The list is taken by value because argv needs
// writable characters, and the name is inserted before the pointers are collected, since inserting
// could move the strings.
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
        // Rows that leave this out expect the window not to be hidden.
        bool hidden = false;
    };
    // A value may follow as the next argument or after an equals sign, and an empty value is
    // refused like a missing one.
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
        // A refused command line has to give a message; its options are not compared.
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
        {{false, true, false, false, ""}, false, DisplayChoice::Default},
        {{false, false, true, false, ""}, false, DisplayChoice::Default},
        {{true, false, false, false, ""},
         false,
         DisplayChoice::Default},  // the user chose a platform
        {{false, true, false, false, ""},
         true,
         DisplayChoice::Default},  // a picture of the real window
        {{false, false, false, false, ""}, true, DisplayChoice::Offscreen},
        {{false, false, false, false, ""}, false, DisplayChoice::Missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseDisplay(c.env, c.screenshot), c.expected)
            << c.env.qpaPlatformSet << c.env.x11Display << c.env.waylandDisplay << c.screenshot;
    }
}

TEST(DisplayCheckTest, ShownWindowsAskForThePortalThemeUnlessOneIsNamed) {
    const struct {
        bool themeSet;
        bool headless;
        DisplayChoice choice;
        bool portal;
    } cases[] = {
        {false, false, DisplayChoice::Default, true},
        {true, false, DisplayChoice::Default, false},  // the user's or the desktop's theme stays
        {false, true, DisplayChoice::Default, false},  // QT_QPA_PLATFORM=offscreen: no desktop
        {false, false, DisplayChoice::Offscreen, false},
        {false, false, DisplayChoice::Missing, false},
    };
    for (const auto& c : cases) {
        DisplayEnvironment env{false, true, false, c.themeSet, "", c.headless};
        const char* theme = platformThemeFor(env, c.choice);
        EXPECT_EQ(theme != nullptr, c.portal)
            << c.themeSet << c.headless << static_cast<int>(c.choice);
        if (theme) {
            EXPECT_STREQ(theme, "xdgdesktopportal");
        }
    }
}

// Readings of one device in a row and what each one says: a fall to 20 % and to 5 % once
// per fall, nothing at the first reading or while charging, again after a charge.
TEST(BatteryWatchTest, EachLevelIsToldOncePerFall) {
    const struct {
        int percent;
        bool charging;
        int told;
    } readings[] = {
        {15, false, 0},   // the first reading: start-up, nothing to compare with
        {14, false, 0},   // already below 20 when first seen
        {5, false, 5},    //
        {5, false, 0},    // a second read at the same level
        {3, false, 0},    //
        {40, true, 0},    // charging
        {21, false, 0},   //
        {20, false, 20},  // the level itself counts
        {30, false, 0},   //
        {2, false, 5},    // past both at once: the lower one
        {10, true, 0},    // charging says nothing, also when low
        {4, false, 5},    // the charge re-armed 5 %
    };
    BatteryWatch watch;
    for (const auto& r : readings) {
        EXPECT_EQ(watch.reading(1, r.percent, r.charging), r.told) << r.percent;
    }
    // Devices are kept apart, and one that left starts over.
    EXPECT_EQ(watch.reading(2, 50, false), 0);
    EXPECT_EQ(watch.reading(2, 19, false), 20);
    watch.forget(2);
    EXPECT_EQ(watch.reading(2, 50, false), 0);
    EXPECT_EQ(watch.reading(2, 49, false), 0);
}

// XWayland sets DISPLAY in a Wayland session and its root window reads black: the session
// type decides, DISPLAY only when nothing else tells.
TEST(DisplayCheckTest, TheSessionTypeNotDisplayChoosesScreenAndInput) {
    const struct {
        const char* type;
        bool x11;
        bool wayland;
        SessionKind kind;
        const char* platform;  // when no platform is named and windows are shown
    } cases[] = {
        {"wayland", true, true, SessionKind::Wayland, "wayland;xcb"},  // XWayland beside it
        {"wayland", false, true, SessionKind::Wayland, "wayland;xcb"},
        {"x11", true, false, SessionKind::X11, nullptr},
        {"x11", true, true, SessionKind::X11, nullptr},          // a nested compositor in X11
        {"", false, true, SessionKind::Wayland, "wayland;xcb"},  // a headless compositor
        {"tty", true, false, SessionKind::X11, nullptr},
        {"", true, false, SessionKind::X11, nullptr},
        {"", false, false, SessionKind::None, nullptr},
        {"wayland", true, false, SessionKind::Wayland, nullptr},  // no socket: Qt decides
    };
    for (const auto& c : cases) {
        DisplayEnvironment env{false, c.x11, c.wayland, false, c.type};
        EXPECT_EQ(sessionKind(env), c.kind) << c.type << c.x11 << c.wayland;
        const char* platform = qtPlatformFor(env, DisplayChoice::Default);
        EXPECT_STREQ(platform ? platform : "", c.platform ? c.platform : "")
            << c.type << c.x11 << c.wayland;
        env.qpaPlatformSet = true;  // the user's choice stays
        EXPECT_EQ(qtPlatformFor(env, DisplayChoice::Default), nullptr);
        env.qpaPlatformSet = false;
        EXPECT_EQ(qtPlatformFor(env, DisplayChoice::Offscreen), nullptr);
    }
}

}  // namespace
}  // namespace halvex::app
