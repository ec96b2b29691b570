// The main window's language, background and dialog windows: applying a language (message
// 3089 and start-up) and re-texting every open window, the skin frame under "skinbtn" and
// the background it broadcasts, the about window from the tray menu, and the colour picker
// of the mouse's DPI stages.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/dialogs/about_wnd.h"
#include "ui/dialogs/color_select_wnd.h"
#include "ui/skin/notify.h"
#include "ui/skin/skin_background.h"
#include "ui/skin/skin_change.h"
#include "ui/skin/window_message.h"
#include "ui/skin_frame.h"

namespace halvex::app {

class CMainWnd;

class ShellRouter : public QObject, public ui::ISkinChangedReceiver {
    Q_OBJECT
public:
    // Registers for the skin-change broadcast and shows the background "main.ini" keeps.
    explicit ShellRouter(CMainWnd& mainWindow);
    ~ShellRouter() override;

    // The language of "Language.config" at `index`: fonts rebuilt where needed, texts
    // loaded (the built-in English ones when the list or the file cannot be read), the
    // choice stored, every skin manager re-texted and the open auxiliary windows told.
    // The language already shown changes nothing.
    void applyLanguage(int index);
    // The stored choice, at window initialisation.
    void applySavedLanguage();
    int languageIndex() const { return languageIndex_; }

    // Hooks of the main window; each returns whether it took the notification or message.
    bool routeClick(const ui::Notification& msg);
    bool handleMessage(const ui::WindowMessage& msg);
    // The skin frame, the about window and the colour picker close.
    void closeWindows();

    ui::CSkinFrame* skinFrame() const { return frame_.data(); }
    ui::CAboutWnd* aboutWindow() const { return about_.data(); }
    ui::CColorSelectWnd* colourPicker() const { return picker_.data(); }
    // The DPI stage the open picker was opened for; -1 when none is open.
    int pickerStage() const { return picker_ ? pickerStage_ : -1; }
    // The background of "root".
    const ui::SkinBackground* background() const { return background_; }

    void Receive(const ui::SkinChangedParam& param) override;

private:
    void openSkinFrame();
    void openAboutWindow();
    void pickStageColour(int stage);
    void stageColourPicked(int stage, int result, const QColor& colour);
    void restoreBackground();
    // The open auxiliary windows (settings, about, music) resolve their own texts again.
    void tellWindowsOfLanguage();

    CMainWnd& main_;
    ui::SkinBackground* background_ = nullptr;  // owned by "root"
    QPointer<ui::CSkinFrame> frame_;
    QPointer<ui::CAboutWnd> about_;
    QPointer<ui::CColorSelectWnd> picker_;
    int pickerStage_ = -1;
    int languageIndex_ = -1;
};

}  // namespace halvex::app
