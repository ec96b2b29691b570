#include "support/private_bus.h"

#include <QStandardPaths>

namespace halvex::test {

PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        reason_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    daemon_ = std::make_unique<QProcess>();
    daemon_->start(program, {QStringLiteral("--session"), QStringLiteral("--print-address"),
                             QStringLiteral("--nofork")});
    if (!daemon_->waitForStarted(5000)) {
        reason_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    while (!daemon_->canReadLine() && daemon_->waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    if (address_.isEmpty()) {
        reason_ = QStringLiteral("dbus-daemon printed no address");
    }
}

PrivateBus::~PrivateBus() {
    if (daemon_ && daemon_->state() != QProcess::NotRunning) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(3000)) {
            daemon_->kill();
            daemon_->waitForFinished(3000);
        }
    }
}

}  // namespace halvex::test
