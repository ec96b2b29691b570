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
        // Parents own everything created here with new, so destroying device_ frees the whole page
        // and the fixture deletes nothing.
        auto* panel = new ui::CSelectPanelUI(&device_);
        panel->setObjectName(QStringLiteral("SelectPanel"));
        // The names probe the limits for 170 keys and 20 LEDs: key_200 and light_20 are too high,
        // light_19 is the last LED that fits, KEY_3 tests case, and light_x and key_ carry no
        // number.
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
            // Four pages make indexes 0 to 3 valid in both stacks. QStackedWidget ignores an index
            // without a page, so fewer would hide a wrong switch.
            functions_->addWidget(new QWidget);
            keyFunctions_->addWidget(new QWidget);
        }
        // The skin and both counts have to be set before initControls(), which fills the control
        // lists from them.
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
    // The lists have one slot per key or LED, not one per button found. Slots without a button,
    // such as key 5, hold null.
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
    // key_1 lies within the count of 10, so the missing page skin is the one reason for the empty
    // list.
    device.initControls();
    EXPECT_EQ(device.keyControl(1), nullptr);
    EXPECT_EQ(device.keyControlCount(), 0u);
}

TEST_F(DeviceBaseTest, RenderShowsTheColourListOnTheLightControls) {
    device_.setKeyColour(12, 0xFF0000FF);  // red at full brightness
    device_.renderColours();
    const auto shown = device_.lightControl(12)->lightColour();
    EXPECT_EQ(shown, (ui::CDeviceKeyButtonUI::LightColour{0xFF, 0, 0, 0xFF}));
    // LED 19 was given no colour, so the same render must leave its control at the default.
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
        // Both stacks are put back in every round, or the result of the previous case would show
        // through. An expected key-function tab of 3 thus means that the call left that stack
        // alone, as for keyboard types 3, 4, 5 and 8. Type 4 also shows that the kind counts: tabs
        // 3 and 3 for a keyboard, 0 and 2 for a mouse pad.
        functions_->setCurrentIndex(2);
        keyFunctions_->setCurrentIndex(3);
        device_.showFunctionPage(c.type);
        EXPECT_EQ(functions_->currentIndex(), c.function) << c.kind << " " << c.type;
        EXPECT_EQ(keyFunctions_->currentIndex(), c.keyFunction) << c.kind << " " << c.type;
        EXPECT_EQ(device_.pageType(), c.type);
    }
}

}  // namespace
}  // namespace halvex::devices
