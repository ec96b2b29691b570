/*
 * Shows a system tray icon and turns clicks on it into messages for a window: a plain activation
 * becomes a left-button-up, a context request a right-button-up, and other reasons are dropped.
 */
#include "ui/skin/tray_icon.h"

namespace halvex::ui {

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

CTrayIcon::~CTrayIcon() {
    DeleteTrayIcon();
}

void CTrayIcon::CreateTrayIcon(QObject* window, const QIcon& icon, const QString& tip,
                               uint32_t message) {
    // Drops any earlier icon first, so one object shows one icon at a time.
    DeleteTrayIcon();
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(tip);
    // Guarded, so the pointer reads null once the window is destroyed, even if the icon remains.
    const QPointer<QObject> target(window);
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [target, message](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    PostMessage(target, message, 0, kWmLButtonUp);
                } else if (reason == QSystemTrayIcon::Context) {
                    PostMessage(target, message, 0, kWmRButtonUp);
                }
            });
    icon_->show();
}

void CTrayIcon::DeleteTrayIcon() {
    if (icon_) {
        icon_->hide();
        // Leaves the pointer null, so a repeated call, such as the destructor's, does nothing.
        icon_.reset();
    }
}

bool CTrayIcon::IsAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace halvex::ui
