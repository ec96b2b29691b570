#include "ctl/ctl_answer.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

#include "app/device_bus_api.h"

namespace halvex::ctl {

namespace {

// A complex value as it comes: demarshalled by hand from the bus, or the value itself.
template <typename T>
T take(const QVariant& value) {
    if (value.canConvert<QDBusArgument>() && value.userType() == qMetaTypeId<QDBusArgument>()) {
        return qdbus_cast<T>(value.value<QDBusArgument>());
    }
    return value.value<T>();
}

OperationAnswer::Cell cellOf(QVariant value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return static_cast<long long>(value.toLongLong());
        default:
            return value.toString().toStdString();
    }
}

}  // namespace

OperationAnswer answerOf(const app::ops::Operation& op, const QVariantList& values) {
    OperationAnswer answer;
    switch (op.reply) {
        case app::ops::Reply::Rows:
            for (const QVariantMap& row : take<QList<QVariantMap>>(values.value(0))) {
                auto& cells = answer.rows.emplace_back();
                for (const std::string_view column : op.columns) {
                    const QString key =
                        QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
                    cells.emplace_back(std::string(column), cellOf(row.value(key)));
                }
            }
            break;
        case app::ops::Reply::Devices:
            for (const auto& d : take<app::BusDeviceList>(values.value(0))) {
                answer.devices.push_back({d.device.toStdString(), d.transport.toStdString(),
                                          d.battery, d.profile.toStdString()});
            }
            break;
        case app::ops::Reply::Profiles:
            for (const QString& name : values.value(0).toStringList()) {
                answer.names.push_back(name.toStdString());
            }
            answer.current = values.value(1).toInt();
            break;
        case app::ops::Reply::Note:
            answer.note = values.value(0).toString().toStdString();
            break;
        case app::ops::Reply::None:
            break;
    }
    return answer;
}

QVariantList busValues(const std::vector<app::ops::Value>& values) {
    QVariantList list;
    for (const auto& value : values) {
        if (const int* n = std::get_if<int>(&value)) {
            list.push_back(*n);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            list.push_back(QString::fromStdString(*text));
        } else {
            const auto& numbers = std::get<std::vector<int>>(value);
            list.push_back(QVariant::fromValue(QList<int>(numbers.begin(), numbers.end())));
        }
    }
    return list;
}

}  // namespace halvex::ctl
