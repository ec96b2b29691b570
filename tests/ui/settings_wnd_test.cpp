// The settings window from the shipped skin against the emulated cloud service: the
// update check and its lines, the status area, the update buttons, the external
// updater's progress, closing, and the language choice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "emulator/cloud_service.h"
#include "platform/file_system.h"
#include "platform/settings_file.h"
#include "profile/data_paths.h"
#include "profile/json_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/update_info_list_item.h"
#include "ui/notification_settings.h"
#include "ui/settings_wnd.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/controls.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {
namespace {

using emulator::CloudBehaviour;
using emulator::CloudService;
using namespace std::chrono_literals;

constexpr uint32_t kProgress = 0xC0DE;  // the registered progress message, as handed over

// Stands in for the main window: keeps what the settings window sends it.
class Owner : public WindowImplBase {
public:
    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("XML_MAIN"); }
    std::vector<WindowMessage> received;

protected:
    // Each message is recorded and marked as handled, so the tests can count what the settings
    // window sent and no default handling follows.
    qintptr HandleMessage(const WindowMessage& msg, bool& handled) override {
        received.push_back(msg);
        handled = true;
        return 0;
    }
};

// Device versions are hexadecimal: 0x0102 appears in the line as V0102. The second number ends the
// key the service is asked with, so this entry matches the offer in SetUp that ends in _1, while
// the mouse asks with _-1 and finds none.
const cloud::UpdateEntry kKeyboard{
    1, 1, 0x0102, "Ulvaro", "UCX-KB5055", "ControlX-Keyboard", "Gaming device", ""};
const cloud::UpdateEntry kMouse{1, -1, 0x0101, "Ulvaro", "UCX-MS50EF", "ControlX-Mouse", "MS", ""};
// The application's line shows the text V0.1.0 as its version, not a number as for the devices.
const cloud::UpdateEntry kApplication{0, 1, 10, "Ulvaro", "ALL", "ControlX", "AP", "V0.1.0"};

class SettingsWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        env_.set("XDG_DATA_HOME", data_.path().string());
        env_.set("XDG_CONFIG_HOME", config_.path().string());
        env_.set("XDG_CACHE_HOME", cache_.path().string());
        env_.set("HALVEX_DATA_DIR", HALVEX_DATA_DIR);
        auto& resources = CResourceManager::GetInstance();
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        registerControlClasses();
        ASSERT_TRUE(service_.start());
        firmware_ = std::string(200 * 1024, '\x5A') + "end";
        service_.setDownload("kb.bin", firmware_);
        service_.setOffers(
            {{"Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "0103", "V1.03", "keyboard firmware",
              service_.downloadUrl("kb.bin"), 7},
             {"Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1", "0101", "V1.01", "mouse firmware", "", 8},
             {"Ulvaro_0_ALL_ControlX_1", "10", "V0.1.0", "halvex", "", 1}});
    }
    void TearDown() override {
        window_.reset();
        service_.stop();
        CResourceManager::GetInstance().Release();
        CControlFactory::GetInstance().Clear();
    }

    // The check starts by itself once the window is created, so the entries, the progress message
    // and the service address have to be handed over before Create. A failed ASSERT leaves only
    // this helper, not the calling test.
    void open(std::vector<cloud::UpdateEntry> entries, int languageIndex = 0) {
        window_ = std::make_unique<CSetWnd>();
        window_->SetMainWindow(&owner_);
        window_->SetLanguageIndex(languageIndex);
        window_->SetUpdateEntries(std::move(entries));
        window_->SetProgressMessage(kProgress);
        window_->SetBaseUrl(service_.baseUrl());
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("SetWnd"), CSetWnd::kStyle,
                                    CSetWnd::kExStyle, 0, 0, CSetWnd::kWidth, CSetWnd::kHeight));
    }
    void openAndCheck(std::vector<cloud::UpdateEntry> entries) {
        open(std::move(entries));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->checkFinished(); }, 10000));
    }

    QWidget* find(const char* name) const {
        return window_->FindControl(QString::fromLatin1(name));
    }
    CUpdateInfoListItemUI* line(size_t i) const { return window_->line(i); }
    // Every line has parts with the same names, so the search starts at the line and not at the
    // window.
    QString lineText(size_t i, const char* part) const {
        return GetText(line(i)->findChild<QWidget*>(QString::fromLatin1(part)));
    }
    // isVisibleTo tells whether the part would show if its line did. Plain isVisible would also be
    // false for a line whose window is hidden.
    bool lineShows(size_t i, const char* part) const {
        return line(i)->findChild<QWidget*>(QString::fromLatin1(part))->isVisibleTo(line(i));
    }
    // The slots run before click returns, but what they post to the event queue does not, hence
    // the processEvents calls after some clicks. A disabled button ignores the click, and a
    // missing one fails the test by name.
    void click(const char* name) {
        auto* button = qobject_cast<QAbstractButton*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    size_t ownerGot(uint32_t message) const {
        size_t n = 0;
        for (const auto& m : owner_.received) {
            n += m.message == message;
        }
        return n;
    }
    // Local date without leading zeros, the form the window stores: tm_year 124, tm_mon 0 and
    // tm_mday 2 give 2024-1-2.
    std::string today() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
               std::to_string(local.tm_mday);
    }

    test::ScopedEnv env_;
    testing::TempDir data_;
    testing::TempDir config_;
    testing::TempDir cache_;
    CloudService service_;
    std::string firmware_;
    Owner owner_;
    // Declared last and so destroyed first, since it holds a pointer to owner_.
    std::unique_ptr<CSetWnd> window_;
};

TEST_F(SettingsWndTest, OpensWithItsSizeAndControls) {
    open({kApplication});
    EXPECT_EQ(window_->size(), QSize(630, 500));
    EXPECT_EQ(window_->objectName(), QStringLiteral("SetWnd"));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->windowFlags().testFlag(Qt::Tool));
    for (const char* name :
         {"closebtn", "maxbtn", "restorebtn", "minbtn", "menubtn", "laterbtn",
          "device_update_list_info", "Language_combox_info", "update_status_ring",
          "Update_Status_text", "update_status_image", "get_update_tab_layout", "update_fw_and_ap",
          "update_OK_btn", "update_tishi_layout", "set_in_update_wnd_btn"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }
}

TEST_F(SettingsWndTest, EachItemGetsALineWithTheStateTheServiceAnswers) {
    openAndCheck({kKeyboard, kMouse, kApplication});
    ASSERT_EQ(window_->lineCount(), 3u);
    EXPECT_EQ(qobject_cast<QListWidget*>(find("device_update_list_info"))->count(), 3);

    // The keyboard is offered 0103.
    EXPECT_EQ(line(0)->state(), cloud::linestate::kNeedUpdate);
    EXPECT_EQ(lineText(0, "check_name_select"), QStringLiteral("Gaming device"));
    EXPECT_EQ(lineText(0, "OldRev"), QStringLiteral("V0102"));
    EXPECT_EQ(lineText(0, "updateRev"), QStringLiteral("V0103"));
    EXPECT_TRUE(lineShows(0, "updateRev"));
    EXPECT_EQ(lineText(0, "update_status_text"), QStringLiteral("Update available"));
    EXPECT_TRUE(line(0)->isChecked());
    EXPECT_TRUE(line(0)->isCheckable());
    EXPECT_EQ(line(0)->height(), 40);
    EXPECT_EQ(GetUserData(line(0)), QString::fromStdString(service_.downloadUrl("kb.bin")));
    EXPECT_EQ(window_->results()[0].deviceId, 7);
    EXPECT_EQ(window_->installerPaths()[0],
              (cache_.path() / "halvex" / "UpdateData" / "kb.bin").string());
    // The mouse is offered what it has: up to date, nothing offered, nothing to choose.
    EXPECT_EQ(line(1)->state(), cloud::linestate::kUpdated);
    EXPECT_EQ(lineText(1, "OldRev"), QStringLiteral("V0101"));
    EXPECT_FALSE(lineShows(1, "updateRev"));
    EXPECT_EQ(lineText(1, "update_status_text"), QStringLiteral("Up to date"));
    EXPECT_FALSE(line(1)->isCheckable());
    // The application: shown by its list name.
    EXPECT_EQ(lineText(2, "check_name_select"), QStringLiteral("AP"));
    EXPECT_EQ(line(2)->state(), cloud::linestate::kUpdated);

    EXPECT_EQ(window_->statusCode(), cloud::status::kHaveUpdate);
    EXPECT_EQ(GetText(find("Update_Status_text")), QStringLiteral("Updates are available."));
    EXPECT_FALSE(find("update_status_ring")->isVisible());
    EXPECT_TRUE(find("update_status_image")->isVisible());
    EXPECT_TRUE(find("update_fw_and_ap")->isVisible());
    EXPECT_TRUE(find("update_fw_and_ap")->isEnabled());
    EXPECT_EQ(ownerGot(kMsgUpdateBadge), 0u);
    EXPECT_FALSE(window_->checkRunning() && !window_->checkFinished());

    // The mouse went through its receiver: key number -1.
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].find("app_key=Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1&version=101"),
              std::string::npos);
    // The date of the check is kept.
    const Json::Value stamp =
        profile::ReadJsonFile(data_.path() / "Ulvaro Control X" / "updatetime.config");
    EXPECT_EQ(stamp["updatelasttime"]["value"].asString(), today());
}

TEST_F(SettingsWndTest, EverythingUpToDateShowsTheDateAndClearsTheBadge) {
    // A date already stored is shown until a line is updated with a result.
    profile::UserDataDir();  // the folder
    ASSERT_TRUE(profile::WriteJsonFile(
        [] {
            Json::Value root;
            root["updatelasttime"]["value"] = "2024-1-2";
            return root;
        }(),
        data_.path() / "Ulvaro Control X" / "updatetime.config"));
    open({kApplication});
    QCoreApplication::processEvents();  // window initialisation reads it
    EXPECT_EQ(window_->lastCheckDate(), "2024-1-2");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->checkFinished(); }, 10000));
    EXPECT_EQ(window_->statusCode(), cloud::status::kUpToDate);
    EXPECT_EQ(GetText(find("Update_Status_text")),
              QString::fromStdString("Everything is up to date. Last checked: " + today()));
    // The main window is told once that nothing is left to update.
    EXPECT_EQ(ownerGot(kMsgUpdateBadge), 1u);
    EXPECT_FALSE(find("update_fw_and_ap")->isVisible());

    // The language changes: the text is built again in the new one.
    CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lan_cn.xml"));
    // The new strings are loaded before the message, so the text built in answer to it finds them.
    // SendMessage returns after the handling, and no events need to run before the check.
    window_->SendMessage(kMsgLanguageChanged, 1);
    EXPECT_TRUE(GetText(find("Update_Status_text")).startsWith(QStringLiteral("已是最新版本")));
}

TEST_F(SettingsWndTest, AServiceThatCannotBeReachedSaysSo) {
    service_.stop();
    openAndCheck({kKeyboard, kApplication});
    EXPECT_EQ(window_->statusCode(), cloud::status::kNoService);
    EXPECT_EQ(GetText(find("Update_Status_text")),
              QStringLiteral("The update service could not be asked: no valid answer came."));
    // The lines show what is installed, and that nothing is known of it.
    EXPECT_EQ(line(0)->state(), cloud::linestate::kLess);
    EXPECT_EQ(lineText(0, "update_status_text"), QStringLiteral("No information"));
    EXPECT_EQ(lineText(0, "OldRev"), QStringLiteral("V0102"));
    EXPECT_EQ(lineText(1, "OldRev"), QStringLiteral("V0.1.0"));
    EXPECT_EQ(ownerGot(kMsgUpdateBadge), 0u);
}

TEST_F(SettingsWndTest, RepliesThatAreNoAnswerNeverSayUpToDate) {
    const std::vector<CloudBehaviour> behaviours = {
        CloudBehaviour::NotFound, CloudBehaviour::BrokenJson, CloudBehaviour::HugeBody,
        CloudBehaviour::Redirect, CloudBehaviour::DeepJson};
    for (const CloudBehaviour behaviour : behaviours) {
        service_.setBehaviour(behaviour);
        openAndCheck({kKeyboard, kApplication});
        const int which = static_cast<int>(behaviour);
        EXPECT_EQ(window_->statusCode(), cloud::status::kNoService) << which;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(line(i)->state(), cloud::linestate::kLess) << which << " " << i;
            EXPECT_FALSE(line(i)->isCheckable()) << which << " " << i;
            EXPECT_FALSE(lineShows(i, "updateRev")) << which << " " << i;
        }
        EXPECT_EQ(ownerGot(kMsgUpdateBadge), 0u) << which;
        EXPECT_FALSE(find("update_fw_and_ap")->isVisible()) << which;
    }
    // One item answered, one not: still not "everything is up to date".
    service_.setBehaviour(CloudBehaviour::Answer);
    openAndCheck({{1, 1, 0x0102, "Ulvaro", "UCX-NONE", "Unknown", "X", ""}, kApplication});
    EXPECT_EQ(line(0)->state(), cloud::linestate::kLess);
    EXPECT_EQ(line(1)->state(), cloud::linestate::kUpdated);
    EXPECT_EQ(window_->statusCode(), cloud::status::kNoService);
    EXPECT_EQ(ownerGot(kMsgUpdateBadge), 0u);
}

TEST_F(SettingsWndTest, UpdateDownloadsTheFileAndTheUpdatersProgressFollows) {
    openAndCheck({kKeyboard, kMouse, kApplication});
    // Unchecking the only chosen line hides the update button; checking shows it again.
    qobject_cast<QAbstractButton*>(line(0)->findChild<QWidget*>("check_name_select"))->click();
    EXPECT_FALSE(find("update_fw_and_ap")->isVisible());
    qobject_cast<QAbstractButton*>(line(0)->findChild<QWidget*>("check_name_select"))->click();
    EXPECT_TRUE(find("update_fw_and_ap")->isVisible());

    auto* pages = qobject_cast<QStackedWidget*>(find("get_update_tab_layout"));
    click("update_fw_and_ap");
    EXPECT_EQ(pages->currentIndex(), 1);
    click("update_OK_btn");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(find("update_fw_and_ap")->isEnabled());
    // The download runs: the line shows its share, then the completion mark.
    EXPECT_EQ(line(0)->state(), cloud::linestate::kDownloading);
    EXPECT_EQ(window_->statusCode(), cloud::status::kDownloading);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return line(0)->state() == cloud::linestate::kDownloaded; }, 10000));
    EXPECT_EQ(lineText(0, "update_status_text"), QStringLiteral("Downloaded"));
    EXPECT_TRUE(lineShows(0, "update_status_ok"));
    EXPECT_FALSE(lineShows(0, "update_status_ing"));
    EXPECT_EQ(line(0)->progress(), 100);
    const std::filesystem::path file = cache_.path() / "halvex" / "UpdateData" / "kb.bin";
    std::ifstream in(file, std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(stored.str(), firmware_);
    EXPECT_EQ(window_->downloadedFiles()[0], file.string());
    // Nothing is left to update: the button stays off.
    EXPECT_FALSE(find("update_fw_and_ap")->isEnabled());
    // The status says where the file is.
    EXPECT_EQ(window_->statusCode(), cloud::status::kDownloaded);
    EXPECT_EQ(GetText(find("Update_Status_text")),
              QString::fromStdString("The update files were saved to: " + file.string()));

    // An external updater's reports go to that line; each of them also asks the window
    // to close, which waits until no line is in an update.
    PostMessage(window_.get(), kProgress, 4, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0)->progress(), 40);
    EXPECT_EQ(window_->updateProgress().runningLine(), 0);
    EXPECT_TRUE(window_->isVisible());
    PostMessage(window_.get(), kProgress, 1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0)->state(), cloud::linestate::kUpdated);
    EXPECT_EQ(lineText(0, "OldRev"), QStringLiteral("V0103"));
    EXPECT_FALSE(lineShows(0, "updateRev"));
    EXPECT_FALSE(line(0)->isChecked());
    EXPECT_EQ(window_->statusCode(), cloud::status::kUpToDate);
    // Nothing is in an update any more: that report closed the window.
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(SettingsWndTest, TheWindowCanAlwaysBeClosedAndClosingCancelsTheDownload) {
    struct Case {
        const char* name;
        const char* button;  // empty: the system's close
    };
    for (const Case& c :
         {Case{"close button", "closebtn"}, Case{"later", "laterbtn"}, Case{"system close", ""}}) {
        service_.setDownloadBehaviour(emulator::DownloadBehaviour::Slow);  // about 2.5 s
        openAndCheck({kKeyboard});
        click("update_fw_and_ap");
        click("update_OK_btn");
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return line(0)->progress() > 0 && service_.downloadRunning(); }, 5000))
            << c.name;
        EXPECT_LT(line(0)->progress(), 100) << c.name;
        EXPECT_EQ(lineText(0, "update_progress_value"),
                  QString::number(line(0)->progress()) + QLatin1Char('%'))
            << c.name;
        const auto start = std::chrono::steady_clock::now();
        if (*c.button) {
            click(c.button);
        } else {
            window_->SendMessage(kWmSysCommand, kScClose);
        }
        QCoreApplication::processEvents();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms) << c.name;
        EXPECT_FALSE(window_->isVisible()) << c.name;
        EXPECT_FALSE(window_->downloadRunning()) << c.name;
        EXPECT_EQ(line(0)->state(), cloud::linestate::kFailed) << c.name;
        // Neither the file nor a piece of it stays.
        const std::filesystem::path folder = cache_.path() / "halvex" / "UpdateData";
        EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder))
            << c.name;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !service_.downloadRunning(); }, 2000))
            << c.name;
    }
}

TEST_F(SettingsWndTest, ADownloadDroppedHalfWayFailsAndCanBeChosenAgain) {
    service_.setDownloadBehaviour(emulator::DownloadBehaviour::DropHalfway);
    openAndCheck({kKeyboard, kApplication});
    click("update_fw_and_ap");
    click("update_OK_btn");
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return line(0)->state() == cloud::linestate::kFailed; }, 10000));
    EXPECT_EQ(lineText(0, "update_status_text"), QStringLiteral("Update failed"));
    EXPECT_TRUE(line(0)->isCheckable());
    EXPECT_FALSE(window_->downloadRunning());
    EXPECT_EQ(window_->statusCode(), cloud::status::kHaveUpdate);
    const std::filesystem::path folder = cache_.path() / "halvex" / "UpdateData";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Chosen again, it downloads whole.
    service_.setDownloadBehaviour(emulator::DownloadBehaviour::Whole);
    EXPECT_TRUE(line(0)->isChecked());
    EXPECT_TRUE(find("update_fw_and_ap")->isEnabled());
    click("update_fw_and_ap");
    click("update_OK_btn");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return line(0)->state() == cloud::linestate::kDownloaded; }, 10000));
    EXPECT_EQ(std::filesystem::file_size(folder / "kb.bin"), firmware_.size());
    click("closebtn");
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(SettingsWndTest, AFailedUpdateCanBeChosenAgainAndLetsTheWindowClose) {
    openAndCheck({kKeyboard});
    click("update_fw_and_ap");
    click("update_OK_btn");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return line(0)->state() == cloud::linestate::kDownloaded; }, 10000));
    PostMessage(window_.get(), kProgress, 2, 0);  // no failure recorded yet
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0)->state(), cloud::linestate::kDownloaded);
    EXPECT_TRUE(window_->isVisible());
    PostMessage(window_.get(), kProgress, 3, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0)->state(), cloud::linestate::kFailed);
    EXPECT_TRUE(line(0)->isCheckable());
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(SettingsWndTest, ProgressWithoutALineInAnUpdateOnlyClosesTheWindow) {
    openAndCheck({kKeyboard, kApplication});
    // The keyboard has an offer but was never confirmed, so no line takes the 50 percent. With
    // nothing waiting, the close attempt goes through.
    PostMessage(window_.get(), kProgress, 4, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0)->progress(), 0);
    EXPECT_EQ(line(0)->state(), cloud::linestate::kNeedUpdate);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(SettingsWndTest, ClosingStopsAHangingCheckAtOnce) {
    service_.setBehaviour(CloudBehaviour::Hang);
    open({kKeyboard, kApplication});
    // Waits until the first request is with the service, so that the close below meets a check
    // that is really hanging.
    ASSERT_TRUE(QTest::qWaitFor([this] { return service_.requestCount() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->lineCount() == 2; }, 5000));
    EXPECT_EQ(window_->statusCode(), cloud::status::kChecking);
    EXPECT_TRUE(find("update_status_ring")->isVisible());
    EXPECT_EQ(GetText(find("Update_Status_text")), QStringLiteral("Checking for updates…"));
    const auto start = std::chrono::steady_clock::now();
    click("closebtn");
    // The click has to break off the pending request instead of waiting for it to time out. The
    // check is already stopped when click returns, before any further event runs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_FALSE(window_->checkRunning());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    // A check that was stopped does not count as finished, and the application's request is never
    // sent.
    EXPECT_FALSE(window_->checkFinished());
    EXPECT_EQ(service_.requestCount(), 1u);
}

TEST_F(SettingsWndTest, TheTipGoesAndTheButtonsFollowTheWindowState) {
    open({kApplication});
    click("set_in_update_wnd_btn");
    EXPECT_FALSE(find("update_tishi_layout")->isVisible());
    EXPECT_EQ(window_->size(), QSize(630, 500));
    click("maxbtn");
    // The change of window state reaches the window as an event, and the two buttons are swapped
    // after it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->isMaximized());
    EXPECT_TRUE(find("restorebtn")->isVisible());
    EXPECT_FALSE(find("maxbtn")->isVisible());
    click("restorebtn");
    QCoreApplication::processEvents();
    EXPECT_FALSE(find("restorebtn")->isVisible());
    EXPECT_TRUE(find("maxbtn")->isVisible());
}

TEST_F(SettingsWndTest, TheLanguageListShowsTheChoiceAndStoresANewOne) {
    open({kApplication}, 1);
    auto* combo = qobject_cast<QComboBox*>(find("Language_combox_info"));
    ASSERT_NE(combo, nullptr);
    QCoreApplication::processEvents();  // window initialisation
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("English"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("简体中文"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(ownerGot(kMsgLanguageChanged), 0u);  // showing the choice is not a choice

    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // test emits it itself. The handler stores 1033 for index 0 and passes the index to the owner.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(window_->languageIndex(), 0);
    EXPECT_EQ(platform::readSetting("General", "LANGUAGE"), "1033");
    ASSERT_EQ(ownerGot(kMsgLanguageChanged), 1u);
    EXPECT_EQ(owner_.received.back().wParam, 0);
    EXPECT_EQ(readSavedLanguage(), 0);
    // readSavedLanguage goes by the stored setting, not by the open window: 2052 gives index 1,
    // and a value outside the list gives index 0.
    ASSERT_TRUE(platform::writeSetting("General", "LANGUAGE", "2052"));
    EXPECT_EQ(readSavedLanguage(), 1);
    ASSERT_TRUE(platform::writeSetting("General", "LANGUAGE", "1234"));
    EXPECT_EQ(readSavedLanguage(), 0);  // no such language
}

// Until the user chooses, the desktop's language counts: Chinese locales pick Chinese,
// every other one English, in the order the C library reads them.
TEST(DesktopLanguageTest, FirstStartFollowsTheDesktopsLanguage) {
    const std::vector<LanguageEntry> languages{{"English", "lan_en.xml", kEnglishId, "English"},
                                               {"Chinese", "lan_cn.xml", kChineseId, "中文"}};
    const struct {
        const char* locale;
        int index;
    } locales[] = {
        {"zh_CN.UTF-8", 1},
        {"zh_TW", 1},
        {"zh", 1},
        {"zh_HK.UTF-8@x", 1},
        {"en_GB.UTF-8", 0},
        {"de_DE", 0},
        {"C", 0},
        {"POSIX", 0},
        {"", 0},
        {"zu_ZA", 0},
        {"zhx", 0},
    };
    for (const auto& c : locales) {
        EXPECT_EQ(languageIndexForLocale(languages, c.locale), c.index) << c.locale;
    }
    // A list without Chinese falls back to its first language.
    EXPECT_EQ(languageIndexForLocale({languages[0]}, "zh_CN"), 0);
    EXPECT_EQ(languageIndexForLocale({{"Chinese", "lan_cn.xml", kChineseId, ""},
                                      {"English", "lan_en.xml", kEnglishId, ""}},
                                     "en_US"),
              1);

    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } orders[] = {
        {"zh_CN:en", "de_DE", "fr_FR", "en_US", "zh_CN"},  // LANGUAGE's first choice
        {":", "de_DE", "fr_FR", "en_US", "de_DE"},         // an empty list counts as unset
        {nullptr, nullptr, "zh_TW", "en_US", "zh_TW"},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const auto& o : orders) {
        test::ScopedEnv env;
        env.set("LANGUAGE", o.language ? std::optional<std::string>(o.language) : std::nullopt);
        env.set("LC_ALL", o.all ? std::optional<std::string>(o.all) : std::nullopt);
        env.set("LC_MESSAGES", o.messages ? std::optional<std::string>(o.messages) : std::nullopt);
        env.set("LANG", o.lang ? std::optional<std::string>(o.lang) : std::nullopt);
        EXPECT_EQ(desktopLocale(), o.expected);
    }
}

TEST_F(SettingsWndTest, TheDesktopsLanguageLastsUntilTheUserChooses) {
    test::ScopedEnv env;
    env.set("LANG", "zh_CN.UTF-8");
    ASSERT_TRUE(platform::writeSetting("General", "LANGUAGE", ""));
    EXPECT_EQ(readSavedLanguage(), 1);
    ASSERT_TRUE(saveLanguage(kEnglishId));
    EXPECT_EQ(readSavedLanguage(), 0);  // the user's choice wins over the desktop's
}

TEST_F(SettingsWndTest, EachNotificationCanBeSwitchedOffAndShowsWhatTheFileHolds) {
    ASSERT_TRUE(setNotificationEnabled(NotificationKind::Update, false));
    open({kApplication}, 0);
    QCoreApplication::processEvents();  // window initialisation
    const struct {
        const char* name;
        NotificationKind kind;
        bool shown;
    } checks[] = {
        {"notify_battery_check", NotificationKind::Battery, true},  // on until switched off
        {"notify_write_check", NotificationKind::WriteFailed, true},
        {"notify_update_check", NotificationKind::Update, false},
        {"notify_profile_check", NotificationKind::AutoProfile, true},
    };
    for (const auto& c : checks) {
        auto* check = qobject_cast<QAbstractButton*>(find(c.name));
        ASSERT_NE(check, nullptr) << c.name;
        EXPECT_EQ(check->isChecked(), c.shown) << c.name;
        EXPECT_FALSE(check->toolTip().isEmpty()) << c.name;
        check->click();
        EXPECT_EQ(notificationEnabled(c.kind), !c.shown) << c.name;
        EXPECT_EQ(check->isChecked(), !c.shown) << c.name;
    }
    EXPECT_EQ(platform::readSetting("Notifications", "Battery"), "0");
}

TEST_F(SettingsWndTest, DpiOutsideTheSkinsSizesFallsBackTo96) {
    // SetDPI works without Create, so no check runs here: 144 is kept, while 100 becomes 96.
    CSetWnd window;
    window.SetDPI(144);
    EXPECT_EQ(window.GetPaintManager().GetDPI(), 144);
    window.SetDPI(100);
    EXPECT_EQ(window.GetPaintManager().GetDPI(), 96);
}

}  // namespace
}  // namespace halvex::ui
