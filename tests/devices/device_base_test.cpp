// The device base on a page built in code, without a main window.
#include <gtest/gtest.h>

#include <QStackedWidget>

#include "devices/tervalin_usb_device.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"

namespace halvex::devices {
namespace {

class DeviceBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* panel = new ui::CSelectPanelUI(&device_);
        panel->setObjectName(QStringLiteral("SelectPanel"));
        for (const char* name : {"key_12", "light_12", "key_200", "KEY_3", "light_19", "light_20",
                                 "light_x", "key_"}) {
            auto* button = new ui::CDeviceKeyButtonUI(panel);
            button->setObjectName(QString::fromLatin1(name));
        }
        // Not a key button: never a key control.
        (new QWidget(panel))->setObjectName(QStringLiteral("key_5"));
        functions_ = new QStackedWidget(&device_);
        functions_->setObjectName(QStringLiteral("device_function_switch"));
        keyFunctions_ = new QStackedWidget(&device_);
        keyFunctions_->setObjectName(QStringLiteral("device_key_function_switch"));
        for (int i = 0; i < 4; ++i) {
            functions_->addWidget(new QWidget);
            keyFunctions_->addWidget(new QWidget);
        }
        device_.setPageSkin(QStringLiteral("XML\\DeviceXml\\test.xml"));
        device_.setKeyCount(170);
        device_.setLedCount(20);
        device_.initControls();
    }
    CTervalinUSBDevice device_;
    QStackedWidget* functions_ = nullptr;
    QStackedWidget* keyFunctions_ = nullptr;
};

TEST_F(DeviceBaseTest, ControlListsTakeNamesWithinTheCounts) {
    ASSERT_NE(device_.keyControl(12), nullptr);
    EXPECT_EQ(device_.keyControl(12)->objectName(), QStringLiteral("key_12"));
    EXPECT_EQ(device_.lightControl(12)->objectName(), QStringLiteral("light_12"));
    EXPECT_NE(device_.keyControl(3), nullptr);  // "key_" without regard to case
    EXPECT_NE(device_.lightControl(19), nullptr);
    EXPECT_EQ(device_.lightControl(20), nullptr);  // equal to the LED count
    EXPECT_EQ(device_.keyControl(200), nullptr);
    EXPECT_EQ(device_.keyControl(5), nullptr);
    EXPECT_EQ(device_.keyControlCount(), 170u);
    EXPECT_EQ(device_.lightControlCount(), 20u);
}

TEST(DeviceBase, WithoutAPageSkinTheListsStayEmpty) {
    CTervalinUSBDevice device;
    auto* panel = new ui::CSelectPanelUI(&device);
    panel->setObjectName(QStringLiteral("SelectPanel"));
    (new ui::CDeviceKeyButtonUI(panel))->setObjectName(QStringLiteral("key_1"));
    device.setKeyCount(10);
    device.setLedCount(10);
    device.initControls();
    EXPECT_EQ(device.keyControl(1), nullptr);
    EXPECT_EQ(device.keyControlCount(), 0u);
}

TEST_F(DeviceBaseTest, KeyColoursIgnoreIndexesOutsideTheList) {
    device_.setKeyColour(3, 0x80112233);
    EXPECT_EQ(device_.getKeyColour(3), 0x80112233u);
    device_.setKeyColour(-1, 0xFFFFFFFF);
    device_.setKeyColour(20, 0xFFFFFFFF);
    EXPECT_EQ(device_.getKeyColour(-1), 0u);
    EXPECT_EQ(device_.getKeyColour(20), 0u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(device_.getKeyColour(i), i == 3 ? 0x80112233u : 0u) << i;
    }
    // The same count again still clears every colour and zone.
    device_.addLightZone(2, ZoneRecord{1, 2, 3});
    device_.setLedCount(20);
    EXPECT_EQ(device_.getKeyColour(3), 0u);
    EXPECT_EQ(device_.zone(2), ZoneRecord{});
}

TEST_F(DeviceBaseTest, RenderShowsTheColourListOnTheLightControls) {
    device_.setKeyColour(12, 0xFF0000FF);  // red at full brightness
    device_.renderColours();
    const auto shown = device_.lightControl(12)->lightColour();
    EXPECT_EQ(shown, (ui::CDeviceKeyButtonUI::LightColour{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(device_.lightControl(19)->lightColour(), ui::CDeviceKeyButtonUI::LightColour{});
}

TEST_F(DeviceBaseTest, FunctionPagesByPageType) {
    struct Case {
        const char* kind;
        int type;
        int function;     // expected tab of device_function_switch
        int keyFunction;  // expected tab of device_key_function_switch
    };
    // Each case starts from function tab 2 and key-function tab 3 to see what is left.
    for (const Case c :
         {Case{"keyboard", 1, 0, 0}, Case{"keyboard", 2, 0, 1}, Case{"keyboard", 6, 0, 1},
          Case{"keyboard", 3, 1, 3}, Case{"keyboard", 8, 1, 3}, Case{"keyboard", 4, 3, 3},
          Case{"MousePad", 4, 0, 2}, Case{"keyboard", 5, 2, 3}, Case{"keyboard", 7, 0, 2},
          Case{"keyboard", 0, 0, 0}}) {
        device_.setKindName(c.kind);
        functions_->setCurrentIndex(2);
        keyFunctions_->setCurrentIndex(3);
        device_.showFunctionPage(c.type);
        EXPECT_EQ(functions_->currentIndex(), c.function) << c.kind << " " << c.type;
        EXPECT_EQ(keyFunctions_->currentIndex(), c.keyFunction) << c.kind << " " << c.type;
        EXPECT_EQ(device_.pageType(), c.type);
    }
}

TEST(DeviceBase, CounterStep) {
    struct Case {
        bool up;
        int limit, value, step, result;
    };
    for (const Case c :
         {Case{true, 192, 10, 1, 11}, Case{true, 192, 191, 1, 0}, Case{true, 128, 120, 16, 0},
          Case{false, 192, 10, 1, 9}, Case{false, 192, 0, 1, 191}, Case{false, 128, 5, 16, 112}}) {
        EXPECT_EQ(StepCounter(c.up, static_cast<uint8_t>(c.limit), static_cast<uint8_t>(c.value),
                              static_cast<uint8_t>(c.step)),
                  c.result)
            << c.up << " " << c.value;
    }
}

TEST_F(DeviceBaseTest, ReactiveKeysFadeByTheirEffectsBands) {
    struct Case {
        int effect;
        int start;
        std::vector<int> steps;
    };
    for (const Case& c :
         {Case{0, 255, {215, 175, 135, 95, 65, 35, 20, 12, 11, 10}}, Case{11, 20, {15, 14, 13}},
          Case{29, 70, {60, 55, 50}}, Case{6, 40, {30, 22, 14, 13}}, Case{0, 1, {0, 0}}}) {
        device_.setReactiveIntensity(7, static_cast<uint8_t>(c.start));
        for (const int expected : c.steps) {
            device_.decayKey(7, c.effect);
            ASSERT_EQ(device_.reactiveIntensity(7), expected) << "effect " << c.effect;
        }
    }
    device_.decayKey(170, 0);  // past the buffers: ignored
}

TEST_F(DeviceBaseTest, RingTriggersAndRotates) {
    std::array<uint8_t, kRingSize> ring{};
    ring[0] = 30;
    ring[8] = 31;
    ring[9] = 32;  // beyond the first nine: never triggered
    ring[22] = 33;
    device_.setRing(ring);
    device_.triggerRing();
    EXPECT_EQ(device_.reactiveIntensity(30), 255);
    EXPECT_EQ(device_.reactiveIntensity(31), 255);
    EXPECT_EQ(device_.reactiveIntensity(32), 0);
    device_.rotateRing(true);  // the last entry moves to the front
    EXPECT_EQ(device_.ring()[0], 33);
    EXPECT_EQ(device_.ring()[1], 30);
    device_.rotateRing(false);
    device_.rotateRing(false);  // and back past the start: the first goes to the end
    EXPECT_EQ(device_.ring()[22], 30);
    EXPECT_EQ(device_.ring()[0], 0);
    device_.clearReactive();
    EXPECT_EQ(device_.reactiveIntensity(30), 0);
    EXPECT_EQ(device_.ring(), (std::array<uint8_t, kRingSize>{}));
}

}  // namespace
}  // namespace halvex::devices
