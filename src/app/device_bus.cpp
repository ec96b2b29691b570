#include "app/device_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaObject>
#include <QThread>

#include "app/bus_caller.h"
#include "app/device_control.h"
#include "app/operation_handlers.h"
#include "app/operation_table.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "bus devices: " + text);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The error a failed outcome is answered with: name and text.
std::pair<QString, QString> errorOf(const DeviceControl::Outcome& outcome) {
    using Result = DeviceControl::Result;
    const auto name = [](const char* error) { return QString::fromLatin1(error); };
    switch (outcome.result) {
        case Result::BadArgument:
            return {QDBusError::errorString(QDBusError::InvalidArgs), outcome.text};
        case Result::NoDevice:
            return {name(kErrorNoDevice), outcome.text};
        case Result::NotSupported:
            return {name(kErrorNotSupported), outcome.text};
        case Result::NoProfile:
            return {name(kErrorNoProfile), outcome.text};
        case Result::Asleep:
            return {name(kErrorAsleep), outcome.text};
        case Result::Failed:
            return {name(kErrorFailed), outcome.text};
        case Result::Busy:
            return {name(kErrorBusy), outcome.text};
        case Result::Done:
            break;
    }
    return {};
}

// A value as the row's argument takes it; the signature was checked before.
ops::Value valueOf(const ops::Arg& arg, const QVariant& variant) {
    switch (arg.kind) {
        case ops::ArgKind::Int:
        case ops::ArgKind::Switch:
        case ops::ArgKind::Effect:
            return variant.toInt();
        case ops::ArgKind::IntList: {
            QList<int> list;
            if (variant.canConvert<QDBusArgument>()) {
                list = qdbus_cast<QList<int>>(variant.value<QDBusArgument>());
            } else {
                list = variant.value<QList<int>>();
            }
            return std::vector<int>(list.begin(), list.end());
        }
        case ops::ArgKind::Colour:
        case ops::ArgKind::Text:
        case ops::ArgKind::File:
            break;
    }
    return variant.toString().toStdString();
}

QString argName(std::string_view name) {
    return qs(name).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString typeOf(const ops::Arg& arg) {
    const ops::Operation probe{.args = std::span(&arg, 1), .takesDevice = false};
    return QString::fromStdString(ops::inSignature(probe));
}

}  // namespace

DeviceBus::DeviceBus(QObject* parent) : QDBusVirtualObject(parent) {
    registerDeviceBusTypes();
}

void DeviceBus::setControl(DeviceControl* control) {
    if (control_) {
        disconnect(control_, nullptr, this, nullptr);
    }
    control_ = control;
    if (control) {
        connect(control, &DeviceControl::deviceArrived, this,
                [this](const QString& device, const QString& transport) {
                    emitSignal("DeviceArrived", {device, transport});
                });
        connect(control, &DeviceControl::deviceLeft, this,
                [this](const QString& device) { emitSignal("DeviceLeft", {device}); });
        connect(control, &DeviceControl::profileChanged, this,
                [this](const QString& device, const QString& profile) {
                    emitSignal("ProfileChanged", {device, profile});
                });
    }
}

bool DeviceBus::exportOn(const QDBusConnection& bus) {
    QDBusConnection connection = bus;
    if (!connection.registerVirtualObject(QString::fromLatin1(kDevicesPath), this)) {
        return false;
    }
    busName_ = connection.name();
    return true;
}

void DeviceBus::emitSignal(const char* member, const QVariantList& args) {
    if (busName_.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kDevicesPath),
                                                     QString::fromLatin1(kDevicesInterface),
                                                     QString::fromLatin1(member));
    signal.setArguments(args);
    QDBusConnection(busName_).send(signal);
}

QString DeviceBus::introspect(const QString&) const {
    QString xml =
        QStringLiteral("  <interface name=\"%1\">\n").arg(QString::fromLatin1(kDevicesInterface));
    for (const ops::Operation& op : ops::operations()) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(qs(op.member));
        if (op.takesDevice) {
            xml += QStringLiteral("      <arg name=\"device\" type=\"s\" direction=\"in\"/>\n");
        }
        for (const ops::Arg& arg : op.args) {
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                       .arg(argName(arg.name), typeOf(arg));
        }
        const auto out = [&xml](const char* name, const char* type) {
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"out\"/>\n")
                       .arg(QString::fromLatin1(name), QString::fromLatin1(type));
        };
        switch (op.reply) {
            case ops::Reply::Rows:
                out("rows", "aa{sv}");
                break;
            case ops::Reply::Devices:
                out("devices", "a(ssis)");
                break;
            case ops::Reply::Profiles:
                out("names", "as");
                out("current", "i");
                break;
            case ops::Reply::Note:
                out("note", "s");
                break;
            case ops::Reply::None:
                break;
        }
        xml += QStringLiteral("    </method>\n");
    }
    xml += QStringLiteral(
        "    <signal name=\"DeviceArrived\"><arg name=\"device\" type=\"s\"/>"
        "<arg name=\"transport\" type=\"s\"/></signal>\n"
        "    <signal name=\"DeviceLeft\"><arg name=\"device\" type=\"s\"/></signal>\n"
        "    <signal name=\"ProfileChanged\"><arg name=\"device\" type=\"s\"/>"
        "<arg name=\"profile\" type=\"s\"/></signal>\n"
        "  </interface>\n");
    return xml;
}

bool DeviceBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage ||
        (!message.interface().isEmpty() &&
         message.interface() != QLatin1String(kDevicesInterface))) {
        return false;  // introspection and the standard interfaces are the library's
    }
    // The window's code runs on the window's thread, whichever thread delivers the call.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, message, connection] { handle(message, connection); },
            Qt::QueuedConnection);
    } else {
        handle(message, connection);
    }
    return true;
}

void DeviceBus::handle(const QDBusMessage& message, const QDBusConnection& connection) {
    const std::string member = message.member().toStdString();
    const ops::Operation* op = ops::findMember(member);
    if (!op || message.signature().toStdString() != ops::inSignature(*op)) {
        connection.send(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("no method \"%1\" with signature \"%2\" in %3")
                .arg(message.member().left(64), message.signature().left(64),
                     QString::fromLatin1(kDevicesInterface))));
        return;
    }
    if (!admitCaller(message, connection, op->member.data())) {
        return;
    }
    if (!control_) {
        connection.send(
            message.createErrorReply(QString::fromLatin1(kErrorNoDevice),
                                     QStringLiteral("the program is not ready for devices yet")));
        return;
    }
    note(member);
    const QVariantList values = message.arguments();
    OperationCall call;
    call.op = op;
    qsizetype at = 0;
    if (op->takesDevice) {
        call.device = values.value(at++).toString();
    }
    for (const ops::Arg& arg : op->args) {
        call.args.push_back(valueOf(arg, values.value(at++)));
    }
    // The connection and the call, not this object: the answer may come after it went.
    runOperation(*control_, call, [connection, message](const OperationAnswer& answer) {
        if (answer.outcome.ok()) {
            connection.send(message.createReply(answer.values));
            return;
        }
        const auto [name, text] = errorOf(answer.outcome);
        connection.send(message.createErrorReply(name, text));
    });
}

}  // namespace halvex::app
