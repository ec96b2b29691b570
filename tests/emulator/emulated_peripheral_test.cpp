/*
 * Tests whole emulated peripherals from the host's side: links and transports opened on their
 * paths talk to the firmware, while the test changes the peripheral's state directly through the
 * emulator. The first group covers the cable and receiver paths, notifications, the battery and
 * the headset's shared collection. The second group runs emulators with a state directory or a
 * trace file and examines those files once the emulator is gone. The emulator's backend has to be
 * installed before a link can open one of its paths.
 */
#include "emulator/emulated_peripheral.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulator/emulator.h"
#include "link/device_link.h"
#include "link/hid_device.h"
#include "support/temp_dir.h"

namespace halvex::emulator {
namespace {

using namespace std::chrono_literals;

// A host-side link on one path of a peripheral.
struct HostLink {
    HostLink(EmulatedPeripheral& p, PeripheralPath path) {
        // The flag tells the link that it talks through a receiver, so it must match the kind of
        // path; the result is kept for the test to assert, since a constructor cannot use ASSERT.
        opened = link.openOn(p.path(path), path == PeripheralPath::Receiver);
    }
    link::CDeviceLink link;
    bool opened = false;
};

class PeripheralTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setHidBackend(emulator.backend()); }
    void TearDown() override { platform::setHidBackend(nullptr); }

    // The next notification code on a consumer-control path, or -1.
    int nextCode(link::CHidDevice& hid) {
        // Three bytes hold one code report: the report id and then the code, low byte first.
        std::array<uint8_t, 3> report{};
        uint32_t got = 0;
        // The 500 limit keeps a missing notification from hanging the test; it comes back as -1,
        // which equals none of the expected codes.
        if (!hid.read(report.data(), report.size(), &got, 500) ||
            !hid.unpackInputReport(report.data(), got)) {
            return -1;
        }
        const auto& items = hid.inputDataItems();
        return items.empty() ? -1 : items[0].usages[0];
    }

    Emulator emulator;
};

TEST_F(PeripheralTest, CableAndReceiverReachTheSameFirmware) {
    emulator.plug("mouse");
    emulator.plug("mouse-receiver");
    auto& mouse = emulator.mouse();
    HostLink cable(mouse, PeripheralPath::Cable);
    HostLink radio(mouse, PeripheralPath::Receiver);
    ASSERT_TRUE(cable.opened && radio.opened);
    // Offset 128 is the start of profile 2's block (2 x 64), and 71 bytes run 7 bytes past its
    // end. The transfer therefore also covers a range that crosses a block boundary.
    const std::vector<uint8_t> block(71, 0x5A);
    ASSERT_EQ(cable.link.WriteSettings(128, block), 1);
    std::vector<uint8_t> back(71);
    ASSERT_EQ(radio.link.ReadSettings(128, back), 1);
    EXPECT_EQ(back, block);

    // Out of reach: the receiver says so, the cable still works.
    mouse.setInReach(false);
    EXPECT_FALSE(radio.link.QueryReceiverLink());
    // A peripheral out of reach gives -101 while the receiver is still plugged; a receiver that is
    // itself unplugged gives -1, as ReceiverAloneServesWithoutTheCable shows.
    EXPECT_EQ(radio.link.ReadSettings(128, back), -101);
    EXPECT_EQ(cable.link.ReadSettings(128, back), 1);
    mouse.setInReach(true);
    EXPECT_TRUE(radio.link.QueryReceiverLink());
}

TEST_F(PeripheralTest, NotificationsTakeTheCableFirstThenTheReceiver) {
    emulator.plug("keyboard");
    emulator.plug("keyboard-receiver");
    auto& keyboard = emulator.keyboard();
    link::CHidDevice cableCodes;
    link::CHidDevice radioCodes;
    ASSERT_TRUE(cableCodes.open(keyboard.path(PeripheralPath::Cable, 3), true, true, true, false));
    ASSERT_TRUE(
        radioCodes.open(keyboard.path(PeripheralPath::Receiver, 3), true, true, true, false));

    struct Case {
        const char* name;
        std::function<bool()> send;
        int code;
    };
    // For keys the low byte is the key's number, so 0x12 gives 0x0512 on press and 0x0612 on
    // release. For profiles the low digit is the profile: 2 gives 0x1002, and 3 with the extra
    // argument 0 gives 0x1103. The order matters, because the last case leaves profile 3 active
    // for the check after the loop.
    const Case cases[] = {
        {"settings changed", [&] { return keyboard.notifySettingsChanged(); }, 0x0401},
        {"profiles changed", [&] { return keyboard.notifyProfilesChanged(); }, 0x0402},
        {"key down", [&] { return keyboard.notifyKeyPressed(0x12); }, 0x0512},
        {"key up", [&] { return keyboard.notifyKeyReleased(0x12); }, 0x0612},
        {"profile button", [&] { return keyboard.switchProfile(2); }, 0x1002},
        {"profile button with nibble", [&] { return keyboard.switchProfile(3, 0); }, 0x1103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.send());
        EXPECT_EQ(nextCode(cableCodes), c.code);
    }
    EXPECT_EQ(keyboard.withFirmware([](Firmware& f) { return f.activeProfile(); }), 3);

    // With the cable gone the same call delivers to the receiver's transport, which was open all
    // along.
    keyboard.unplugCable();
    ASSERT_TRUE(keyboard.notify(0x0401));
    EXPECT_EQ(nextCode(radioCodes), 0x0401);
    keyboard.setSwitchedOn(false);
    EXPECT_FALSE(keyboard.notify(0x0401));
    EXPECT_FALSE(keyboard.switchProfile(9));
}

TEST_F(PeripheralTest, BatteryDrainsOffTheCableAndCharges) {
    emulator.plug("keyboard-receiver");
    auto& keyboard = emulator.keyboard();
    auto now = EmulatedPeripheral::Clock::now();
    // The clock captures now by reference, so adding to now moves the peripheral's time without
    // any real waiting. The variable must outlive every use of that clock.
    keyboard.setClock([&now] { return now; });
    // One percent is lost per 60 s on battery and gained per 30 s on the cable. Ten minutes take
    // 100 down to 90, and two minutes of charging add 4, giving 94.
    keyboard.setBatteryRates(60s, 30s);
    HostLink radio(keyboard, PeripheralPath::Receiver);
    std::array<uint8_t, 6> status{};

    now += 10min;
    ASSERT_EQ(radio.link.ReadStatus(0, status), 1);
    EXPECT_EQ(status[0], 90);
    EXPECT_EQ(status[1], 0) << "on battery";

    keyboard.plugCable();
    now += 2min;
    ASSERT_EQ(radio.link.ReadStatus(0, status), 1);
    EXPECT_EQ(status[0], 94);
    EXPECT_EQ(status[1], 1) << "charging";

    keyboard.unplugCable();
    // One percent lasts 60 s at the rate set above, so 61 s are enough to reach 0.
    keyboard.setBattery(1);
    EXPECT_TRUE(radio.link.QueryReceiverLink());
    now += 61s;
    EXPECT_EQ(keyboard.battery(), 0);
    EXPECT_FALSE(radio.link.QueryReceiverLink()) << "a flat peripheral is out of reach";
}

TEST_F(PeripheralTest, ReceiverAloneServesWithoutTheCable) {
    emulator.plug("mouse-receiver");
    auto& mouse = emulator.mouse();
    EXPECT_FALSE(mouse.cablePlugged());
    EXPECT_TRUE(mouse.path(PeripheralPath::Cable).empty());
    HostLink radio(mouse, PeripheralPath::Receiver);
    std::array<uint8_t, 34> info{};
    EXPECT_EQ(radio.link.ReadDeviceInfo(info), 1);
    EXPECT_EQ(info[5], 16);
    mouse.unplugReceiver();
    EXPECT_EQ(radio.link.ReadDeviceInfo(info), -1) << "the transport is gone";
}

// The headset's one collection carries its colour reports, its codes and the vendor
// protocol: each report goes through at its own size only, and the protocol reaches the
// firmware's memories as on the other kinds.
TEST_F(PeripheralTest, HeadsetTakesColoursAndAnswersTheProtocolOnItsOneCollection) {
    emulator.plug("headset");
    auto& headset = emulator.headset();
    ASSERT_NE(headset.lights(), nullptr);
    HostLink cable(headset, PeripheralPath::Cable);
    ASSERT_TRUE(cable.opened);
    EXPECT_EQ(cable.link.directTransport().capabilities().usagePage, 0x0C);

    std::vector<uint8_t> block(21);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(0x40 + i);
    }
    // The 21 bytes 0x40 to 0x54 go to offset 128, the start of profile 2's block, which is why
    // block 2 is read back. Just these first 21 bytes are compared.
    ASSERT_EQ(cable.link.WriteSettings(128, block), 1);
    const auto kept = headset.settingsBlock(2);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), kept.begin()));
    std::array<uint8_t, 6> status{};
    ASSERT_EQ(cable.link.ReadStatus(0, status), 1);
    EXPECT_EQ(status[0], 100);
    EXPECT_EQ(status[1], 2) << "powered by the bus";

    auto& hid = cable.link.directTransport();
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        bool taken;
    };
    // The LED levels start at byte 4 and rise in tens: LED 0 gets 10 in byte 4 and LED 6 gets 70
    // in byte 10. Distinct values show that each level lands on its own LED.
    std::vector<uint8_t> red(17, 0);
    red[0] = 0xFF;
    red[1] = 0x22;
    red[2] = 0xAA;
    for (uint8_t led = 0; led < 7; ++led) {
        red[4 + led] = static_cast<uint8_t>(10 * (led + 1));
    }
    std::vector<uint8_t> longColour = red;
    longColour.resize(64);
    std::vector<uint8_t> shortRequest = red;
    shortRequest[0] = 4;
    // Size and report id must fit together. The second case keeps id 0xFF but grows to 64 bytes,
    // the third keeps 17 bytes but carries the protocol's id 4, and both are turned down.
    const Case cases[] = {
        {"a colour report at its size", red, true},
        {"a colour report at the protocol's size", longColour, false},
        {"a protocol report at the colour size", shortRequest, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hid.setOutputReport(c.report.data(), static_cast<uint32_t>(c.report.size())),
                  c.taken);
    }
    EXPECT_EQ(headset.lights()->leds()[6], (HeadsetLights::Colour{70, 0, 0}));
    // The two rejected reports do not appear in the lights' own count.
    EXPECT_EQ(headset.lights()->refused(), 0u);

    // Codes come on the same collection, with their own report id.
    ASSERT_TRUE(headset.notifySettingsChanged());
    // The buffer has room for a 64-byte protocol reply, so the length of 3 shows that a code
    // report came and not a reply.
    std::array<uint8_t, 64> code{};
    uint32_t got = 0;
    ASSERT_TRUE(hid.read(code.data(), code.size(), &got, 500));
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(code[0], 1);
    EXPECT_EQ(code[1] | (code[2] << 8), 0x0401);
}

// State and trace files of the emulator.
class EmulatorFilesTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setHidBackend(nullptr); }
    halvex::testing::TempDir scratch;
    // Not there yet: the emulator makes it.
    const std::filesystem::path dir = scratch.path() / "emulator";
};

TEST_F(EmulatorFilesTest, StateOutlivesTheRun) {
    const std::vector<uint8_t> block(64, 0x3C);
    const std::vector<uint8_t> macro = {0xAA, 0x55, 0x14, 0x00};
    {
        // The inner scope destroys the link and then the first emulator before the directory is
        // listed and a second emulator loads from it.
        Emulator first(Emulator::Options{dir.string(), {}});
        first.plug("keyboard-receiver");
        platform::setHidBackend(first.backend());
        HostLink radio(first.keyboard(), PeripheralPath::Receiver);
        ASSERT_EQ(radio.link.WriteSettings(128, block), 1);
        ASSERT_EQ(radio.link.WriteMacroImage(macro), 1);
        ASSERT_TRUE(first.keyboard().switchProfile(2));
    }
    // Atomic writes leave no temporary files behind.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"keyboard.state"});

    Emulator second(Emulator::Options{dir.string(), {}});
    // The first run used the receiver and this one uses the cable; both belong to the one
    // keyboard, so they share keyboard.state.
    second.plug("keyboard");
    EXPECT_TRUE(second.warnings().empty());
    EXPECT_EQ(second.keyboard().settingsBlock(2), block);
    const auto macros = second.keyboard().region(Region::Macros);
    EXPECT_TRUE(std::equal(macro.begin(), macro.end(), macros.begin()));
    EXPECT_EQ(second.keyboard().withFirmware([](Firmware& f) { return f.activeProfile(); }), 2);
    // Other peripherals start from the factory.
    EXPECT_EQ(second.mouse().settingsBlock(2)[1], 3);
}

TEST_F(EmulatorFilesTest, UnusableStateFileIsReportedAndIgnored) {
    std::filesystem::create_directories(dir);
    // The header line is followed by a settings entry of a single byte. The file is refused as a
    // whole, with one warning that names it, and the mouse keeps its factory settings.
    std::ofstream(dir / "mouse.state") << "halvex-emulator-state 1 mouse\nsettings 00\n";
    Emulator emulator(Emulator::Options{dir.string(), {}});
    emulator.plug("mouse");
    const auto warnings = emulator.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("mouse.state"), std::string::npos) << warnings[0];
    EXPECT_EQ(emulator.mouse().settingsBlock(0)[1], 1);
}

TEST_F(EmulatorFilesTest, TraceHasOneLinePerReport) {
    std::filesystem::create_directories(dir);
    const auto trace = dir / "trace";
    std::ofstream(trace) << "earlier line\n";
    {
        Emulator emulator(Emulator::Options{{}, trace.string()});
        emulator.plug("keyboard");
        platform::setHidBackend(emulator.backend());
        HostLink cable(emulator.keyboard(), PeripheralPath::Cable);
        ASSERT_EQ(cable.link.ConfigBegin(), 1);
        ASSERT_TRUE(emulator.keyboard().notifyKeyPressed(0x21));
    }
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // One line was there before, ConfigBegin adds a request and its reply, and the key press adds
    // a code. Opening the link leaves no line of its own.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier line") << "the trace is appended to";
    std::string request = "> /emulated/hidraw1#vid_320f&pid_5055&mi_01&col04 04 01 00 01";
    std::string reply = "< /emulated/hidraw1#vid_320f&pid_5055&mi_01&col04 04 01 00 01";
    // Protocol reports are 64 bytes and are traced in full, so 60 zero bytes follow the four
    // written out above.
    for (int i = 4; i < 64; ++i) {
        request += " 00";
        reply += " 00";
    }
    EXPECT_EQ(lines[1], request);
    EXPECT_EQ(lines[2], reply);
    // Key 0x21 pressed is code 0x0521, traced as report id 03, low byte 21 and high byte 05.
    EXPECT_EQ(lines[3], "< /emulated/hidraw1#vid_320f&pid_5055&mi_01&col03 03 21 05");
}

TEST_F(EmulatorFilesTest, InstallTakesItsFilesFromTheEnvironment) {
    std::filesystem::create_directories(dir);
    const auto trace = dir / "env-trace";
    ::setenv("HALVEX_EMULATOR_STATE", (dir / "state").c_str(), 1);
    ::setenv("HALVEX_EMULATOR_TRACE", trace.c_str(), 1);
    {
        // The variables have to be set before this call and the emulator has to be gone before the
        // files are checked, hence the scope. The state directory does not exist beforehand.
        auto emulator = installEmulator({"mousepad"});
        link::CDeviceLink link;
        // The transport is opened directly, without openOn, so the open flag and the mode are set
        // by hand before the link is used.
        ASSERT_TRUE(link.directTransport().open(emulator->mousePad().path(PeripheralPath::Cable),
                                                true, true, true, false));
        link.setOpen(true);
        link.setMode(1);
        ASSERT_EQ(link.WriteSettings(64, std::vector<uint8_t>(21, 1)), 1);
    }
    ::unsetenv("HALVEX_EMULATOR_STATE");
    ::unsetenv("HALVEX_EMULATOR_TRACE");
    EXPECT_TRUE(std::filesystem::exists(dir / "state" / "mousepad.state"));
    std::ifstream in(trace);
    std::string first;
    std::getline(in, first);
    // The 58 characters cover the direction, the path and the first three bytes; the rest of the
    // report is left unchecked. The value 0x70 equals the sum of command 0x06, length 21, offset
    // 64 and 21 data bytes of 1: 6 + 21 + 64 + 21 = 112.
    EXPECT_EQ(first.substr(0, 58), "> /emulated/hidraw1#vid_320f&pid_1004&mi_01&col04 04 70 00");
}

}  // namespace
}  // namespace halvex::emulator
