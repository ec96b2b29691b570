// Profiles that follow programs, in the main window over the emulated keyboard: a program
// the test starts brings its rule's profile onto the keyboard (key table and settings
// block) and its end the default back; no process is read without a "runs" rule; a
// switch waits while the user edits; a profile chosen by hand stays while the program
// runs; the rules list under the profile menu; the rules over the bus and halvexctl.
#include <gtest/gtest.h>

#include <signal.h>

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/auto_profile.h"
#include "app/device_bus.h"
#include "app/device_control.h"
#include "app/main_wnd.h"
#include "app/program_bus.h"
#include "devices/keyboard_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "panels/auto_profile_frame.h"
#include "panels/device_profile_ui.h"
#include "profile/keyboard_profiledata.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

namespace fs = std::filesystem;
using profile::AutoCondition;
using profile::AutoRules;

constexpr int kAutoKeyboard = 1;  // the keyboard's kind row
constexpr int kAutoKeyT = 47;
constexpr uint8_t kShooterRate = 5;

// The main window over the emulated keyboard, with a second profile "Shooter" that has a
// polling rate and a key of its own, and programs of the test's own to run.
class AutoProfileTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(kAutoKeyboard));
        ASSERT_NE(kb_, nullptr);
        auto_ = window_->autoProfile();
        ASSERT_NE(auto_, nullptr);
        panels::CDeviceProfileUI* panel = kb_->profilePanel();
        ASSERT_EQ(panel->AddProfile(), profile::ProfileResult::Done);
        ASSERT_TRUE(panel->SelectProfile(1, false));
        ASSERT_EQ(panel->RenameProfile(QStringLiteral("Shooter")), 1);
        ASSERT_TRUE(panel->SelectProfile(0, false));
        profile::CKeyboardProfiledata shooter;
        shooter.SetProfilePath(panel->GetProfilePath(1));
        shooter.SetDefaultPath(kb_->defaultProfilePath());
        shooter.LoadProfile(shooter.GetProfilePath());
        shooter.ReadKeyboardSettings();
        profile::KeyboardSettings values = shooter.CurrentKeyboardSettings();
        values.pollingRate = kShooterRate;
        shooter.WriteKeyboardSettings(values.ToWords());
        auto keys = shooter.ReadKeyList();
        keys[kAutoKeyT].current.code = {0x20, 0x00, 0x04};  // T becomes A
        shooter.WriteKeyList(keys);
        ASSERT_TRUE(shooter.SaveProfile());
        // What the keyboard holds with profile1, the default.
        window_->applyCurrentProfile(*kb_);
        waitForDeviceWork();
        desk_ = keyboardHolds();
        ASSERT_NE(desk_.rate, kShooterRate);
        auto_->setProcessSource(platform::kProcRoot, std::chrono::milliseconds(50));
    }
    void TearDown() override {
        programs_.clear();
        ui::SetMessageHandler({});
        MainWindowFixture::TearDown();
    }

    struct Holds {
        uint8_t rate = 0;
        std::vector<uint8_t> keyT;
        bool operator==(const Holds&) const = default;
    };
    Holds keyboardHolds() const {
        const auto table = emu_->keyboard().region(emulator::Region::KeyTable);
        const auto at = static_cast<size_t>(kb_->keyMaps().position[kAutoKeyT]);
        return {emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate],
                {table[3 * at], table[3 * at + 1], table[3 * at + 2]}};
    }
    static Holds shooterHolds() { return {kShooterRate, {0x20, 0x00, 0x04}}; }
    bool keyboardComesTo(const Holds& wanted, int ms = 5000) {
        return QTest::qWaitFor([&] { return keyboardHolds() == wanted && kb_->transfersIdle(); },
                               ms);
    }
    std::string current() const {
        const auto* panel = kb_->profilePanel();
        for (const auto& entry : panel->model().Entries()) {
            if (entry.uuid == panel->GetCurrentUUID()) {
                return entry.name;
            }
        }
        return {};
    }
    void keep(const AutoRules& rules) {
        QString error;
        ASSERT_EQ(auto_->setRules(kAutoKeyboard, rules, error), AutoProfile::Keep::Kept)
            << error.toStdString();
    }
    // Starts a program called `name` (a copy of sleep): its executable is that name.
    size_t start(const std::string& name) {
        const fs::path copy = bin_.path() / name;
        if (!fs::exists(copy)) {
            fs::copy_file(test::findProgram("sleep"), copy);
        }
        auto child = std::make_unique<test::ChildProcess>();
        EXPECT_TRUE(child->start({copy.string(), "60"}, {}));
        programs_.push_back(std::move(child));
        return programs_.size() - 1;
    }
    void end(size_t program) { programs_[program]->stop(SIGTERM); }

    devices::CTervalinKeyboardDevice* kb_ = nullptr;
    AutoProfile* auto_ = nullptr;
    Holds desk_;
    testing::TempDir bin_;
    std::vector<std::unique_ptr<test::ChildProcess>> programs_;
};

AutoRules ShooterRules(const char* program) {
    AutoRules rules;
    rules.defaultProfile = "profile1";
    rules.rules = {{"halvex-never-runs", AutoCondition::Runs, "profile1"},
                   {program, AutoCondition::Runs, "Shooter"}};
    return rules;
}

TEST_F(AutoProfileTest, AProgramStartingAndEndingSwitchesTheKeyboard) {
    QSignalSpy cameOn(auto_, &AutoProfile::profileCameOn);
    keep(ShooterRules("halvex-auto-game"));
    EXPECT_EQ(keyboardHolds(), desk_);  // nothing runs yet
    const size_t game = start("halvex-auto-game");
    ASSERT_TRUE(keyboardComesTo(shooterHolds())) << "the rule's profile did not come on";
    EXPECT_EQ(current(), "Shooter");
    ASSERT_EQ(cameOn.size(), 1);
    EXPECT_EQ(cameOn[0], (QVariantList{QStringLiteral("keyboard"), QStringLiteral("Shooter"),
                                       QStringLiteral("halvex-auto-game")}));
    // Once per change: while it runs nothing more is written.
    const uint64_t refreshes = auto_->processWatch()->refreshCount();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return auto_->processWatch()->refreshCount() > refreshes + 4; }, 5000));
    EXPECT_EQ(cameOn.size(), 1);

    end(game);
    ASSERT_TRUE(keyboardComesTo(desk_)) << "the default did not come back";
    EXPECT_EQ(current(), "profile1");
    ASSERT_EQ(cameOn.size(), 2);
    EXPECT_EQ(cameOn[1][2].toString(), QString());
    // The profile files were not changed by the switches: the rule's profile is as made.
    profile::CKeyboardProfiledata shooter;
    shooter.LoadProfile(kb_->profilePanel()->GetProfilePath(1));
    shooter.ReadKeyboardSettings();
    EXPECT_EQ(shooter.CurrentKeyboardSettings().pollingRate, kShooterRate);
}

TEST_F(AutoProfileTest, ProcessesAreReadOnlyWhileARunsRuleExists) {
    EXPECT_EQ(auto_->processWatch(), nullptr);
    AutoRules focusOnly;
    focusOnly.rules = {{"halvex-auto-editor", AutoCondition::Focus, "Shooter"}};
    keep(focusOnly);
    EXPECT_EQ(auto_->processWatch(), nullptr);

    keep(ShooterRules("halvex-auto-game"));
    ASSERT_NE(auto_->processWatch(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auto_->processWatch()->refreshCount() >= 3; }, 5000));
    // A run for one halvexctl change watches nothing.
    auto_->setActive(false);
    EXPECT_EQ(auto_->processWatch(), nullptr);
    auto_->setActive(true);
    ASSERT_NE(auto_->processWatch(), nullptr);
    keep(focusOnly);
    EXPECT_EQ(auto_->processWatch(), nullptr);
}

TEST_F(AutoProfileTest, ASwitchWaitsWhileTheProfileMenuIsOpen) {
    keep(ShooterRules("halvex-auto-menu"));
    kb_->profilePanel()->ShowMenu(true);
    start("halvex-auto-menu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return auto_->switchWaiting(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(keyboardHolds(), desk_);
    EXPECT_EQ(current(), "profile1");
    kb_->profilePanel()->ShowMenu(false);
    EXPECT_TRUE(keyboardComesTo(shooterHolds()));
    EXPECT_EQ(current(), "Shooter");
}

TEST_F(AutoProfileTest, AProfileChosenByHandStaysUntilTheProgramEnds) {
    ASSERT_EQ(kb_->profilePanel()->AddProfile(), profile::ProfileResult::Done);
    const std::string third = kb_->profilePanel()->model().Entries()[2].name;
    AutoRules rules = ShooterRules("halvex-auto-hand");
    rules.rules.insert(rules.rules.begin(), {"halvex-auto-other", AutoCondition::Runs, "Shooter"});
    keep(rules);
    const size_t game = start("halvex-auto-hand");
    ASSERT_TRUE(keyboardComesTo(shooterHolds()));
    // The user picks another profile, as halvexctl or the profile strip would.
    int result = kNotCalled;
    window_->deviceControl()->switchProfile(
        QStringLiteral("keyboard"), QString::fromStdString(third),
        [&](const DeviceControl::Outcome& o) { result = o.ok() ? 1 : 0; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result == 1; }, 5000));
    waitForDeviceWork();
    const Holds chosen = keyboardHolds();
    // A rule above it coming on does not take the choice away while the program runs.
    start("halvex-auto-other");
    const uint64_t refreshes = auto_->processWatch()->refreshCount();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return auto_->processWatch()->refreshCount() > refreshes + 4; }, 5000));
    EXPECT_EQ(current(), third);
    EXPECT_EQ(keyboardHolds(), chosen);
    // Its program ends: the rule that still holds takes over.
    end(game);
    EXPECT_TRUE(keyboardComesTo(shooterHolds()));
    EXPECT_EQ(current(), "Shooter");
}

TEST_F(AutoProfileTest, TheRulesListShowsEditsAndMarksRules) {
    auto* button = qobject_cast<QPushButton*>(
        ui::CPaintManagerUI::FindSubControlByName(kb_, QStringLiteral("device_auto_btn")));
    ASSERT_NE(button, nullptr);
    kb_->profilePanel()->ShowMenu(true);
    window_->show();
    QTest::mouseClick(button, Qt::LeftButton);
    panels::CAutoProfileFrame* frame = auto_->rulesList();
    ASSERT_NE(frame, nullptr);
    const auto find = [frame](const char* name) {
        return frame->FindControl(QString::fromLatin1(name));
    };
    auto* program = qobject_cast<QComboBox*>(find("auto_program_combo"));
    auto* condition = qobject_cast<QComboBox*>(find("auto_condition_combo"));
    auto* profileChoice = qobject_cast<QComboBox*>(find("auto_profile_combo"));
    ASSERT_TRUE(program && condition && profileChoice);
    // The picker lists what runs now, this test program among it.
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_GE(program->findText(QString::fromStdString(self)), 0);
    EXPECT_EQ(profileChoice->count(), 2);

    const auto add = [&](const char* name, int when, int profileIndex) {
        program->setEditText(QString::fromLatin1(name));
        condition->setCurrentIndex(when);
        profileChoice->setCurrentIndex(profileIndex);
        QTest::mouseClick(qobject_cast<QPushButton*>(find("auto_add_btn")), Qt::LeftButton);
    };
    add("Game.exe", 0, 1);
    add("blender", 1, 0);
    add("bin/sh", 0, 0);  // refused: no folder in a program's name
    ASSERT_EQ(frame->rowCount(), 2);
    EXPECT_NE(frame->statusText().indexOf(QStringLiteral("folder")), -1)
        << frame->statusText().toStdString();
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules[0],
              (profile::AutoRule{"Game.exe", AutoCondition::Runs, "Shooter"}));
    // A rule over the bus or from the file may name a profile the keyboard lacks.
    AutoRules withMissing = auto_->rules(kAutoKeyboard);
    withMissing.rules.push_back({"steam_app_42", AutoCondition::Runs, "Racing"});
    keep(withMissing);
    ASSERT_EQ(frame->rowCount(), 3);
    EXPECT_TRUE(frame->rowTexts(2)[2].startsWith(QStringLiteral("Racing ")))
        << frame->rowTexts(2)[2].toStdString();
    EXPECT_FALSE(frame->rowTexts(0)[2].contains(QLatin1Char('(')));
    // Offscreen no window has the focus: focus rules are marked, and the line says why.
    EXPECT_NE(frame->rowTexts(1)[1], frame->rowTexts(0)[1]);
    EXPECT_TRUE(frame->rowTexts(1)[1].endsWith(QLatin1Char(')')));
    EXPECT_FALSE(frame->statusText().isEmpty());

    // Move the missing one up, then the profile to return to.
    auto* list = frame->findChild<QTreeWidget*>(QStringLiteral("auto_rule_list"));
    ASSERT_NE(list, nullptr);
    list->setCurrentItem(list->topLevelItem(2));
    QTest::mouseClick(qobject_cast<QPushButton*>(find("auto_up_btn")), Qt::LeftButton);
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules[1].program, "steam_app_42");
    auto* fallback = qobject_cast<QComboBox*>(find("auto_default_combo"));
    ASSERT_NE(fallback, nullptr);
    ui::SelectItem(fallback, 2, false);
    emit fallback->activated(2);
    EXPECT_EQ(auto_->rules(kAutoKeyboard).defaultProfile, "Shooter");

    EXPECT_TRUE(
        frame->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/auto-profile-rules.png")));
    EXPECT_TRUE(
        window_->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/auto-profile-menu.png")));

    list->setCurrentItem(list->topLevelItem(0));
    QTest::mouseClick(qobject_cast<QPushButton*>(find("auto_remove_btn")), Qt::LeftButton);
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules.size(), 2u);
    // Kept in the keyboard's folder, read back as they are.
    EXPECT_EQ(profile::ReadAutoRules(dataFolder("keyboard")).rules, auto_->rules(kAutoKeyboard));
    frame->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return auto_->rulesList() == nullptr; }, 2000));
}

// The rules over the session bus and through halvexctl, handed to the running program.
class AutoProfileBusTest : public AutoProfileTest {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateBus>();
        AutoProfileTest::SetUp();
        if (!bus_->available()) {
            GTEST_SKIP() << bus_->reason().toStdString();
        }
        service_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("auto-service"));
        ASSERT_TRUE(service_.isConnected());
        devices_.setControl(window_->deviceControl());
        ASSERT_TRUE(devices_.exportOn(service_));
        ASSERT_TRUE(service_.registerService(QString::fromLatin1(kBusService)));
    }
    void TearDown() override {
        AutoProfileTest::TearDown();
        QDBusConnection::disconnectFromBus(QStringLiteral("auto-service"));
        bus_.reset();
    }
    std::pair<int, std::string> ctl(std::vector<std::string> args) {
        args.insert(args.begin(), HALVEXCTL_PATH);
        const testing::TempDir folder;
        test::ChildProcess child;
        EXPECT_TRUE(child.start(args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString()},
                                folder.file("out.txt")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !child.running(); }, 15000));
        const int status = child.wait(std::chrono::seconds(1));
        std::stringstream text;
        text << std::ifstream(folder.file("out.txt")).rdbuf();
        return {status, text.str()};
    }

    std::unique_ptr<test::PrivateBus> bus_;
    QDBusConnection service_{QString()};
    DeviceBus devices_;
};

TEST_F(AutoProfileBusTest, HalvexctlListsAddsAndRemovesRulesOfTheRunningProgram) {
    auto [status, text] = ctl(
        {"--device", "Keyboard", "profile", "auto", "add", "halvex-auto-ctl", "runs", "Shooter"});
    ASSERT_EQ(status, 0) << text;
    std::tie(status, text) =
        ctl({"--device", "keyboard", "profile", "auto", "add", "Game.exe", "focus", "Racing"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("no profile \"Racing\""), std::string::npos) << text;
    std::tie(status, text) =
        ctl({"--device", "keyboard", "profile", "auto", "default", "profile1"});
    EXPECT_EQ(status, 0) << text;
    // The program took them at once: its watch follows the new rule.
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules.size(), 2u);
    ASSERT_NE(auto_->processWatch(), nullptr);
    start("halvex-auto-ctl");
    EXPECT_TRUE(keyboardComesTo(shooterHolds()));

    std::tie(status, text) = ctl({"profile", "auto", "list"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text,
              "keyboard\t1\thalvex-auto-ctl\truns\tShooter\tok\n"
              "keyboard\t2\tGame.exe\tfocus\tRacing\tmissing\n"
              "keyboard\tdefault\t-\t-\tprofile1\tok\n");

    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"--device", "keyboard", "profile", "auto", "add", "x", "sometimes", "Shooter"},
         2,
         "runs"},
        {{"--device", "keyboard", "profile", "auto", "add", "/usr/bin/x", "runs", "Shooter"},
         2,
         "folder"},
        {{"--device", "keyboard", "profile", "auto", "remove", "3"}, 2, "no rule 3"},
        {{"--device", "toaster", "profile", "auto", "list"}, 2, "toaster"},
        {{"profile", "auto", "remove", "1"}, 2, "--device"},
    };
    for (const auto& c : refused) {
        std::tie(status, text) = ctl(c.args);
        EXPECT_EQ(status, c.status) << c.args.back() << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules.size(), 2u);

    std::tie(status, text) = ctl({"--device", "keyboard", "profile", "auto", "remove", "1"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(auto_->rules(kAutoKeyboard).rules.size(), 1u);
    // The rule that was on is gone: the default comes back, and no process is read.
    EXPECT_TRUE(keyboardComesTo(desk_));
    EXPECT_EQ(auto_->processWatch(), nullptr);
}

}  // namespace
}  // namespace halvex::app
