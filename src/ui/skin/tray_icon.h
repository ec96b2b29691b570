// The program's icon in the system tray; clicks on it reach the window as a message
// with the mouse button in lParam (kWmLButtonUp, kWmRButtonUp).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <memory>

#include "ui/skin/window_message.h"

namespace halvex::ui {

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(QObject* parent = nullptr);
    ~CTrayIcon() override;

    void CreateTrayIcon(QObject* window, const QIcon& icon, const QString& tip,
                        uint32_t message = kMsgTrayIcon);
    void DeleteTrayIcon();
    bool IsCreated() const { return icon_ != nullptr; }
    // Whether the desktop shows tray icons at all.
    static bool IsAvailable();
    QSystemTrayIcon* GetIcon() const { return icon_.get(); }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace halvex::ui
