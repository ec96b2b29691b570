// Desktop notifications (org.freedesktop.Notifications on the session bus) for what a user
// should hear about while the window is hidden: a wireless device's battery falling to 20 %
// and to 5 %, a write to a device that failed after its retries, the update check finding
// something new, a profile that came on by itself because a program runs or has the focus. Each can
// be switched off in the settings window; the texts are in the chosen language.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

#include "app/battery_watch.h"
#include "ui/notification_settings.h"

namespace halvex::app {

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kPath[] = "/org/freedesktop/Notifications";
    static constexpr char kInterface[] = "org.freedesktop.Notifications";

    // On the session bus; tests hand in a bus of their own.
    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(QDBusConnection bus, QObject* parent);

    // A status record read from a device with a battery (byte 0 the level in percent,
    // byte 1 the charge state: 1 charging). All zero is no reading yet.
    void statusRead(int device, const QString& name, const std::array<uint8_t, 6>& status);
    void deviceLeft(int device) { battery_.forget(device); }
    // A write to device `name` failed after its retries.
    void deviceWriteFailed(const QString& name);
    // The update check found `version` of `item`; each is told once per run.
    void updateFound(const QString& item, const QString& version);
    // `profile` came on by itself on device `name`: for `program`'s rule, or (empty
    // `program`) as the profile to return to once no rule holds.
    void profileCameOn(const QString& name, const QString& profile, const QString& program);

    // Notifications handed to the bus since the notifier was made.
    uint64_t sent() const { return sent_; }

private:
    void show(ui::NotificationKind kind, const QString& summary, const QString& body,
              uint8_t urgency);

    QDBusConnection bus_;
    BatteryWatch battery_;
    QSet<QString> updatesTold_;
    uint64_t sent_ = 0;
};

}  // namespace halvex::app
