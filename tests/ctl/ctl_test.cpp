#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <array>
#include <cctype>
#include <initializer_list>
#include <map>
#include <sstream>
#include <utility>

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "emulator/emulator.h"

namespace halvex::ctl {
namespace {

using emulator::FaultPlan;
using emulator::PeripheralPath;

// A failed parse is recorded without ending the test, and the caller still gets the options. They
// are new on each call, so no field survives from an earlier command line.
CtlOptions parsed(std::vector<const char*> args) {
    args.insert(args.begin(), "halvexctl");
    CtlOptions options;
    std::string error;
    EXPECT_TRUE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error))
        << error;
    return options;
}

TEST(CtlOptions, ParsesCommandsPathsAndEmulation) {
    auto o = parsed({"--emulate=mouse-receiver", "info", "--path", "/dev/hidraw3#x"});
    EXPECT_EQ(o.command, Command::Info);
    EXPECT_TRUE(o.emulate);
    EXPECT_EQ(o.peripherals, std::vector<std::string>{"mouse-receiver"});
    EXPECT_EQ(o.path, "/dev/hidraw3#x");
    o = parsed({"--path=/p", "keytable"});
    EXPECT_EQ(o.command, Command::KeyTable);
    EXPECT_EQ(o.path, "/p");
    EXPECT_FALSE(o.emulate);
    EXPECT_EQ(parsed({"pages"}).command, Command::Pages);

    // Refused in turn: no command, an unknown command, two commands, an unknown peripheral, --path
    // without its value, --path with list, and an unknown option.
    const std::vector<std::vector<const char*>> bad = {
        {},         {"frobnicate"},        {"info", "settings"},  {"--emulate=toaster", "info"},
        {"--path"}, {"list", "--path=/p"}, {"--verbose", "list"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        EXPECT_FALSE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error));
        EXPECT_FALSE(error.empty());
    }
}

// The words given for each argument of the parsed operation, "-" for one left out.
std::vector<std::string> givenWords(const CtlOptions& o) {
    std::vector<std::string> words;
    for (const auto& word : o.words) {
        words.push_back(word.value_or("-"));
    }
    return words;
}

TEST(CtlOptions, ParsesTheCommandsHandedToHalvex) {
    const struct {
        std::vector<const char*> args;
        const char* member;
        std::vector<std::string> words;
        const char* device;
    } good[] = {
        {{"lighting", "set", "2", "--speed", "4", "--colour=A0b0C0"},
         "SetLighting",
         {"2", "-", "4", "A0b0C0"},
         ""},
        {{"lighting", "set", "wave", "--brightness", "0"},
         "SetLighting",
         {"wave", "0", "-", "-"},
         ""},
        {{"lighting", "set", "--brightness", "3"}, "SetLighting", {"-", "3", "-", "-"}, ""},
        {{"--device=mouse", "profile", "switch", "My profile"},
         "SwitchProfile",
         {"My profile"},
         "mouse"},
        {{"profile", "list"}, "ListProfiles", {}, ""},
        {{"apply", "--device", "keyboard"}, "Apply", {}, "keyboard"},
        {{"keys", "set", "F5", "macro:3"}, "SetKey", {"F5", "macro:3"}, ""},
        {{"dpi", "set", "2", "--dpi", "1600", "--enabled", "off"},
         "SetDpiStage",
         {"2", "1600", "off", "-"},
         ""},
        {{"keyboard", "set", "--report-rate", "1000", "--sleep=never"},
         "SetKeyboardSettings",
         {"1000", "-", "never", "-", "-"},
         ""},
        {{"eq", "bands", "1,2,3,4,5,6,7,8,9,-10"},
         "SetEqualizerBands",
         {"1,2,3,4,5,6,7,8,9,-10"},
         ""},
        {{"--json", "--device", "headset", "lighting", "list"}, "ListEffects", {}, "headset"},
    };
    for (const auto& c : good) {
        const CtlOptions o = parsed(c.args);
        ASSERT_EQ(o.command, Command::Operation) << c.member;
        ASSERT_NE(o.operation, nullptr) << c.member;
        EXPECT_EQ(o.operation->member, c.member);
        EXPECT_EQ(givenWords(o), c.words) << c.member;
        EXPECT_EQ(o.device, c.device) << c.member;
    }

    const std::vector<std::vector<const char*>> bad = {
        {"profile"},
        {"profile", "switch"},
        {"profile", "list", "extra"},
        {"lighting", "set", "-1"},
        {"lighting", "get", "2"},
        {"lighting", "set", "2", "--brightness", "5"},
        {"lighting", "set", "2", "--speed"},
        {"lighting", "set", "2", "--colour", "#a0b0c"},
        {"lighting", "set", "2", "--colour", "a0b0c"},
        {"lighting", "set", "2", "--width", "3"},
        {"apply", "now"},
        {"apply", "--json"},
        {"info", "--speed", "2"},
        {"--device", "", "apply"},
        {"--emulate", "apply"},
        {"--path", "/p", "profile", "list"},
        {"dpi", "set", "6"},
        {"dpi", "set", "1", "--enabled", "maybe"},
        {"keyboard", "set", "--report-rate", "300"},
        {"eq", "bands", "1,2,3"},
        {"eq", "bands", "1,2,3,4,5,6,7,8,9,21"},
        {"list", "--device", "mouse"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), "halvexctl");
        CtlOptions options;
        std::string error;
        EXPECT_FALSE(parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error))
            << args[1] << " " << (args.size() > 2 ? args[2] : "");
        EXPECT_FALSE(error.empty());
    }
}

class CtlTest : public ::testing::Test {
protected:
    // The backend is global to the process while the emulator belongs to the fixture. TearDown()
    // has to clear it before the emulator is destroyed, or a later test could reach a dead object.
    void SetUp() override { platform::setHidBackend(emulator.backend()); }
    void TearDown() override { platform::setHidBackend(nullptr); }

    // An empty path means that no device is singled out, so info, settings, keytable and pages
    // choose from what is plugged in.
    int run(Command command, std::string path = {}) {
        CtlOptions options;
        options.command = command;
        options.path = std::move(path);
        out.str({});
        err.str({});
        return runCommand(options, out, err);
    }

    // The member shares its name with the namespace. In front of :: the compiler ignores
    // variables, so emulator::Region in a test body still means the namespace.
    emulator::Emulator emulator;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CtlTest, ListShowsCataloguedInterfacesOnly) {
    emulator.plug("keyboard");
    emulator.plug("mouse-receiver");
    emulator.plug("headset");
    ASSERT_EQ(run(Command::List), kExitOk) << err.str();
    EXPECT_EQ(out.str(),
              "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col03  type 1 keyboard (cable)  "
              "role 255 notification  device keyboard\n"
              "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col04  type 1 keyboard (cable)  "
              "role 0 command  device keyboard\n"
              "/emulated/hidraw3#vid_320f&pid_221d&mi_01&col03  type 6 mouse (receiver)  "
              "role 255 notification  device mouse\n"
              "/emulated/hidraw3#vid_320f&pid_221d&mi_01&col04  type 6 mouse (receiver)  "
              "role 0 command  device mouse\n"
              "/emulated/hidraw4#vid_0c76&pid_1630&mi_03  type 7 headset  role 0 command  "
              "device headset\n");
}

TEST_F(CtlTest, ANodeThatMayNotBeOpenedIsSaidWithTheRulesPlace) {
    emulator.backend()->setAccessDenied(0x320F, 0x5055, true);
    emulator.plug("keyboard");
    for (const Command command : {Command::List, Command::Info}) {
        EXPECT_EQ(run(command), kExitNoDevice);
        EXPECT_EQ(err.str().find("no catalogued"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("/emulated/hidraw1 belongs to a catalogued device but may not "
                                 "be opened: the udev rule /usr/lib/udev/rules.d/60-halvex.rules"),
                  std::string::npos)
            << err.str();
    }
    // Beside a device it may open, the refused one is still said.
    emulator.plug("mouse");
    EXPECT_EQ(run(Command::List), kExitOk) << err.str();
    EXPECT_NE(out.str().find("pid_50ef"), std::string::npos);
    EXPECT_NE(err.str().find("may not be opened"), std::string::npos);
}

TEST_F(CtlTest, InfoDecodesTheBlockOfEveryPeripheral) {
    emulator.plug("keyboard-receiver");
    emulator.plug("mouse");
    ASSERT_EQ(run(Command::Info), kExitOk) << err.str();
    const std::string text = out.str();
    for (const char* expected : {
             "/emulated/hidraw1#vid_320f&pid_5088&mi_01&col04  keyboard (receiver)\n",
             "  key positions         132\n",
             "  macro capacity        4096 bytes (32 x 128)\n",
             "  link state            0\n",
             "/emulated/hidraw3#vid_320f&pid_50ef&mi_01&col04  mouse (cable)\n",
             "  sensor                13093\n",
             "  highest DPI step      83\n",
             "    0020  07 00\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
    }
}

TEST_F(CtlTest, SettingsShowTheActiveProfilesBlock) {
    emulator.plug("keyboard");
    // Leaving profile 0 active would not show which block is read. With profile 2 the raw dump
    // must start at offset 128, which is 2 blocks of 64 bytes.
    ASSERT_TRUE(emulator.keyboard().switchProfile(2));
    ASSERT_EQ(run(Command::Settings), kExitOk) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("  active profile            2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  colour                    #0000ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  sleep                     300 s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  raw (64 bytes at offset 128)\n    0000  00 03 04 02"), std::string::npos)
        << text;
}

TEST_F(CtlTest, MouseSettingsDecodeStagesInDpiAndTheScreen) {
    emulator.plug("mouse");
    // Stage 2 with its own Y step, and a lift-off correction, as a host might write them.
    emulator.mouse().withFirmware([](emulator::Firmware& firmware) {
        auto settings = firmware.mutableRegion(emulator::Region::Settings);
        // Stage records start at offset 14 and take 9 bytes each, so stage 2 starts at 14 + 18 =
        // 32. Its X/Y flag is then byte 33 and its Y step byte 36.
        settings[14 + 2 * 9 + 1] = 1;   // separate X and Y
        settings[14 + 2 * 9 + 4] = 50;  // Y step 50: 5300 DPI on the emulated sensor
        settings[64] = 2;
        settings[65] = 8;
        return 0;
    });
    ASSERT_EQ(run(Command::Settings), kExitOk) << err.str();
    const std::string text = out.str();
    // DPI cannot be worked out from the step with one factor: steps 3 and 15 give 400 and 1600,
    // which is (step + 1) x 100, but step 50 gives 5300 and step 56 gives 6500. A Y step is
    // expected just for stage 2, whose flag was set above.
    for (const char* expected : {
             "  report-rate stage     3\n",
             "  current DPI stage     1\n",
             "  DPI stage 0           on   X step 3 (400 DPI)  #ff0000\n",
             "  DPI stage 2           on   X step 15 (1600 DPI)  Y step 50 (5300 DPI)  #0000ff\n",
             "  DPI stage 4           on   X step 56 (6500 DPI)  #ff00ff\n",
             "  screen                1920 x 1080\n",
             "  lift-off correction   min sq 2, pixel threshold 8\n",
             "  raw (71 bytes at offset 0)\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
    }
}

TEST_F(CtlTest, KeyTableListsEveryPosition) {
    emulator.plug("mouse");
    ASSERT_EQ(run(Command::KeyTable), kExitOk) << err.str();
    const std::string text = out.str();
    // A position takes 3 bytes in the key table and 1 in the LED map: 16 x 3 = 48 and 16. In the
    // rows below the last column is the LED, with a dash for position 1.
    EXPECT_NE(text.find("16 key positions; key table 48 bytes, LED map 16 bytes\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    0  10 04 00  0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    1  10 01 00    -\n"), std::string::npos) << text;
}

// Colours set in the keyboard's colour memory: (page, LED index, red, green, blue).
void paintPages(emulator::EmulatedPeripheral& keyboard,
                std::initializer_list<std::array<int, 5>> leds) {
    keyboard.withFirmware([&](emulator::Firmware& firmware) {
        auto colours = firmware.mutableRegion(emulator::Region::Colours);
        for (const auto& [page, led, r, g, b] : leds) {
            // Pages lie 512 bytes apart although 132 LEDs fill just 396 of them. Page 2, LED 5 is
            // at 1024 + 15 = 1039. LED 132 of page 3 is at 1536 + 396 = 1932, in the unused tail
            // of that page, so it must not be reported.
            const size_t at = static_cast<size_t>(page) * 512 + 3 * static_cast<size_t>(led);
            colours[at] = static_cast<uint8_t>(r);
            colours[at + 1] = static_cast<uint8_t>(g);
            colours[at + 2] = static_cast<uint8_t>(b);
        }
    });
}

TEST_F(CtlTest, PagesShowEachLitLedOfEveryPageByCableAndThroughTheReceiver) {
    paintPages(emulator.keyboard(), {
                                        {0, 0, 0xFF, 0x00, 0x00},
                                        {0, 17, 0x00, 0xFF, 0x80},
                                        {2, 5, 0x00, 0x00, 0x01},    // one channel is enough
                                        {7, 131, 0x01, 0x02, 0x03},  // the last LED
                                        {3, 132, 0xFF, 0xFF, 0xFF},  // past the key positions
                                    });
    const std::string pages =
        "  8 colour pages of 132 LEDs (396 bytes at page x 512)\n"
        "  page 0: 2 LEDs lit\n"
        "    LED 0: #ff0000\n"
        "    LED 17: #00ff80\n"
        "  page 1: all black\n"
        "  page 2: 1 LED lit\n"
        "    LED 5: #000001\n"
        "  page 3: all black\n"
        "  page 4: all black\n"
        "  page 5: all black\n"
        "  page 6: all black\n"
        "  page 7: 1 LED lit\n"
        "    LED 131: #010203\n";
    // The colours are painted once, before anything is plugged in, and both rounds read the same
    // keyboard. The page text is therefore shared, and just the heading differs between cable and
    // receiver.
    for (const auto& [name, path] : {std::pair{"keyboard", PeripheralPath::Cable},
                                     std::pair{"keyboard-receiver", PeripheralPath::Receiver}}) {
        SCOPED_TRACE(name);
        emulator.plug(name);
        ASSERT_EQ(run(Command::Pages), kExitOk) << err.str();
        EXPECT_EQ(out.str(),
                  emulator.keyboard().path(path) + "  " +
                      (path == PeripheralPath::Cable ? "keyboard (cable)" : "keyboard (receiver)") +
                      "\n" + pages);
        // Without a path the command prints what is plugged in, so the cable keyboard has to go
        // before the receiver's round.
        emulator.unplug(name);
    }
}

TEST_F(CtlTest, PagesOfAMousePadSayItHasNone) {
    emulator.plug("mousepad");
    ASSERT_EQ(run(Command::Pages), kExitOk) << err.str();
    EXPECT_EQ(out.str(), emulator.mousePad().path(PeripheralPath::Cable) +
                             "  mouse pad\n"
                             "  no colour pages: only the keyboard keeps per-key colours\n");
    // 0x0A is the request that reads key colours. A count of zero shows that the command answers
    // from the kind of device and does not try a read first.
    EXPECT_EQ(emulator.mousePad().requestCount(0x0A), 0u);
}

TEST_F(CtlTest, FailuresHaveClearMessagesAndStatuses) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Command command;
        std::string path;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"nothing present", [] {}, Command::Info, {}, kExitNoDevice, "no catalogued keyboard"},
        {"nothing present to list",
         [] {},
         Command::List,
         {},
         kExitNoDevice,
         "no catalogued interface"},
        {"only a headset, which has no key table",
         [&] { emulator.plug("headset"); },
         Command::KeyTable,
         {},
         kExitNoDevice,
         "no catalogued keyboard"},
        {"a path that is not there", [&] { emulator.plug("keyboard"); }, Command::Info,
         "/emulated/hidraw9#vid_320f&pid_5055&mi_01&col04", kExitNoDevice, "no device at"},
        {"the notification interface", [&] { emulator.plug("keyboard"); }, Command::Info,
         "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col03", kExitNoDevice,
         "is not the command interface"},
        {"silence",
         [&] {
             emulator.plug("keyboard");
             emulator.keyboard().injectFault({FaultPlan::Kind::NoReply, 0x03});
         },
         Command::Info,
         {},
         kExitDeviceError,
         "ReadDeviceInfo: the device did not answer"},
        {"refusal",
         [&] {
             emulator.plug("keyboard");
             FaultPlan plan{FaultPlan::Kind::Status, 0x07};
             plan.status = 0xFE;
             emulator.keyboard().injectFault(plan);
         },
         Command::KeyTable,
         {},
         kExitDeviceError,
         "ReadDefaultKeyTable: the device refused"},
        {"a page read refused",
         [&] {
             emulator.plug("keyboard");
             FaultPlan plan{FaultPlan::Kind::Status, 0x0A};
             plan.status = 0xFF;
             plan.skip = 20;  // well into the pages
             emulator.keyboard().injectFault(plan);
         },
         Command::Pages,
         {},
         kExitDeviceError,
         "ReadKeyColours: the device refused the request (status 0xff)"},
        {"switched off",
         [&] {
             emulator.plug("mouse-receiver");
             emulator.mouse().setSwitchedOn(false);
         },
         Command::Settings,
         {},
         kExitDeviceError,
         "cannot reach the peripheral"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator.unplug("keyboard");
        emulator.unplug("mouse-receiver");
        emulator.unplug("headset");
        emulator.keyboard().clearFaults();
        emulator.mouse().setSwitchedOn(true);
        c.arrange();
        EXPECT_EQ(run(c.command, c.path), c.status);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(err.str().rfind("halvexctl: ", 0), 0u);
    }
}

TEST_F(CtlTest, GivenPathSelectsOneDevice) {
    emulator.plug("keyboard");
    emulator.plug("mouse");
    ASSERT_EQ(run(Command::Info, emulator.mouse().path(PeripheralPath::Cable)), kExitOk)
        << err.str();
    EXPECT_EQ(out.str().find("keyboard"), std::string::npos);
    EXPECT_NE(out.str().find("mouse (cable)"), std::string::npos);
}

// The label/value lines of every device of a text report, by path.
std::map<std::string, std::map<std::string, std::string>> textFields(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> devices;
    std::istringstream lines(text);
    std::string line;
    std::string path;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '/') {
            path = line.substr(0, line.find("  "));
        } else if (line.size() > 2 && line[2] != ' ' && line.find("raw (") == std::string::npos) {
            const size_t gap = line.find("  ", 2);
            const size_t value = line.find_first_not_of(' ', gap);
            if (gap != std::string::npos && value != std::string::npos) {
                devices[path][line.substr(2, gap - 2)] = line.substr(value);
            }
        }
    }
    return devices;
}

// A label as --json keys it.
std::string jsonKey(const std::string& label) {
    std::string key;
    for (const char c : label) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!key.empty() && key.back() != '_') {
            key += '_';
        }
    }
    while (!key.empty() && key.back() == '_') {
        key.pop_back();
    }
    return key;
}

TEST_F(CtlTest, JsonCarriesTheValuesTheTextShows) {
    emulator.plug("keyboard");
    emulator.plug("mouse");
    emulator.plug("headset");
    for (const Command command : {Command::Info, Command::Settings}) {
        SCOPED_TRACE(command == Command::Info ? "info" : "settings");
        ASSERT_EQ(run(command), kExitOk) << err.str();
        const auto text = textFields(out.str());
        CtlOptions options;
        options.command = command;
        options.json = true;
        out.str({});
        ASSERT_EQ(runCommand(options, out, err), kExitOk) << err.str();
        Json::Value document;
        std::istringstream json(out.str());
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), json, &document, nullptr))
            << out.str();
        ASSERT_EQ(document["devices"].size(), 3u);
        for (const Json::Value& device : document["devices"]) {
            const std::string path = device["path"].asString();
            ASSERT_TRUE(text.count(path)) << path;
            EXPECT_FALSE(device["raw"].asString().empty());
            for (const auto& [label, value] : text.at(path)) {
                const Json::Value& v = device[jsonKey(label)];
                ASSERT_FALSE(v.isNull()) << path << ": " << label;
                // A number is the one the text starts with; a text is the text.
                const std::string expected =
                    v.isIntegral() ? std::to_string(v.asInt64()) : v.asString();
                if (v.isIntegral()) {
                    EXPECT_EQ(value.substr(0, expected.size()), expected) << label;
                } else {
                    EXPECT_EQ(value, expected) << label;
                }
            }
        }
    }
}

}  // namespace
}  // namespace halvex::ctl
