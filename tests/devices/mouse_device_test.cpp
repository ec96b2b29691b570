// The mouse device against the emulated mouse, by cable and through its receiver, found
// through the real discovery path of the main window.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "devices/key_table.h"
#include "devices/key_table_entry.h"
#include "devices/keyboard_block.h"
#include "devices/mouse_block.h"
#include "devices/tervalin_mouse_device.h"
#include "emulator/factory_data.h"
#include "lighting/mouse_effects.h"
#include "macro/macro_store.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/emulated_link.h"
#include "support/window_fixture.h"
#include "ui/controls/shoot_control.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {
namespace {

using emulator::Region;
using halvex::testing::Chunk;
using profile::KeyAssignment;

constexpr int kMouseKind = 0;  // the mouse's row of the kind table

class MouseDeviceTest : public test::MainWindowFixture {
protected:
    // A control of this device's page: other pages have controls of the same names.
    QWidget* find(const char* name) const {
        return ui::CPaintManagerUI::FindSubControlByName(ms_, QString::fromLatin1(name));
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        wire_ = std::make_unique<halvex::testing::WireRecorder>(*emu_->backend());
        emu_->plug(plugged());
        settle();
        ms_ = qobject_cast<CTervalinMouseDevice*>(window_->devicePage(kMouseKind));
        ASSERT_NE(ms_, nullptr);
        ASSERT_TRUE(ms_->synchronised());
    }
    virtual const char* plugged() const { return "mouse"; }
    emulator::EmulatedPeripheral& mouse() { return emu_->mouse(); }
    std::vector<uint8_t> block(int profile) { return mouse().settingsBlock(profile); }
    // Changes bytes of the mouse's memories before the device reads them again.
    void poke(Region region, size_t at, std::initializer_list<uint8_t> bytes) {
        mouse().withFirmware([&](emulator::Firmware& firmware) {
            auto memory = firmware.mutableRegion(region);
            std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<ptrdiff_t>(at));
            return 0;
        });
    }
    // The commands of the requests sent since the wire was last cleared.
    std::vector<uint8_t> commandsSent() {
        std::vector<uint8_t> out;
        for (const auto& chunk : halvex::testing::chunksOf(wire_->vendor('>'))) {
            out.push_back(chunk.command);
        }
        return out;
    }
    QString editText(int stage) {
        return ui::GetText(find(("DPI_edit_" + std::to_string(stage)).c_str()));
    }
    // The link result of a settings write.
    int writeSettings() {
        return resultOf([&](auto done) { ms_->writeSettings(0, 0, 1, 1920, 1080, done); });
    }
    bool buttonTable() {
        return resultOf([&](auto done) {
                   ms_->readButtonTable([done](bool read) { done(read ? 1 : 0); });
               }) == 1;
    }

    CTervalinMouseDevice* ms_ = nullptr;
    std::unique_ptr<halvex::testing::WireRecorder> wire_;
};

TEST_F(MouseDeviceTest, FirstSynchronisationReadsButtonsAndBlockInThisOrder) {
    // Information block, the 16 positions' table, then the active profile and its 71 bytes
    // at 128 x p, by cable in 56-byte chunks.
    const std::vector<Chunk> expected = {{0x01, 0, 0}, {0x03, 34, 0}, {0x07, 48, 0}, {0x02, 0, 0},
                                         {0x05, 1, 0}, {0x05, 56, 0}, {0x05, 15, 56}};
    const auto chunks = halvex::testing::chunksOf(wire_->vendor('>'));
    ASSERT_GE(chunks.size(), expected.size());
    EXPECT_EQ(std::vector<Chunk>(chunks.begin(), chunks.begin() + 7), expected);

    // Every button found its position by its factory code.
    const auto factory = mouse().region(Region::FactoryKeyTable);
    const KeyMaps maps = ms_->keyMaps();
    for (int id = 0; id < kMouseButtons; ++id) {
        const uint8_t p = maps.position[static_cast<size_t>(id)];
        ASSERT_NE(p, kNoPosition) << "button " << id;
        EXPECT_EQ(codeAt(factory, p), MouseKeySet().defaults[static_cast<size_t>(id)]);
    }
    // The block went into the profile: lighting, current stage, and, as the profile had no
    // stages yet, the mouse's five stages and report rate.
    const auto b = block(0);
    EXPECT_EQ(ms_->lightingState().red, b[mouseblock::kRed]);
    EXPECT_EQ(ms_->profileData().ReadLightInfo().speed, 4 - b[mouseblock::kSpeed]);
    EXPECT_EQ(ms_->currentDpiStage(), b[mouseblock::kCurrentDpiStage]);
    ASSERT_EQ(ms_->profileData().DpiStages().size(), kDpiStageCount);
    EXPECT_EQ(ms_->profileData().DpiStages()[4].Bytes(), dpiStageOf(ms_->settingsBlock(), 4));
    EXPECT_EQ(ms_->profileData().CurrentMouseSettings().reportStage, b[mouseblock::kReportRate]);
    // The page shows the stages in DPI and knows the sensor's range.
    EXPECT_EQ(editText(0), QStringLiteral("400"));
    EXPECT_EQ(editText(4), QStringLiteral("6500"));
    auto* slider = qobject_cast<QAbstractSlider*>(find("DPI_slider_4"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum(), 83);
    EXPECT_EQ(slider->value(), 56);
    EXPECT_TRUE(ui::IsSelected(find("DPI_select_check_1")));
    EXPECT_FALSE(find("DPI_enable_check_1")->isVisibleTo(ms_));
    EXPECT_TRUE(ui::IsSelected(find("polling_rate_option_3")));
    // The saved profile file holds them too.
    const Json::Value file = profile::ReadJsonFile(ms_->profileName());
    const Json::Value& entry = profile::Element(profile::Member(file, "Device"), 0);
    EXPECT_EQ(profile::IntOf(profile::Member(profile::Member(entry, "DPIStages"), "StageActive")),
              b[mouseblock::kCurrentDpiStage]);
}

// The sensor's scale comes from the information block; what the page shows and what a
// typed value stores, for the cases of both formulas.
TEST_F(MouseDeviceTest, DpiStepsShowAndTypeByTheSensorsScale) {
    struct Case {
        uint16_t sensor;
        uint8_t stepSize;
        uint16_t lowest;
        uint16_t step;        // stored in stage 0
        const char* shown;    // on the page
        const char* typed;    // into stage 0's edit
        uint16_t storedStep;  // what the typed value becomes
    };
    for (const Case c : {
             Case{1234, 50, 100, 31, "1650", "1675", 31},
             Case{1234, 50, 100, 31, "1650", "", 0},  // empty counts as 0: the lowest DPI
             Case{kCoarseStepSensor, 100, 100, 50, "5300", "5300", 50},
             Case{kCoarseStepSensor, 100, 100, 49, "5100", "5100", 49},
             Case{kCoarseStepSensor, 100, 100, 48, "4900", "5099", 48},
         }) {
        SCOPED_TRACE(std::string(c.shown) + " / " + c.typed);
        poke(Region::Info, mouseinfo::kSensor,
             {static_cast<uint8_t>(c.sensor), static_cast<uint8_t>(c.sensor >> 8), c.stepSize});
        poke(Region::Info, mouseinfo::kLowestDpi,
             {static_cast<uint8_t>(c.lowest), static_cast<uint8_t>(c.lowest >> 8)});
        ASSERT_TRUE(buttonTable());
        auto stages = ms_->profileData().DpiStages();
        stages[0].stageDpiX = stages[0].stageDpiY = c.step;
        ms_->profileData().WriteDpiStages(stages);
        ms_->refreshPage();
        EXPECT_EQ(editText(0), QString::fromLatin1(c.shown));

        ms_->typeStageDpi(0, QString::fromLatin1(c.typed));
        waitForDeviceWork();
        EXPECT_EQ(ms_->profileData().DpiStages()[0].stageDpiX, c.storedStep);
        EXPECT_EQ(read16(block(0), dpiStageOffset(0) + dpistage::kDpiX), c.storedStep);
        // A typed value shows as the DPI its step stands for.
        EXPECT_EQ(editText(0).toUInt(), dpiOfStep(c.storedStep, ms_->dpiScale()));
    }
}

TEST_F(MouseDeviceTest, AProfileWithThreeStagesWritesOnlyTheirBytes) {
    // Bytes 41-58 of the block as the mouse holds them, all different from what the
    // write could put there.
    for (size_t at = 41; at <= 58; ++at) {
        poke(Region::Settings, at, {static_cast<uint8_t>(0xA0 + at)});
    }
    ms_->readSettings();
    waitForDeviceWork();
    const std::vector<profile::DpiStage> stages = {
        {1, 0, 7, 7, 1, 2, 3}, {0, 1, 9, 300, 4, 5, 6}, {1, 0, 20, 20, 7, 8, 9}};
    ms_->profileData().WriteDpiStages(stages);
    ASSERT_EQ(writeSettings(), 1);
    const auto b = block(0);
    for (size_t at = 14; at <= 40; ++at) {
        EXPECT_EQ(b[at], stages[(at - 14) / 9].Bytes()[(at - 14) % 9]) << "byte " << at;
    }
    for (size_t at = 41; at <= 58; ++at) {
        EXPECT_EQ(b[at], 0xA0 + at) << "byte " << at;
    }
}

TEST_F(MouseDeviceTest, ProfileSwitchNotificationSelectsProfileAndStage) {
    ASSERT_TRUE(mouse().switchProfile(4, 2));  // 0x1124
    ASSERT_TRUE(QTest::qWaitFor([&] { return ms_->activeProfile() == 4; }, 2000));
    EXPECT_EQ(ms_->currentDpiStage(), 2);
    EXPECT_EQ(ms_->settingsBlock()[mouseblock::kCurrentDpiStage], 2);
    EXPECT_TRUE(ui::IsSelected(find("DPI_select_check_2")));
}

TEST_F(MouseDeviceTest, SettingsNotificationResynchronises) {
    poke(Region::Settings, mouseblock::kRed, {0x42});
    ASSERT_TRUE(mouse().notifySettingsChanged());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ms_->lightingState().red == 0x42; }, 2000));
    EXPECT_EQ(ms_->profileData().ReadLightInfo().red, 0x42);
}

TEST_F(MouseDeviceTest, WritingTheBlockLaysTheProfileOverWhatWasRead) {
    poke(Region::Settings, mouseblock::kCleared, {0x77});
    ms_->readSettings();
    waitForDeviceWork();
    EXPECT_EQ(ms_->settingsBlock()[mouseblock::kCleared], 0);
    auto light = ms_->profileData().ReadLightInfo();
    light.selectItem = 14;  // past the mouse's modes: sent as mode 0's code
    light.speed = 3;
    ms_->profileData().WriteLightInfo(light);
    auto settings = ms_->profileData().CurrentMouseSettings();
    settings.reportStage = 2;
    ms_->profileData().WriteMouseSettings(settings.ToWords());
    ms_->profileData().WriteActiveStage(3);

    ASSERT_EQ(writeSettings(), 1);
    const auto b = block(0);
    EXPECT_EQ(b[mouseblock::kActiveProfile], 0);
    EXPECT_EQ(b[mouseblock::kMode], ms_->lists().modes.at(0).code);
    EXPECT_EQ(b[mouseblock::kSpeed], 1);
    EXPECT_EQ(b[mouseblock::kCleared], 0);
    EXPECT_EQ(b[mouseblock::kReportRate], 2);
    EXPECT_EQ(b[mouseblock::kCurrentDpiStage], 3);
    EXPECT_EQ(b[mouseblock::kCallerValue], 1);
    EXPECT_EQ(read16(b, mouseblock::kScreenWidth), 1920);
    EXPECT_EQ(read16(b, mouseblock::kScreenHeight), 1080);
    // The default profile's selected lift-off entry (1 mm: min sq 2, threshold 8).
    EXPECT_EQ(b[mouseblock::kCorrectMinSq], 2);
    EXPECT_EQ(b[mouseblock::kCorrectPixThresh], 8);
}

TEST_F(MouseDeviceTest, PointerSettingsStayOnTheComputer) {
    // The block as any write from the page leaves it (the screen's size included).
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ASSERT_EQ(resultOf([&](auto done) {
                  ms_->writeSettings(0, 0, 1, screen.width(), screen.height(), done);
              }),
              link::kLinkOk);
    const auto before = block(0);
    auto* slider = qobject_cast<QAbstractSlider*>(find("scroll_speed_slider"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(7);
    ui::Notification moved{QString::fromLatin1(ui::notify::kValueChanged), slider, 7, 0};
    ms_->Notify(moved);
    ui::SetSelected(find("pointer_precision_check"), false, true);
    ui::SetSelected(find("scrolls_page_check"), true, true);
    const auto s = ms_->profileData().CurrentMouseSettings();
    EXPECT_EQ(s.wheelScrollLines, 7);
    EXPECT_EQ(s.pointerPrecision, 0);
    EXPECT_EQ(s.scrollPage, 1);
    // None of it reached the mouse.
    waitForDeviceWork();
    EXPECT_EQ(block(0), before);
    const Json::Value file = profile::ReadJsonFile(ms_->profileName());
    const Json::Value& system =
        profile::Member(profile::Element(profile::Member(file, "Device"), 0), "SystemStages");
    EXPECT_EQ(profile::IntOf(profile::Member(system, "WheelScorlllinse")), 7);
    EXPECT_EQ(profile::IntOf(profile::Member(system, "ScorllPage")), 1);
}

TEST_F(MouseDeviceTest, ReportRateOnThePageReachesTheMouse) {
    ui::SetSelected(find("polling_rate_option_1"), true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[mouseblock::kReportRate], 1);
    EXPECT_EQ(ms_->profileData().CurrentMouseSettings().reportStage, 1);
    // Choosing another stage on the page writes it as the current one.
    ui::SetSelected(find("DPI_select_check_3"), true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[mouseblock::kCurrentDpiStage], 3);
    EXPECT_EQ(ms_->currentDpiStage(), 3);
}

TEST_F(MouseDeviceTest, AReassignedButtonAndABoundMacroReachTheMouse) {
    // Two macros: macro 0 with one step, macro 1 with two.
    macro::MacroStore store(dataFolder("mouse"));
    store.Load();
    for (int m = 0; m < 2; ++m) {
        int index = -1;
        ASSERT_EQ(store.Create(&index), macro::MacroResult::Ok);
        std::vector<macro::MacroEvent> events(static_cast<size_t>(m + 1),
                                              {true, static_cast<uint8_t>(0x10 + m), 10, 10});
        ASSERT_EQ(store.Save(index, events), macro::MacroResult::Ok);
    }
    auto keys = ms_->profileData().KeyList();
    ASSERT_EQ(keys.size(), static_cast<size_t>(kMouseButtons));
    keys[3].current.code = {0x70, 1, 1};        // forward: macro 1
    keys[4].current.code = {0x70, 0, 1};        // back: macro 0
    keys[8].current.code = {0x20, 0x00, 0x04};  // the ninth button types A
    ms_->profileData().WriteKeyList(keys);
    ASSERT_TRUE(ms_->profileData().SaveProfile());

    EXPECT_EQ(resultOf([&](auto done) { ms_->applyProfile(done); }), 0);
    const KeyMaps maps = ms_->keyMaps();
    const auto table = mouse().region(Region::KeyTable);
    // Macros numbered in button order: macro 1 first, then macro 0.
    EXPECT_EQ(codeAt(table, maps.position[3]), (KeyAssignment{0x70, 0, 1}));
    EXPECT_EQ(codeAt(table, maps.position[4]), (KeyAssignment{0x70, 1, 1}));
    EXPECT_EQ(codeAt(table, maps.position[8]), (KeyAssignment{0x20, 0x00, 0x04}));
    EXPECT_EQ(codeAt(table, maps.position[0]), MouseKeySet().defaults[0]);
    const auto memory = mouse().region(Region::Macros);
    const size_t total = 16 + 6 * 2 + 4 * 3;
    EXPECT_EQ((std::vector<uint8_t>(memory.begin(), memory.begin() + 6)),
              (std::vector<uint8_t>{0xAA, 0x55, total, 0, 2, 0}));
    EXPECT_EQ(memory[20], 2);             // macro 1's two steps first
    EXPECT_EQ(memory[20 + 4 + 3], 0x11);  // with its key
    EXPECT_EQ(memory[20 + 4 + 8], 1);     // then macro 0's one step
    EXPECT_EQ(memory[20 + 4 + 8 + 4 + 3], 0x10);
}

TEST_F(MouseDeviceTest, SavedRecoilDataReachesTheMouseAsOneImage) {
    macro::CShootControlUI* panel = ms_->recoilPanel();
    ASSERT_NE(panel, nullptr);
    // The first start made the four user files from the defaults.
    for (int gun = 0; gun < macro::kRecoilGuns; ++gun) {
        EXPECT_EQ(panel->files().Events(gun).size(), 180u) << gun;
    }
    // Bullet 3 of gun 2, edited on the panel: 12 to the left, 30 down after 80 ms.
    ui::SetSelected(find("shoot_gun_op_2"), true, true);
    ui::SetSelected(find("bullet_op_3"), true, true);
    EXPECT_EQ(ui::GetText(find("bullet_select_index")), QStringLiteral("4"));
    ui::SetSelected(find("bullet_x_check"), true, true);
    ui::SetSelected(find("bullet_y_check"), false, true);
    ui::SetText(find("bullet_x_eidt"), QStringLiteral("12"));
    ui::SetText(find("bullet_y_eidt"), QStringLiteral("30x"));
    ui::SetText(find("bullet_delay_eidt"), QStringLiteral("80"));
    ui::Notification left{QString::fromLatin1(ui::notify::kKillFocus), find("bullet_delay_eidt"), 0,
                          0};
    ms_->Notify(left);
    EXPECT_EQ(panel->files().LoadBullet(2, 3), (macro::Bullet{true, false, 12, 30, 80}));

    ui::Notification save{QString::fromLatin1(ui::notify::kClick), find("shootdate_save_btn"), 0,
                          0};
    ms_->Notify(save);
    waitForDeviceWork();
    const auto image = mouse().region(Region::Recoil);
    const size_t total = 16 + 6 * 4 + 4 * 4 * 180;
    EXPECT_EQ((std::vector<uint8_t>(image.begin(), image.begin() + 6)),
              (std::vector<uint8_t>{0xAA, 0x55, static_cast<uint8_t>(total & 0xFF),
                                    static_cast<uint8_t>(total >> 8), 4, 0}));
    // Gun 2's record, bullet 3's horizontal move: 5 ms, type 4 with "down", 12.
    const size_t gun2 = image[16 + 4] | image[16 + 5] << 8;
    const size_t move = gun2 + 4 + 4 * (6 * 3 + 2);
    EXPECT_EQ((std::vector<uint8_t>(image.begin() + static_cast<ptrdiff_t>(move),
                                    image.begin() + static_cast<ptrdiff_t>(move + 8))),
              (std::vector<uint8_t>{5, 0, 0x84, 12, 80, 0, 0x05, 30}));
}

TEST_F(MouseDeviceTest, MusicModeStreamsScaledFramesAtTheMousesPace) {
    // Without sound the bar rendering shows every LED in the background colour at the
    // level's factor.
    profile::AudioLightRecord audio = ms_->profileData().ReadAudioLight();
    audio.audioMode = 1;
    audio.fgColorR = 0xFF;
    audio.fgColorG = 0;
    audio.fgColorB = 0;
    audio.bkColorR = 0xFF;
    audio.bkColorG = 0;
    audio.bkColorB = 0;
    ms_->setAudioLight(audio);
    auto light = ms_->profileData().ReadLightInfo();
    light.selectItem = lighting::kMouseMusicMode;
    light.light = 2;
    ms_->profileData().WriteLightInfo(light);
    ms_->loadLighting();
    ASSERT_TRUE(ms_->frameWriter().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mouse().framesShown() >= 3; }, 3000));
    // Every 10 ms by cable: about a hundred frames a second, never more.
    const uint64_t first = mouse().framesShown();
    QTest::qWait(500);
    const uint64_t frames = mouse().framesShown() - first;
    EXPECT_LE(frames, 52u);
    EXPECT_GE(frames, 10u);
    const auto frame = mouse().region(Region::Frame);
    ASSERT_EQ(frame.size(), 3u * 15);
    for (size_t led = 0; led < 15; ++led) {
        EXPECT_EQ(frame[3 * led], (255 * 135) >> 8) << led;
        EXPECT_EQ(frame[3 * led + 1], 0) << led;
    }
    // Back to a mode the mouse runs itself: no more frames.
    light.selectItem = 3;
    ms_->profileData().WriteLightInfo(light);
    ms_->loadLighting();
    EXPECT_FALSE(ms_->frameWriter().running());
}

TEST_F(MouseDeviceTest, BeatsOfTheMusicLightLedsSevenAndThirteen) {
    auto light = ms_->profileData().ReadLightInfo();
    light.selectItem = lighting::kMouseMusicMode;
    ms_->profileData().WriteLightInfo(light);
    ms_->loadLighting();
    profile::AudioLightRecord audio = ms_->profileData().ReadAudioLight();
    audio.audioMode = 5;
    ms_->setAudioLight(audio);
    // The music step fades the lit LEDs: hold it while the beat is looked at.
    ms_->preview()->setPaused(true);
    // Full-scale levels give 9 a call: the eighth call reaches 64.
    std::vector<int> levels(500, 0);
    std::fill_n(levels.begin(), 10, 2000);
    int calls = 0;
    while (ms_->reactiveIntensity(7) == 0 && calls < 20) {
        ms_->setAudioLevels(levels.data(), 500);
        ++calls;
    }
    EXPECT_LE(calls, 8);  // the shared accumulator may have started above 0
    EXPECT_EQ(ms_->reactiveIntensity(13), 255);
    EXPECT_EQ(ms_->reactiveIntensity(6), 0);
}

class MouseReceiverTest : public MouseDeviceTest {
protected:
    const char* plugged() const override { return "mouse-receiver"; }
};

TEST_F(MouseReceiverTest, FirstSynchronisationAndStatusThroughTheReceiver) {
    EXPECT_EQ(ms_->commandLink().mode(), link::DeviceLinkMode::Receiver);
    EXPECT_EQ(editText(2), QStringLiteral("1600"));
    EXPECT_EQ(ms_->profileData().DpiStages().size(), kDpiStageCount);
    // The read the arrival starts comes first; the next one of the page's own is 5 s off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ms_->status()[0] != 0; }, 2000));
    wire_->clear();
    ms_->readStatus();
    waitForDeviceWork();
    // The status after the receiver's query; the page's presence checks (the query
    // alone) may come in between.
    const auto sent = commandsSent();
    const auto status = std::find(sent.begin(), sent.end(), 0x1A);
    ASSERT_NE(status, sent.end());
    EXPECT_NE(status, sent.begin());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x1A), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xAA), static_cast<long>(sent.size()) - 1);
    EXPECT_EQ(ms_->status()[3], 1);
    EXPECT_EQ(ms_->status()[0], mouse().battery());
    EXPECT_TRUE(find("mouse_battery_label")->isVisibleTo(ms_));
    EXPECT_TRUE(
        ui::GetText(find("mouse_battery_label")).contains(QString::number(mouse().battery())));
}

TEST_F(MouseReceiverTest, SwitchedOffTheMouseIsWrittenNothing) {
    mouse().setSwitchedOn(false);
    const auto before = block(0);
    wire_->clear();
    EXPECT_EQ(writeSettings(), link::kLinkUnreachable);
    EXPECT_EQ(resultOf([&](auto done) { ms_->prepareKeyTable(0, done); }), link::kLinkUnreachable);
    EXPECT_EQ(resultOf([&](auto done) { ms_->writeRecoilData(done); }), link::kLinkUnreachable);
    // Only the receiver was asked, each time (the page's presence checks ask it too).
    const auto sent = commandsSent();
    EXPECT_GE(sent.size(), 3u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xAA), static_cast<long>(sent.size()));
    EXPECT_EQ(block(0), before);
    // Switched on again, the same call writes.
    mouse().setSwitchedOn(true);
    EXPECT_EQ(writeSettings(), link::kLinkOk);
}

TEST_F(MouseReceiverTest, MusicFramesGoAtTheReceiversSlowerPace) {
    auto light = ms_->profileData().ReadLightInfo();
    light.selectItem = lighting::kMouseMusicMode;
    ms_->profileData().WriteLightInfo(light);
    ms_->loadLighting();
    ASSERT_TRUE(ms_->frameWriter().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mouse().framesShown() >= 2; }, 3000));
    // Every 50 ms: at most about ten frames in half a second.
    const uint64_t first = mouse().framesShown();
    QTest::qWait(500);
    const uint64_t frames = mouse().framesShown() - first;
    EXPECT_LE(frames, 11u);
    EXPECT_GE(frames, 3u);
}

TEST_F(MouseReceiverTest, TheRecoilPanelActsByCableOnly) {
    macro::CShootControlUI* panel = ms_->recoilPanel();
    ASSERT_NE(panel, nullptr);
    const int bullet = panel->bullet();
    ui::SetSelected(find("bullet_op_7"), true, true);
    EXPECT_EQ(panel->bullet(), bullet);
    const uint64_t before = mouse().requestCount(link::command::kWriteMacroImageLong);
    ui::Notification save{QString::fromLatin1(ui::notify::kClick), find("shootdate_save_btn"), 0,
                          0};
    ms_->Notify(save);
    waitForDeviceWork();
    EXPECT_EQ(mouse().requestCount(link::command::kWriteMacroImageLong), before);
}

}  // namespace
}  // namespace halvex::devices

namespace halvex::devices {
namespace {

// Both pages name their report-rate options alike; each keeps its own choice.
TEST_F(MouseDeviceTest, TheKeyboardsPageKeepsItsOwnOptions) {
    emu_->plug("keyboard");
    auto* kb = window_->devicePage(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (kb = window_->devicePage(1)) != nullptr && kb->synchronised(); }, 5000));
    QWidget* keyboardOption = kb->findChild<QWidget*>(QStringLiteral("polling_rate_option_3"));
    QWidget* mouseOption = ms_->findChild<QWidget*>(QStringLiteral("polling_rate_option_1"));
    ASSERT_NE(keyboardOption, nullptr);
    ASSERT_NE(mouseOption, nullptr);
    ASSERT_TRUE(ui::IsSelected(keyboardOption));
    ui::SetSelected(mouseOption, true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[mouseblock::kReportRate], 1);
    EXPECT_TRUE(ui::IsSelected(keyboardOption));
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[block::kPollingRate], 3);
}

}  // namespace
}  // namespace halvex::devices
