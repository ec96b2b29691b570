#include "ui/settings_wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <ctime>

#include "cloud/cloud_api.h"
#include "platform/autostart.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "ui/controls/update_info_list_item.h"
#include "ui/notification_settings.h"
#include "ui/skin/controls.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// Ignores case, so a control named "CloseBtn" in the skin still matches "closebtn" in Notify and
// onClick.
bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

// The local date as year-month-day without leading zeros.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; January is stored as 0
    // and written as 1.
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

std::string updateTimePath() {
    return profile::UserDataDir() + CSetWnd::kUpdateTimeFile;
}

}  // namespace

CSetWnd::CSetWnd() = default;

CSetWnd::~CSetWnd() {
    StopWorker();
    download_.stop();
}

void CSetWnd::SetDPI(int dpi) {
    GetPaintManager().SetDPI(CPaintManagerUI::SkinDPIOr96(dpi, "SET_WND DPI SET ERROR"));
}

void CSetWnd::SetUpdateEntries(std::vector<cloud::UpdateEntry> entries) {
    entries_ = std::move(entries);
}

// Gives null for an index past the end and also for a line that did not build or has since been
// deleted, as lines_ holds QPointers. Callers have to test the result.
CUpdateInfoListItemUI* CSetWnd::line(size_t index) const {
    return index < lines_.size() ? lines_[index].data() : nullptr;
}

// Leaves out null lines, so a position in the result need not be an entry index: with lines A,
// null, C the view of C is at 1 while its entry is at 2. Use line() to look up by entry.
std::vector<cloud::UpdateLine*> CSetWnd::lineViews() const {
    std::vector<cloud::UpdateLine*> views;
    for (const auto& line : lines_) {
        if (line) {
            views.push_back(line.data());
        }
    }
    return views;
}

void CSetWnd::InitWindow() {
    for (const char* name : {"closebtn", "maxbtn", "restorebtn", "minbtn", "menubtn", "laterbtn",
                             "device_update_list_info", "Language_combox_info"}) {
        // A missing control is only logged. The methods below test what FindControl returns before
        // calling into it, so a skin may lack some of these.
        if (!FindControl(QString::fromLatin1(name))) {
            note(std::string("settings window: no control ") + name);
        }
    }
    resize(kWidth, kHeight);
}

void CSetWnd::Notify(Notification& msg) {
    if (msg.type == QLatin1String(notify::kWindowInit)) {
        windowInit();
    } else if (msg.type == QLatin1String(notify::kClick)) {
        onClick(msg);
    } else if (msg.type == QLatin1String(notify::kItemSelect) &&
               named(msg.senderName(), "Language_combox_info")) {
        onLanguageChosen(static_cast<int>(msg.wParam));
    } else if (msg.type == QLatin1String(notify::kSelectChanged) &&
               named(msg.senderName(), "check_name_select")) {
        updateOfferButton();
    } else if (msg.type == QLatin1String(notify::kCheckClick) &&
               named(msg.senderName(), "autostart_check")) {
        onAutostartChosen(msg.wParam != 0);  // start with the desktop
    } else if (msg.type == QLatin1String(notify::kCheckClick) &&
               named(msg.senderName(), "sdk_server_check")) {
        onSdkServerChosen(msg.wParam != 0);
    } else if (msg.type == QLatin1String(notify::kCheckClick)) {
        onNotificationChosen(msg.senderName(), msg.wParam != 0);
    }
}

void CSetWnd::windowInit() {
    fillLanguageList();
    showAutostart();
    showNotificationChoices();
    showSdkServer(mainWindow_ ? mainWindow_->SendMessage(kMsgSdkServer, kSdkServerAsk) : 0);
    readLastCheckDate();
    const std::string url = baseUrl_.empty() ? cloud::cloudBaseUrl() : baseUrl_;
    note("settings window: checking " + std::to_string(entries_.size()) + " items at " + url);
    checkFinished_ = false;
    check_.start(entries_, url, *this);
}

void CSetWnd::fillLanguageList() {
    // Combo rows are added in the order of languages_, so the row number in a selection
    // notification is also the index that onLanguageChosen uses.
    languages_ = readLanguageList();
    auto* combo = qobject_cast<QComboBox*>(FindControl(QStringLiteral("Language_combox_info")));
    if (!combo) {
        return;
    }
    combo->clear();
    for (const LanguageEntry& language : languages_) {
        combo->addItem(QString::fromStdString(language.text));
    }
    // An index the list cannot satisfy selects nothing: with 5 languages, 7 becomes -1.
    SelectItem(combo, languageIndex_ < combo->count() ? languageIndex_ : -1, false);
}

void CSetWnd::readLastCheckDate() {
    const Json::Value root =
        profile::ReadJsonDataFile(updateTimePath(), profile::limits::kSmallConfig).value;
    if (root.isObject() && root["updatelasttime"].isObject() &&
        root["updatelasttime"]["value"].isString()) {
        lastCheckDate_ = root["updatelasttime"]["value"].asString();
        return;
    }
    writeLastCheckDate();
}

void CSetWnd::writeLastCheckDate() {
    lastCheckDate_ = today();
    Json::Value root = profile::ReadJsonFile(updateTimePath(), profile::limits::kSmallConfig);
    if (!root.isObject()) {
        root = Json::Value(Json::objectValue);
    }
    if (!root["updatelasttime"].isObject()) {
        root["updatelasttime"] = Json::Value(Json::objectValue);
    }
    root["updatelasttime"]["value"] = lastCheckDate_;
    profile::WriteJsonFile(root, updateTimePath());
}

void CSetWnd::onLanguageChosen(int index) {
    if (index < 0 || static_cast<size_t>(index) >= languages_.size()) {
        return;
    }
    languageIndex_ = index;
    // A failed save does not stop the switch: the main window is still told, so the choice holds
    // for this session even though it was not stored.
    if (!saveLanguage(languages_[static_cast<size_t>(index)].id)) {
        note("settings window: the language choice could not be stored");
    }
    if (mainWindow_) {
        mainWindow_->SendMessage(kMsgLanguageChanged, index);
    }
}

void CSetWnd::keyPressEvent(QKeyEvent* event) {
    // Escape asks to close, as the close button does (the window may stay for an update).
    if (event->key() == Qt::Key_Escape) {
        SendMessage(kWmSysCommand, kScClose);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

void CSetWnd::onClick(const Notification& msg) {
    const QString name = msg.senderName();
    if (named(name, "closebtn") || named(name, "laterbtn")) {
        closeByUser();
    } else if (named(name, "minbtn")) {
        SendSysCommand(SysCommand::Minimize);
    } else if (named(name, "maxbtn")) {
        SendSysCommand(SysCommand::Maximize);
    } else if (named(name, "restorebtn")) {
        SendSysCommand(SysCommand::Restore);
    } else if (named(name, "set_in_update_wnd_btn")) {
        if (QWidget* tip = FindControl(QStringLiteral("update_tishi_layout"))) {
            tip->hide();
        }
        resize(kWidth, kHeight);
    } else if (named(name, "update_fw_and_ap")) {
        SelectItem(FindControl(QStringLiteral("get_update_tab_layout")), 1);
    } else if (named(name, "update_OK_btn")) {
        cloud::confirmUpdate(lineViews());
        if (QWidget* offer = FindControl(QStringLiteral("update_fw_and_ap"))) {
            offer->setEnabled(false);
        }
        SelectItem(FindControl(QStringLiteral("get_update_tab_layout")), 0);
        if (downloadLine_ < 0) {
            downloadsDone_ = 0;
            startNextDownload();
        }
    }
}

void CSetWnd::closeByUser() {
    userClosing_ = true;
    StopWorker();
    CancelDownloads();
    PostMessage(this, kWmClose);
}

// --- downloads ---------------------------------------------------------------------------

void CSetWnd::startNextDownload() {
    downloadLine_ = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        CUpdateInfoListItemUI* waiting = line(i);
        if (!waiting || waiting->state() != cloud::linestate::kDownloadWait) {
            continue;
        }
        downloadLine_ = static_cast<int>(i);
        waiting->setState(cloud::linestate::kDownloading);
        waiting->setProgress(0);
        cloud::DownloadRequest request;
        request.url = results_[i].path;
        request.target = installerPaths_[i];
        // Plain HTTP only from a service that is itself asked over it (tests, demos).
        const std::string service = baseUrl_.empty() ? cloud::cloudBaseUrl() : baseUrl_;
        request.allowPlainHttp = QString::fromStdString(service).startsWith(
            QLatin1String("http://"), Qt::CaseInsensitive);
        note("settings window: downloading " + request.url + " to " + request.target.string());
        showStatus(cloud::status::kDownloading);
        download_.start(i, std::move(request), *this);
        return;
    }
    // Nothing left to download; failed lines can be chosen again.
    showStatus(downloadsDone_ > 0 ? cloud::status::kDownloaded : cloud::status::kHaveUpdate);
    updateOfferButton();
}

void CSetWnd::downloadDone(size_t index, const cloud::DownloadResult& result) {
    if (static_cast<int>(index) != downloadLine_) {
        return;  // cancelled meanwhile
    }
    CUpdateInfoListItemUI* done = line(index);
    if (done) {
        if (result.status == cloud::DownloadStatus::Done) {
            done->setProgress(100);
            done->setState(cloud::linestate::kDownloaded);
            done->setToolTip(QString::fromStdString(result.file.string()));
            downloadedFiles_[index] = result.file.string();
            lastDownload_ = result.file.string();
            ++downloadsDone_;
        } else {
            done->setState(cloud::linestate::kFailed);
            done->setCheckable(true);
            done->setToolTip(QString::fromStdString(result.detail));
        }
    }
    startNextDownload();
}

void CSetWnd::CancelDownloads() {
    download_.stop();
    if (downloadLine_ < 0) {
        return;
    }
    downloadLine_ = -1;
    // The cancelled download and those still waiting can be chosen again.
    for (const auto& each : lines_) {
        if (each && (each->state() == cloud::linestate::kDownloading ||
                     each->state() == cloud::linestate::kDownloadWait)) {
            each->setState(cloud::linestate::kFailed);
            each->setCheckable(true);
        }
    }
    note("settings window: downloads cancelled");
}

void CSetWnd::downloadProgress(size_t item, int percent, std::stop_token stop) {
    runOnUiThread(
        mailbox_,
        [this, item, percent] {
            if (CUpdateInfoListItemUI* downloading = line(item)) {
                downloading->setProgress(percent);
            }
        },
        stop);
}

void CSetWnd::downloadFinished(size_t item, const cloud::DownloadResult& result,
                               std::stop_token stop) {
    // Shown after the thread has let go: the next download starts a thread of its own.
    runOnUiThread(
        mailbox_,
        [this, item, result] {
            QMetaObject::invokeMethod(
                this, [this, item, result] { downloadDone(item, result); }, Qt::QueuedConnection);
        },
        stop);
}

// --- start with the desktop ------------------------------------------------------------

void CSetWnd::showAutostart() {
    if (auto* check =
            qobject_cast<QAbstractButton*>(FindControl(QStringLiteral("autostart_check")))) {
        // setChecked emits toggled but not clicked, and kCheckClick is sent from clicked, so
        // showing the state does not lead back into onAutostartChosen.
        check->setChecked(platform::autostartEnabled());
    }
}

void CSetWnd::onAutostartChosen(bool on) {
    if (!platform::setAutostart(on, platform::executablePath())) {
        note("settings window: the autostart entry could not be changed");
    }
    showAutostart();  // what the folder holds now, also after a failure
}

// --- end of start with the desktop -----------------------------------------------------

// --- desktop notifications -------------------------------------------------------------

namespace {

constexpr std::pair<const char*, NotificationKind> kNotificationChecks[] = {
    {"notify_battery_check", NotificationKind::Battery},
    {"notify_write_check", NotificationKind::WriteFailed},
    {"notify_update_check", NotificationKind::Update},
    {"notify_profile_check", NotificationKind::AutoProfile},
};

}  // namespace

void CSetWnd::showNotificationChoices() {
    for (const auto& [name, kind] : kNotificationChecks) {
        if (auto* check = qobject_cast<QAbstractButton*>(FindControl(QString::fromLatin1(name)))) {
            check->setChecked(notificationEnabled(kind));
        }
    }
}

void CSetWnd::onNotificationChosen(const QString& control, bool on) {
    for (const auto& [name, kind] : kNotificationChecks) {
        if (named(control, name)) {
            if (!setNotificationEnabled(kind, on)) {
                note("settings window: the notification choice could not be saved");
            }
        }
    }
    showNotificationChoices();  // what the file holds now, also after a failure
}

// --- end of desktop notifications ------------------------------------------------------

// --- other lighting programs ------------------------------------------------------------

void CSetWnd::showSdkServer(qintptr state) {
    sdkState_ = state;
    if (auto* check =
            qobject_cast<QAbstractButton*>(FindControl(QStringLiteral("sdk_server_check")))) {
        check->setChecked(state != 0);
    }
    if (QWidget* label = FindControl(QStringLiteral("sdk_server_state"))) {
        const auto& texts = CResourceManager::GetInstance();
        SetText(label, state > 0   ? texts.GetText(QStringLiteral("sdk_server_on_text")).arg(state)
                       : state < 0 ? texts.GetText(QStringLiteral("sdk_server_failed_text"))
                                   : QString());
        label->setVisible(state != 0);
    }
}

void CSetWnd::onSdkServerChosen(bool on) {
    showSdkServer(mainWindow_ ? mainWindow_->SendMessage(kMsgSdkServer, on ? 1 : 0) : 0);
}

// --- end of other lighting programs -------------------------------------------------------

void CSetWnd::updateOfferButton() {
    // Only lines that can still be updated count: not those downloading or downloaded.
    bool any = false;
    for (const auto& each : lines_) {
        const int state = each ? each->state() : cloud::linestate::kLess;
        any = any ||
              (each && each->isChecked() &&
               (state == cloud::linestate::kNeedUpdate ||
                state == cloud::linestate::kNeedUpdateAgain || state == cloud::linestate::kFailed));
    }
    if (QWidget* offer = FindControl(QStringLiteral("update_fw_and_ap"))) {
        offer->setEnabled(any);
        offer->setVisible(any);
    }
}

void CSetWnd::showStatus(int code) {
    status_ = code;
    const bool checking = code == cloud::status::kChecking;
    if (QWidget* ring = FindControl(QStringLiteral("update_status_ring"))) {
        ring->setVisible(checking);
    }
    if (QWidget* image = FindControl(QStringLiteral("update_status_image"))) {
        image->setVisible(!checking);
    }
    QWidget* text = FindControl(QStringLiteral("Update_Status_text"));
    const QString id = QString::fromLatin1(cloud::statusTextId(code));
    if (code == cloud::status::kUpToDate) {
        // The text and the date: set as one, so it is built again when the language changes.
        SetTextId(text, QString());
        SetText(text, CResourceManager::GetInstance().GetText(id) + QLatin1Char(' ') +
                          QString::fromStdString(lastCheckDate_));
        if (mainWindow_) {
            mainWindow_->SendMessage(kMsgUpdateBadge);
        }
    } else if (code == cloud::status::kDownloaded) {
        // Where the file is: one file by its path, several by their folder.
        const std::string where =
            downloadsDone_ == 1 ? lastDownload_ : cloud::updateDataFolder().string();
        SetTextId(text, QString());
        SetText(text, CResourceManager::GetInstance().GetText(id) + QLatin1Char(' ') +
                          QString::fromStdString(where));
    } else {
        SetTextId(text, id);
    }
}

void CSetWnd::addUpdateLine(const cloud::UpdateEntry& entry) {
    CDialogBuilder builder;
    QWidget* root = builder.Create(QString::fromLatin1(CUpdateInfoListItemUI::kSkinFile), this,
                                   &GetPaintManager(), nullptr);
    auto* line = qobject_cast<CUpdateInfoListItemUI*>(root);
    if (!line) {
        note("settings window: the update line did not build: " +
             builder.GetLastErrorMessage().toStdString());
        delete root;
        lines_.emplace_back();  // keeps the later lines at their entries' positions
    } else {
        line->setFixedHeight(kLineHeight);
        cloud::showEntry(*line, entry);
        auto* list =
            qobject_cast<QListWidget*>(FindControl(QStringLiteral("device_update_list_info")));
        if (list) {
            auto* item = new QListWidgetItem(list);  // owned by the list
            item->setFlags(Qt::ItemIsEnabled);
            item->setSizeHint(QSize(0, kLineHeight));
            list->setItemWidget(item, line);
        } else {
            line->setParent(this);
            line->hide();
        }
        lines_.emplace_back(line);
    }
    results_.emplace_back();
    installerPaths_.emplace_back();
    downloadedFiles_.emplace_back();
}

void CSetWnd::showLineResult(size_t index, const cloud::UpdateResult& result) {
    CUpdateInfoListItemUI* updated = line(index);
    if (!updated) {
        return;
    }
    updated->setFixedHeight(kLineHeight);
    cloud::showResult(*updated, result);
    if (result.state == cloud::kStateUpdateAvailable && updateFound_) {
        updateFound_(result);
    }
    results_[index] = result;
    installerPaths_[index] = cloud::installerPath(result.name, result.path);
    writeLastCheckDate();
}

void CSetWnd::finishCheck(int failures) {
    const bool any = cloud::markUpdates(lineViews());
    updateOfferButton();
    showStatus(cloud::finalStatus(any, failures));
    checkFinished_ = true;
    note("settings window: check done, status " + std::to_string(status_));
}

bool CSetWnd::checking(std::stop_token stop) {
    return runOnUiThread(
        mailbox_, [this] { showStatus(cloud::status::kChecking); }, stop);
}

bool CSetWnd::addLine(const cloud::UpdateEntry& entry, std::stop_token stop) {
    // The entry is captured by reference, not copied, so it has to stay valid until the window's
    // thread has run the lambda. updateLine depends on its result in the same way.
    return runOnUiThread(
        mailbox_, [this, &entry] { addUpdateLine(entry); }, stop);
}

bool CSetWnd::updateLine(size_t index, const cloud::UpdateResult& result, std::stop_token stop) {
    return runOnUiThread(
        mailbox_, [this, index, &result] { showLineResult(index, result); }, stop);
}

void CSetWnd::finished(int failures, std::stop_token stop) {
    runOnUiThread(
        mailbox_, [this, failures] { finishCheck(failures); }, stop);
}

void CSetWnd::StopWorker() {
    check_.stop();
}

void CSetWnd::ForceClose() {
    forceClose_ = true;
    close();
}

bool CSetWnd::QueryClose() {
    // Only the external updater's own close requests wait for its update; the user's and
    // the main window's are always granted.
    if (!forceClose_ && !userClosing_ && !cloud::mayClose(lineViews())) {
        note("settings window: an update is under way; it stays open");
        return false;
    }
    StopWorker();
    CancelDownloads();
    return true;
}

qintptr CSetWnd::HandleMessage(const WindowMessage& msg, bool& handled) {
    handled = true;
    if (progressMessage_ != 0 && msg.message == progressMessage_) {
        note("settings window: updater progress " + std::to_string(msg.wParam) + " " +
             std::to_string(msg.lParam));
        if (const auto status = progress_.apply(lineViews(), msg.wParam, msg.lParam)) {
            showStatus(*status);
        }
        SendMessage(kWmClose);
    } else if (msg.message == kWmClose) {
        close();
    } else if (msg.message == kWmSysCommand && msg.wParam == kScClose) {
        closeByUser();
    } else if (msg.message == kMsgLanguageChanged) {
        if (status_ == cloud::status::kUpToDate || status_ == cloud::status::kDownloaded) {
            showStatus(status_);
        }
        showSdkServer(sdkState_);
        update();
    } else {
        handled = false;
    }
    return 0;
}

void CSetWnd::changeEvent(QEvent* event) {
    WindowImplBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The buttons follow the window's real state rather than the clicks on them, so they stay
        // right when the desktop maximises or restores the window.
        const bool maximised = isMaximized();
        if (QWidget* restore = FindControl(QStringLiteral("restorebtn"))) {
            restore->setVisible(maximised);
        }
        if (QWidget* max = FindControl(QStringLiteral("maxbtn"))) {
            max->setVisible(!maximised);
        }
    }
}

}  // namespace halvex::ui
