// The main window's settings window: opening it (one at a time) with the update entries of
// the devices the main window serves, passing the external updater's progress on, and
// closing it.
#pragma once

#include <QPointer>
#include <QtGlobal>
#include <vector>

#include "cloud/cloud_api.h"
#include "ui/settings_wnd.h"

namespace halvex::app {

class CMainWnd;

class SettingsLauncher {
public:
    explicit SettingsLauncher(CMainWnd& mainWindow) : main_(mainWindow) {}
    ~SettingsLauncher() { close(); }
    SettingsLauncher(const SettingsLauncher&) = delete;
    SettingsLauncher& operator=(const SettingsLauncher&) = delete;

    // Does nothing while one is open. `centred` (tray menu): over the main window;
    // otherwise (the title bar's button) below its top right corner.
    void open(bool centred);
    // Closes an open settings window, whatever its update lines show.
    void close();
    // The external updater's progress, posted to an open settings window.
    void forwardProgress(qintptr wParam, qintptr lParam);
    // Everything is up to date: the update badge on "setbtn" goes.
    void clearBadge();

    ui::CSetWnd* window() const { return window_.data(); }
    // The items to check: the model table with the versions of the devices served.
    std::vector<cloud::UpdateEntry> collectUpdateEntries() const;

private:
    CMainWnd& main_;
    QPointer<ui::CSetWnd> window_;
};

}  // namespace halvex::app
