// Focus rules in the main window over the emulated keyboard, with the focused window
// followed on a private Xvfb display where two windows of test programs take the focus
// in turn: a window's program (by its executable, or by its class as Wine names its
// windows) brings its rule's profile onto the keyboard, and the default comes back when
// no rule's window has the focus.
#include <gtest/gtest.h>

#include <QTest>

#include "app/auto_profile.h"
#include "app/main_wnd.h"
#include "devices/keyboard_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "panels/device_profile_ui.h"
#include "platform/window_focus.h"
#include "profile/keyboard_profiledata.h"
#include "support/focus_windows.h"
#include "support/private_xvfb.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"

namespace halvex::app {
namespace {

using profile::AutoCondition;

class AutoFocusTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        if (!xvfb_.installed()) {
            GTEST_SKIP() << xvfb_.reason();
        }
        ASSERT_TRUE(xvfb_.available()) << xvfb_.reason();
        MainWindowFixture::SetUp();
        ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        // Two more profiles, told apart on the keyboard by their polling rates.
        panels::CDeviceProfileUI* panel = kb_->profilePanel();
        for (uint8_t rate : {uint8_t{4}, uint8_t{6}}) {
            ASSERT_EQ(panel->AddProfile(), profile::ProfileResult::Done);
            profile::CKeyboardProfiledata data;
            data.SetProfilePath(panel->GetProfilePath(panel->GetProfileCount() - 1));
            data.SetDefaultPath(kb_->defaultProfilePath());
            data.LoadProfile(data.GetProfilePath());
            data.ReadKeyboardSettings();
            profile::KeyboardSettings values = data.CurrentKeyboardSettings();
            values.pollingRate = rate;
            data.WriteKeyboardSettings(values.ToWords());
            ASSERT_TRUE(data.SaveProfile());
        }
        window_->applyCurrentProfile(*kb_);
        waitForDeviceWork();
        deskRate_ = rate();
        ASSERT_NE(deskRate_, 4);
        ASSERT_NE(deskRate_, 6);
        const std::string display = xvfb_.display();
        window_->autoProfile()->setFocusFactory(
            [display] { return platform::makeX11FocusWatch(display); });
    }
    void TearDown() override {
        windows_.reset();
        ui::SetMessageHandler({});
        if (window_) {
            MainWindowFixture::TearDown();
        }
    }
    uint8_t rate() const { return emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate]; }
    bool rateComesTo(uint8_t wanted) {
        return QTest::qWaitFor([&] { return rate() == wanted && kb_->transfersIdle(); }, 5000);
    }

    test::PrivateXvfb xvfb_{320, 240};
    std::optional<test::FocusWindows> windows_;
    devices::CTervalinKeyboardDevice* kb_ = nullptr;
    uint8_t deskRate_ = 0;
};

TEST_F(AutoFocusTest, TheFocusedWindowsProgramBringsItsProfile) {
    windows_.emplace(xvfb_.display());
    ASSERT_TRUE(windows_->ok());
    const int game = windows_->open("alpha-game", "alpha-game");
    const int tool = windows_->open("beta-tool", "Tool.exe");  // a class as Wine gives it
    ASSERT_GE(game, 0);
    ASSERT_GE(tool, 0);
    const auto& names = kb_->profilePanel()->model().Entries();
    profile::AutoRules rules;
    rules.defaultProfile = names[0].name;
    rules.rules = {{"alpha-game", AutoCondition::Focus, names[1].name},
                   {"tool.exe", AutoCondition::Focus, names[2].name}};
    QString error;
    AutoProfile* automatic = window_->autoProfile();
    ASSERT_EQ(automatic->setRules(1, rules, error), AutoProfile::Keep::Kept) << error.toStdString();
    EXPECT_TRUE(automatic->focusWatched());
    // Focus rules alone read no process list.
    EXPECT_EQ(automatic->processWatch(), nullptr);

    windows_->activate(game);
    EXPECT_TRUE(rateComesTo(4));
    windows_->activate(tool);
    EXPECT_TRUE(rateComesTo(6));
    windows_->activate(-1);
    EXPECT_TRUE(rateComesTo(deskRate_));
    windows_->activate(game);
    EXPECT_TRUE(rateComesTo(4));

    // Without focus rules the focus is no longer followed, and the rule that was on has
    // given the default back.
    ASSERT_EQ(automatic->setRules(1, {}, error), AutoProfile::Keep::Kept);
    EXPECT_FALSE(automatic->focusWatched());
    EXPECT_TRUE(rateComesTo(deskRate_));
    windows_->activate(tool);
    QTest::qWait(200);
    EXPECT_EQ(rate(), deskRate_);
}

}  // namespace
}  // namespace halvex::app
