// What the main window does with clicks and choices on the selected device's page.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/main_wnd.h"
#include "devices/keyboard_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "lighting/keyboard_effects.h"
#include "link/device_link.h"
#include "macro/macro_store.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/notify.h"

namespace halvex::app {
namespace {

using emulator::Region;

// Fixture for tests that act on the keyboard's page and then look at three things: the page's own
// state, the messages shown, and what reached the emulated keyboard. No message box waits for a
// user, because the handler records the text and returns the answer the test has chosen.
class DeviceActionsTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The handler is in place before the keyboard is plugged in, so a message raised while it
        // connects is recorded too.
        ui::SetMessageHandler([this](QWidget*, const QString& text, ui::MessageButtons) {
            shownMessages.push_back(text);
            return answer;
        });
        emu_->plug("keyboard");
        settle();
        // Page 1 is the keyboard's, page 0 the mouse's. The cast gives null for a missing page or
        // one of another type, and a fatal failure in SetUp keeps the test body from running, so
        // the tests use kb_ unchecked.
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        ui::SetMessageHandler({});
        MainWindowFixture::TearDown();
    }
    // A control of the page that the page's skin does not have (yet), sending as it would.
    void send(const char* name, const char* type, qintptr wParam = 0) {
        auto* control = new QPushButton(kb_);  // owned by the page
        // The window tells these controls apart by object name, so the name decides which action
        // runs.
        control->setObjectName(QString::fromLatin1(name));
        window_->GetPaintManager().SendNotify(control, QString::fromLatin1(type), wParam);
    }
    // A running total: tests take a reading just before the step they check and compare with it
    // afterwards.
    uint64_t requests(uint8_t command) { return emu_->keyboard().requestCount(command); }

    devices::CTervalinKeyboardDevice* kb_ = nullptr;
    std::vector<QString> shownMessages;
    bool answer = true;
};

TEST_F(DeviceActionsTest, AKeyClickPaintsOnTheLightingPageOfTheCustomMode) {
    auto light = kb_->profileData().ReadLightInfo();
    light.selectItem = lighting::kKeyboardCustomPageMode;
    kb_->profileData().WriteLightInfo(light);
    kb_->loadLighting();
    kb_->selectColourPage(0);
    waitForDeviceWork();
    auto state = kb_->lightingState();
    state.red = 0x21;
    state.green = 0x43;
    state.blue = 0x65;
    kb_->setLightingState(state);
    const uint64_t pages = requests(link::command::kWriteKeyColours);
    ASSERT_NE(kb_->keyControl(44), nullptr);
    QTest::mouseClick(kb_->keyControl(44), Qt::LeftButton);
    waitForDeviceWork();
    EXPECT_GT(requests(link::command::kWriteKeyColours), pages);
    const auto colours = emu_->keyboard().region(Region::Colours);
    const auto at = static_cast<size_t>(3 * kb_->keyMaps().led[44]);
    EXPECT_EQ(colours[at], 0x21);
    EXPECT_EQ(colours[at + 2], 0x65);

    // On the keys page the same click picks the key to edit instead.
    kb_->showFunctionPage(devices::page::kKeys);
    const uint64_t after = requests(link::command::kWriteKeyColours);
    QTest::mouseClick(kb_->keyControl(45), Qt::LeftButton);
    waitForDeviceWork();
    EXPECT_EQ(kb_->selectedKey(), 45);
    EXPECT_EQ(requests(link::command::kWriteKeyColours), after);
}

TEST_F(DeviceActionsTest, FunctionTabsShowTheirPages) {
    struct Case {
        const char* tab;
        int page;
    };
    // The last case leaves page 8 showing, which the check after the loop relies on.
    for (const Case c : {Case{"key_Op_tab", 2}, Case{"system_Op_tab", 4}, Case{"deng_Op_tab", 1},
                         Case{"Virtual7.1_Op_tab", 8}}) {
        send(c.tab, ui::notify::kSelectChanged, 1);
        EXPECT_EQ(kb_->pageType(), c.page) << c.tab;
    }
    // Unselecting a tab shows nothing new.
    send("macro_Op_tab", ui::notify::kSelectChanged, 0);
    EXPECT_EQ(kb_->pageType(), 8);
}

TEST_F(DeviceActionsTest, RestoringDefaultsAsksFirst) {
    const uint64_t tables = requests(link::command::kWriteKeyTable);
    const uint64_t blocks = requests(link::command::kWriteSettings);
    answer = false;
    send("default_btn", ui::notify::kClick);
    waitForDeviceWork();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].toStdString(),
              "Restore the default settings? The current settings of this profile will be lost.");
    EXPECT_EQ(requests(link::command::kWriteKeyTable), tables);
    EXPECT_EQ(requests(link::command::kWriteSettings), blocks);
    answer = true;
    send("default_btn", ui::notify::kClick);
    waitForDeviceWork();
    EXPECT_GT(requests(link::command::kWriteKeyTable), tables);
    EXPECT_GT(requests(link::command::kWriteSettings), blocks);
}

TEST_F(DeviceActionsTest, MacrosThatDoNotFitAreShownAndTheKeysLeftAlone) {
    macro::MacroStore store(dataFolder("keyboard"));
    store.Load();
    for (int i = 0; i < 2; ++i) {
        int index = -1;
        ASSERT_EQ(store.Create(&index), macro::MacroResult::Ok);
        std::vector<macro::MacroEvent> events(40, {true, 4, 10, 10});
        ASSERT_EQ(store.Save(index, events), macro::MacroResult::Ok);
    }
    auto keys = kb_->profileData().KeyList();
    keys[43].current.code = {0x70, 0, 1};
    keys[44].current.code = {0x70, 1, 1};
    kb_->profileData().WriteKeyList(keys);
    // 128 bytes of macro memory.
    emu_->keyboard().withFirmware([](emulator::Firmware& firmware) {
        firmware.mutableRegion(Region::Info)[6] = 1;
        return 0;
    });
    const uint64_t tables = requests(link::command::kWriteKeyTable);
    const int excess = resultOf([&](auto done) { window_->applyMacrosAndKeysOf(1, done); });
    ASSERT_GT(excess, 0);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_TRUE(shownMessages[0].contains(QString::number(excess)))
        << shownMessages[0].toStdString();
    EXPECT_EQ(requests(link::command::kWriteKeyTable), tables);
}

// A change on the page that the keyboard refuses is said in the window, and the page and
// the profile show what the keyboard holds again; one it takes stays.
TEST_F(DeviceActionsTest, AChangeTheKeyboardRefusesIsShownAndPutBack) {
    window_->show();
    const profile::LightInfoRecord before = kb_->profileData().ReadLightInfo();
    profile::LightInfoRecord wanted = before;
    wanted.light = static_cast<uint8_t>((before.light + 1) % 5);
    emu_->keyboard().injectFault(
        {emulator::FaultPlan::Kind::Status, link::command::kWriteSettings, 0, 1, 0xFE});
    kb_->applyLightChange(wanted);
    waitForDeviceWork();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].toStdString(),
              "The device did not take the change; its settings are as they were.");
    EXPECT_EQ(kb_->profileData().ReadLightInfo().light, before.light);
    EXPECT_EQ(kb_->lightingState().brightness, before.light);
    EXPECT_EQ(kb_->lightPanel()->GetBrightness(), before.light);
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::block::kBrightness], before.light);
    profile::CKeyboardProfiledata saved;
    saved.LoadProfile(kb_->profileName());
    EXPECT_EQ(saved.ReadLightInfo().light, before.light);

    kb_->applyLightChange(wanted);
    waitForDeviceWork();
    EXPECT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(kb_->profileData().ReadLightInfo().light, wanted.light);
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::block::kBrightness], wanted.light);
}

TEST_F(DeviceActionsTest, TheMousesLastLeftButtonKeepsItsFunction) {
    emu_->plug("mouse");
    settle();
    // The mouse is at 0 although it was plugged in second: the index does not follow the order of
    // arrival.
    auto* mouse = window_->devicePage(0);
    ASSERT_NE(mouse, nullptr);
    window_->deviceList()->show(0, true, true);
    mouse->showFunctionPage(devices::page::kKeys);
    ASSERT_NE(mouse->keyControl(0), nullptr);
    // Button 0 is the only left button from the factory.
    QTest::mouseClick(mouse->keyControl(0), Qt::LeftButton);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].toStdString(),
              "The last key with the left button cannot be given another function.");
    EXPECT_NE(mouse->selectedKey(), 0);
    // Button 1 is not the last left button, so it is selected and the message count stays at one.
    QTest::mouseClick(mouse->keyControl(1), Qt::LeftButton);
    EXPECT_EQ(mouse->selectedKey(), 1);
    EXPECT_EQ(shownMessages.size(), 1u);
}

}  // namespace
}  // namespace halvex::app
