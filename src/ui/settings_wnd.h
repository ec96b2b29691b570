// The settings window: the interface language and the update list. Each time it opens it
// asks the cloud service, on a worker thread, whether newer software or firmware exists
// for the items the main window handed over. Update downloads the chosen items' files, one
// after the other on a thread of their own, into the update folder of the user's cache and
// says where they are; nothing downloaded is run. An external updater may report its
// progress, which the main window passes on. The user can always close the window: a
// download under way is cancelled.
#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "cloud/update_check.h"
#include "cloud/update_download.h"
#include "cloud/update_list.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/language_settings.h"
#include "ui/skin/ui_handover.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

class CUpdateInfoListItemUI;

// Messages between the main window and the settings window (kMsgLanguageChanged in
// dialog_messages.h).
inline constexpr uint32_t kMsgOpenSettings = 3093;  // open on the update page, centred
inline constexpr uint32_t kMsgUpdateBadge = 3094;   // everything is up to date
// The SDK server's switch: wParam 1 on, 0 off, 2 only asked; the answer is the port it
// listens on, 0 when off, -1 when it could not listen.
inline constexpr uint32_t kMsgSdkServer = 3095;
inline constexpr qintptr kSdkServerAsk = 2;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr qintptr kScClose = 0xF060;

class CSetWnd : public WindowImplBase,
                private cloud::UpdateCheckEvents,
                private cloud::DownloadEvents {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = style::kPopup | style::kVisible;  // 0x90000000
    static constexpr uint32_t kExStyle = exstyle::kToolWindow;           // 0x80
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 500;
    static constexpr int kLineHeight = 40;
    static constexpr char kUpdateTimeFile[] = "updatetime.config";

    CSetWnd();
    ~CSetWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("SetWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("setwnd.xml"); }

    // Handed over by the main window before the window is shown.
    // Only 48, 72, 96, 120, 144, 168 and 192 are taken; anything else gives 96.
    void SetDPI(int dpi);
    void SetMainWindow(WindowImplBase* mainWindow) { mainWindow_ = mainWindow; }
    void SetLanguageIndex(int index) { languageIndex_ = index; }
    void SetUpdateEntries(std::vector<cloud::UpdateEntry> entries);
    // The registered number of the external updater's progress message.
    void SetProgressMessage(uint32_t message) { progressMessage_ = message; }
    // The service asked; by default the configured one.
    void SetBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }
    // Called on the user-interface thread for each line the check finds an update for.
    void SetUpdateFoundHandler(std::function<void(const cloud::UpdateResult&)> handler) {
        updateFound_ = std::move(handler);
    }

    // Ends the update check at once and waits for its thread.
    void StopWorker();
    // Ends a download under way at once: its line fails, like the lines still waiting.
    void CancelDownloads();
    // Closes even while lines are in an update (the main window closing its windows).
    void ForceClose();

    int statusCode() const { return status_; }
    int languageIndex() const { return languageIndex_; }
    size_t lineCount() const { return lines_.size(); }
    CUpdateInfoListItemUI* line(size_t index) const;
    const std::vector<cloud::UpdateResult>& results() const { return results_; }
    const std::vector<std::string>& installerPaths() const { return installerPaths_; }
    std::string lastCheckDate() const { return lastCheckDate_; }
    bool checkRunning() const { return check_.running(); }
    bool checkFinished() const { return checkFinished_; }
    bool downloadRunning() const { return downloadLine_ >= 0; }
    // The files downloaded so far, by line (empty for the others).
    const std::vector<std::string>& downloadedFiles() const { return downloadedFiles_; }
    const cloud::UpdateProgress& updateProgress() const { return progress_; }

    void Notify(Notification& msg) override;

protected:
    void InitWindow() override;
    qintptr HandleMessage(const WindowMessage& msg, bool& handled) override;
    bool QueryClose() override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // cloud::UpdateCheckEvents, on the check's thread: each hands its work to this window's
    // thread and waits for it, or gives up when the check is stopped.
    bool checking(std::stop_token stop) override;
    bool addLine(const cloud::UpdateEntry& entry, std::stop_token stop) override;
    bool updateLine(size_t index, const cloud::UpdateResult& result, std::stop_token stop) override;
    void finished(int failures, std::stop_token stop) override;
    // cloud::DownloadEvents, on the download's thread.
    void downloadProgress(size_t item, int percent, std::stop_token stop) override;
    void downloadFinished(size_t item, const cloud::DownloadResult& result,
                          std::stop_token stop) override;

    void windowInit();
    void fillLanguageList();
    void readLastCheckDate();
    void writeLastCheckDate();
    void onClick(const Notification& msg);
    void onLanguageChosen(int index);
    void showStatus(int code);
    void updateOfferButton();
    // --- Start with the desktop: the autostart entry (hidden in the tray) on or off.
    void showAutostart();
    void onAutostartChosen(bool on);
    void showNotificationChoices();
    void onNotificationChosen(const QString& control, bool on);
    // --- end of start with the desktop
    // --- Other lighting programs: the SDK server's switch; the main window runs it and
    // answers with its state (kMsgSdkServer).
    void showSdkServer(qintptr state);
    void onSdkServerChosen(bool on);
    // --- end of other lighting programs
    void addUpdateLine(const cloud::UpdateEntry& entry);
    void showLineResult(size_t index, const cloud::UpdateResult& result);
    void finishCheck(int failures);
    // The next line waiting for its download starts; with none left the status says what
    // came of them.
    void startNextDownload();
    void downloadDone(size_t index, const cloud::DownloadResult& result);
    // The close button, Later, the system's close: always granted.
    void closeByUser();
    std::vector<cloud::UpdateLine*> lineViews() const;

    UiMailbox mailbox_;
    cloud::UpdateCheckThread check_;
    cloud::DownloadThread download_;
    QPointer<WindowImplBase> mainWindow_;
    std::vector<cloud::UpdateEntry> entries_;
    std::vector<QPointer<CUpdateInfoListItemUI>> lines_;
    std::vector<cloud::UpdateResult> results_;
    std::vector<std::string> installerPaths_;
    std::vector<std::string> downloadedFiles_;
    std::string lastDownload_;  // the file the status area names
    std::vector<LanguageEntry> languages_;
    cloud::UpdateProgress progress_;
    std::string baseUrl_;
    std::function<void(const cloud::UpdateResult&)> updateFound_;
    std::string lastCheckDate_;
    uint32_t progressMessage_ = 0;
    int languageIndex_ = -1;
    int status_ = cloud::status::kChecking;
    bool checkFinished_ = false;
    bool forceClose_ = false;
    bool userClosing_ = false;
    int downloadLine_ = -1;  // the line downloading now
    int downloadsDone_ = 0;  // files downloaded since Update was confirmed
    qintptr sdkState_ = 0;   // the SDK server's, as the main window last said
};

}  // namespace halvex::ui
