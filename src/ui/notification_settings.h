// Which desktop notifications the user wants, kept in the [Notifications] section of the
// settings file (1 on, 0 off; each is on until switched off in the settings window).
#pragma once

namespace halvex::ui {

enum class NotificationKind {
    Battery,      // a wireless device's battery fell to 20 % or 5 %
    WriteFailed,  // a write to a device failed after its retries
    Update,       // the update check found something new
    AutoProfile,  // a profile came on by itself for a program, or the one to return to
};

bool notificationEnabled(NotificationKind kind);
// False when the settings file could not be written.
bool setNotificationEnabled(NotificationKind kind, bool on);
// The settings file's key of a kind.
const char* notificationKey(NotificationKind kind);

}  // namespace halvex::ui
