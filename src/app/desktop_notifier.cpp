#include "app/desktop_notifier.h"

#include <QDBusMessage>

#include "app/display_check.h"
#include "platform/trace.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {

namespace {

constexpr uint8_t kNormal = 1;
constexpr uint8_t kCritical = 2;

QString text(const char* id) {
    return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(id));
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifier::statusRead(int device, const QString& name,
                                 const std::array<uint8_t, 6>& status) {
    if (status[0] == 0 && status[1] == 0) {
        return;
    }
    const int level = battery_.reading(device, status[0], status[1] == 1);
    if (level == 0) {
        return;
    }
    show(ui::NotificationKind::Battery, text("notify_battery_title"),
         text("notify_battery_text").arg(name).arg(status[0]),
         level <= BatteryWatch::kLevels.back() ? kCritical : kNormal);
}

void DesktopNotifier::deviceWriteFailed(const QString& name) {
    show(ui::NotificationKind::WriteFailed, text("notify_write_title"),
         text("notify_write_text").arg(name), kNormal);
}

void DesktopNotifier::updateFound(const QString& item, const QString& version) {
    const QString key = item + QLatin1Char('\n') + version;
    if (updatesTold_.contains(key)) {
        return;
    }
    updatesTold_.insert(key);
    show(ui::NotificationKind::Update, text("notify_update_title"),
         text("notify_update_text").arg(item, version), kNormal);
}

void DesktopNotifier::profileCameOn(const QString& name, const QString& profile,
                                    const QString& program) {
    const QString body = program.isEmpty()
                             ? text("notify_profile_back_text").arg(name, profile)
                             : text("notify_profile_text").arg(name, profile, program);
    show(ui::NotificationKind::AutoProfile, text("notify_profile_title"), body, kNormal);
}

void DesktopNotifier::show(ui::NotificationKind kind, const QString& summary, const QString& body,
                           uint8_t urgency) {
    if (!ui::notificationEnabled(kind) || !bus_.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    const QString app = QString::fromLatin1(kDesktopFileId);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), app},
                            {QStringLiteral("urgency"), QVariant::fromValue(urgency)}};
    call << QStringLiteral("Halvex") << 0u << app << summary << body << QStringList() << hints
         << -1;
    // Nobody waits for the answer: a desktop without a notification service shows nothing.
    bus_.send(call);
    ++sent_;
    trace::line(trace::Category::Ui,
                "notification: " + summary.toStdString() + ": " + body.toStdString());
}

}  // namespace halvex::app
