// Profiles edited by hand with values past their ranges, made current as `halvexctl profile
// switch` makes them (the window's own code): what each emulated device receives is held
// to the ranges, never the values' low bits.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/reader.h>

#include "app/device_control.h"
#include "app/main_wnd.h"
#include "devices/key_table_page.h"
#include "devices/tervalin_mouse_device.h"
#include "devices/tervalin_usb_device.h"
#include "emulator/emulator.h"
#include "emulator/factory_data.h"
#include "emulator/firmware.h"
#include "profile/json_file.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

using emulator::PeripheralKind;
using emulator::Region;

// Kind rows of the catalogue.
constexpr int kMouse = 0;
constexpr int kKeyboard = 1;
constexpr int kMousePad = 2;
constexpr int kHeadset = 3;

class HostileProfileTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
        for (const char* name : {"keyboard", "mouse", "mousepad", "headset"}) {
            ASSERT_TRUE(emu_->plug(name)) << name;
        }
        settle();
    }
    void TearDown() override {
        ui::SetMessageHandler({});
        MainWindowFixture::TearDown();
    }
    devices::CTervalinUSBDevice* page(int kind) { return window_->devicePage(kind); }
    // Lays `sections` (members of a profile entry) over the current profile file of the
    // device, as an editor would, and makes the profile current again.
    void editAndSwitch(int kind, const char* device, const std::string& sections) {
        devices::CTervalinUSBDevice* p = page(kind);
        ASSERT_NE(p, nullptr) << device;
        const std::string path = p->profileName();
        Json::Value file = profile::ReadJsonFile(path);
        ASSERT_TRUE(file.isObject()) << path;
        Json::Value edits;
        Json::Reader reader;
        ASSERT_TRUE(reader.parse(sections, edits)) << sections;
        Json::Value& entry = file["Device"][0];
        for (const std::string& name : edits.getMemberNames()) {
            if (edits[name].isObject() && entry[name].isObject()) {
                for (const std::string& key : edits[name].getMemberNames()) {
                    entry[name][key] = edits[name][key];
                }
            } else {
                entry[name] = edits[name];
            }
        }
        ASSERT_TRUE(profile::WriteJsonFile(file, path));
        // The answer comes once the device has taken the profile.
        auto outcome = std::make_shared<std::optional<DeviceControl::Outcome>>();
        window_->deviceControl()->switchProfile(
            QString::fromLatin1(device), QStringLiteral("profile1"),
            [outcome](const DeviceControl::Outcome& o) { *outcome = o; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->has_value(); }, 20000));
        ASSERT_TRUE((*outcome)->ok()) << (*outcome)->text.toStdString();
    }
    std::vector<uint8_t> block(PeripheralKind kind) {
        return emu_->peripheral(kind).settingsBlock(0);
    }
};

struct Expected {
    size_t at;
    uint8_t byte;
};

void expectBytes(const std::vector<uint8_t>& bytes, std::initializer_list<Expected> expected,
                 const char* what) {
    for (const Expected& e : expected) {
        ASSERT_LT(e.at, bytes.size()) << what;
        EXPECT_EQ(int{bytes[e.at]}, int{e.byte}) << what << " byte " << e.at;
    }
}

// The same lighting record, every value past its range, for each kind's settings block
// (mode code, brightness, 4 - speed, direction, multicolour, red, green, blue at bytes 1-8).
TEST_F(HostileProfileTest, EveryKindsSettingsBlockGetsTheValuesHeldToTheirRanges) {
    const std::string light = R"({"LightInfo": {"SelectItem": 2, "Light": 9, "Speed": -3,
        "Fx": 5, "MultiColor": 7, "Red": 999, "Green": -5, "Blue": 1e11}})";
    const struct {
        int kind;
        const char* device;
        PeripheralKind peripheral;
    } cases[] = {
        {kKeyboard, "keyboard", PeripheralKind::Keyboard},
        {kMouse, "mouse", PeripheralKind::Mouse},
        {kMousePad, "MousePad", PeripheralKind::MousePad},
        {kHeadset, "HD", PeripheralKind::Headset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        editAndSwitch(c.kind, c.device, light);
        const auto bytes = block(c.peripheral);
        // Speed -3 is 0, stored as 4 - 0.
        expectBytes(bytes, {{1, 2}, {2, 4}, {3, 4}, {5, 1}, {6, 255}, {7, 0}, {8, 255}}, c.device);
        // The pad and the headset keep the direction they reported.
        if (c.kind == kKeyboard || c.kind == kMouse) {
            expectBytes(bytes, {{4, 1}}, c.device);
        }
        const profile::LightInfoRecord shown = page(c.kind)->basicProfile()->ReadLightInfo();
        EXPECT_EQ(shown.light, 4);
        EXPECT_EQ(shown.red, 255);
    }
}

// The keyboard's own values: sleep time, polling rates, switches, the colour page of the
// custom effect and its colours, and a key code past three bytes.
TEST_F(HostileProfileTest, TheKeyboardGetsItsSettingsPageAndKeysHeldToTheirRanges) {
    std::string pages = "[";
    for (int group = 0; group < 7; ++group) {
        pages += "null, ";
    }
    pages += "[";
    for (int key = 0; key < 30; ++key) {
        pages += R"({"Red": 0, "Green": 0, "Blue": 0}, )";
    }
    pages += R"({"Red": 999, "Green": -4, "Blue": 1e11}]])";
    const std::string sections =
        R"({"LightInfo": {"SelectItem": 19, "Light": 4, "CustomGroup": 300},
            "SystemStages": {"Sleep": 9, "PollingRate": 300, "PollingRate24G": -1,
                             "WinFlag": 5, "Key6Flag": 2, "WFlag": 9},
            "CustomLightMode": {"LightColorInfo": )" +
        pages + R"(},
            "KeyList": [{"Assignment": -1, "DefaultAssignment": 2097193}]})";
    editAndSwitch(kKeyboard, "keyboard", sections);

    // Sleep 9 is "never" (FF FF); polling rates 6 and 0; page 7.
    expectBytes(block(PeripheralKind::Keyboard),
                {{22, 1}, {34, 0xFF}, {35, 0xFF}, {47, 7}, {54, 1}, {56, 6}, {57, 0}, {58, 1}},
                "settings block");
    // Page 7 carries key 30's colour, each channel held to 0-255 (at level 4's factor).
    auto* keyboard = qobject_cast<devices::KeyTablePage*>(page(kKeyboard));
    ASSERT_NE(keyboard, nullptr);
    const int led = keyboard->keyMaps().led[30];
    ASSERT_NE(led, 0xFF);
    const auto colours = emu_->keyboard().region(Region::Colours);
    const size_t at = 7 * 512 + 3 * static_cast<size_t>(led);
    ASSERT_LT(at + 2, colours.size());
    EXPECT_EQ((std::vector<uint8_t>{colours[at], colours[at + 1], colours[at + 2]}),
              (std::vector<uint8_t>{254, 0, 254}));
    // Key 0's code -1 names no code: the key gets its default (Esc, 20 00 29), not FF FF FF.
    const int position = emulator::keyboardKeyPosition(0);
    ASSERT_GE(position, 0);
    const auto keys = emu_->keyboard().region(Region::KeyTable);
    const auto p = static_cast<size_t>(3 * position);
    EXPECT_EQ((std::vector<uint8_t>{keys[p], keys[p + 1], keys[p + 2]}),
              (std::vector<uint8_t>{0x20, 0x00, 0x29}));
}

// The mouse's DPI steps (16-bit little-endian at bytes 2-5 of each stage record from byte
// 14) are held to its sensor's highest step, 83, and to 0; its report rate to the four it
// has, its current stage to its five; the page shows what the mouse got.
TEST_F(HostileProfileTest, TheMouseGetsItsStepsAndRatesHeldToWhatItHas) {
    editAndSwitch(kMouse, "mouse", R"({
        "DPIStages": {"StageActive": 9, "StageDPIs": [
            {"StageActive": 1, "StageXY": 3, "StageDPIX": 70000, "StageDPIY": 70000,
             "StageColorR": 999, "StageColorG": -1, "StageColorB": 5},
            {"StageActive": 1, "StageDPIX": -5, "StageDPIY": -5},
            {"StageActive": 1, "StageDPIX": 1e11, "StageDPIY": 1e11},
            {"StageActive": 1, "StageDPIX": 40, "StageDPIY": 40},
            {"StageActive": 1, "StageDPIX": 83, "StageDPIY": 83}]},
        "ReportStages": {"StageActive": 300}})");
    const auto bytes = block(PeripheralKind::Mouse);
    expectBytes(bytes, {{11, 3}, {12, 4}}, "rate and stage");
    const uint8_t steps[5] = {83, 0, 83, 40, 83};
    for (size_t stage = 0; stage < 5; ++stage) {
        const size_t at = 14 + 9 * stage;
        SCOPED_TRACE(stage);
        expectBytes(bytes,
                    {{at + 2, steps[stage]}, {at + 3, 0}, {at + 4, steps[stage]}, {at + 5, 0}},
                    "stage");
    }
    expectBytes(bytes, {{14 + 1, 1}, {14 + 6, 255}, {14 + 7, 0}, {14 + 8, 5}}, "stage 0");
    // The page: 48 x 100 + 200 x (83 - 48) + 100 DPI, and the fourth report rate.
    auto* mouse = qobject_cast<devices::CTervalinMouseDevice*>(page(kMouse));
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(ui::GetText(mouse->findChild<QWidget*>(QStringLiteral("DPI_edit_0"))),
              QStringLiteral("11900"));
    EXPECT_TRUE(
        ui::IsSelected(mouse->findChild<QWidget*>(QStringLiteral("polling_rate_option_3"))));
}

// Recoil data: a move past its byte is its highest byte, a type past its seven bits their
// highest, a pause past 16 bits 65535 - in the image the mouse gets.
TEST_F(HostileProfileTest, RecoilEventsReachTheMouseHeldToTheirBytes) {
    auto* mouse = qobject_cast<devices::CTervalinMouseDevice*>(page(kMouse));
    ASSERT_NE(mouse, nullptr);
    const std::filesystem::path folder = dataFolder("mouse");
    for (int gun = 0; gun < 4; ++gun) {
        std::ofstream(folder / ("ShootData_" + std::to_string(gun) + ".Shoot"))
            << R"({"Events": [{"Action": "down", "Button": 300, "Type": 200, "Delay": "300"},
                              {"Action": "up", "Button": -2, "Type": 4, "Delay": 70000}]})";
    }
    ASSERT_EQ(mouse->writeRecoilData(), 1);
    waitForDeviceWork();
    const auto image = emu_->mouse().region(Region::Recoil);
    const std::vector<uint8_t> held = {0x2C, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00};
    const std::vector<uint8_t> lowBits = {0x2C, 0x01, 0xC8, 0x2C};
    EXPECT_NE(std::search(image.begin(), image.end(), held.begin(), held.end()), image.end());
    EXPECT_EQ(std::search(image.begin(), image.end(), lowBits.begin(), lowBits.end()), image.end());
}

}  // namespace
}  // namespace halvex::app
