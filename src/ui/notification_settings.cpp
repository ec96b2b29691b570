#include "ui/notification_settings.h"

#include "platform/settings_file.h"

namespace halvex::ui {

namespace {

constexpr char kSection[] = "Notifications";

}  // namespace

const char* notificationKey(NotificationKind kind) {
    switch (kind) {
        case NotificationKind::Battery:
            return "Battery";
        case NotificationKind::WriteFailed:
            return "WriteFailed";
        case NotificationKind::Update:
            return "Update";
        case NotificationKind::AutoProfile:
            return "AutoProfile";
    }
    return "";
}

bool notificationEnabled(NotificationKind kind) {
    return platform::readSetting(kSection, notificationKey(kind)).value_or("1") != "0";
}

bool setNotificationEnabled(NotificationKind kind, bool on) {
    return platform::writeSetting(kSection, notificationKey(kind), on ? "1" : "0");
}

}  // namespace halvex::ui
