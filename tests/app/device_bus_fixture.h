// The main window with its device interface exported on a private session bus, and a
// client connection to call it with.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <memory>
#include <string>

#include "app/device_bus.h"
#include "app/device_bus_api.h"
#include "app/main_wnd.h"
#include "app/program_bus.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"

namespace halvex::app::test_bus {

class DeviceBusFixture : public test::MainWindowFixture {
protected:
    // `name` prefixes the two connections' names ("<name>-service", "<name>-client").
    explicit DeviceBusFixture(const char* name)
        : serviceName_(QString::fromLatin1(name) + QStringLiteral("-service")),
          clientName_(QString::fromLatin1(name) + QStringLiteral("-client")) {}

    // Skips when no bus daemon can be started; a subclass returns at once then.
    void SetUp() override {
        // The daemon is started before the window's threads (see the power test).
        bus_ = std::make_unique<test::PrivateBus>(test::PrivateBus::Access::AnyUser);
        MainWindowFixture::SetUp();
        if (!bus_->available()) {
            GTEST_SKIP() << bus_->reason().toStdString();
        }
        ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
        service_ = QDBusConnection::connectToBus(bus_->address(), serviceName_);
        ASSERT_TRUE(service_.isConnected());
        devices_.setControl(window_->deviceControl());
        ASSERT_TRUE(devices_.exportOn(service_));
        ASSERT_TRUE(service_.registerService(QString::fromLatin1(kBusService)));
        client_ = QDBusConnection::connectToBus(bus_->address(), clientName_);
        ASSERT_TRUE(client_.isConnected());
    }
    void TearDown() override {
        ui::SetMessageHandler({});
        MainWindowFixture::TearDown();
        // After the window: its power listener goes before the connection it listens on.
        for (const QString& name : {serviceName_, clientName_, QStringLiteral("power-listener"),
                                    QStringLiteral("power-logind")}) {
            QDBusConnection::disconnectFromBus(name);
        }
        bus_.reset();
    }

    // A call of the device interface; the service answers on this thread, so the call
    // keeps events flowing.
    QDBusMessage call(const QString& member, const QVariantList& args, int timeoutMs) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusService), QString::fromLatin1(kDevicesPath),
            QString::fromLatin1(kDevicesInterface), member);
        msg.setArguments(args);
        return client_.call(msg, QDBus::BlockWithGui, timeoutMs);
    }
    static std::string describe(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage
                   ? (reply.errorName() + ": " + reply.errorMessage()).toStdString()
                   : std::string("reply");
    }

    std::unique_ptr<test::PrivateBus> bus_;
    QDBusConnection service_{QString()};
    QDBusConnection client_{QString()};
    DeviceBus devices_;

private:
    QString serviceName_;
    QString clientName_;
};

}  // namespace halvex::app::test_bus
