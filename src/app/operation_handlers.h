// The program's side of the operation table: each bus member's handler runs the code the
// window's own controls run, on the window's thread. The device interface on the bus and
// halvexctl's direct run (the window hidden in halvexctl) call runOperation alike.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/device_control.h"
#include "app/operation_table.h"

namespace halvex::devices {
class CTervalinUSBDevice;
}

namespace halvex::app {

// A call: its row, the device it names and its values in row order.
struct OperationCall {
    const ops::Operation* op = nullptr;
    QString device;
    std::vector<ops::Value> args;

    int number(size_t i) const;
    std::optional<int> optionalNumber(size_t i) const;  // nullopt: kept
    std::string text(size_t i) const;
    const std::vector<int>& numbers(size_t i) const;
};

// How it came out; for a read, the values the bus answers with (in the row's reply
// shape: rows as QList<QVariantMap>, devices as BusDeviceList, profiles as names and
// the current index).
struct OperationAnswer {
    DeviceControl::Outcome outcome;
    QVariantList values;
};
using OperationReply = std::function<void(const OperationAnswer& answer)>;

// Checks the call's values against its row, then runs its handler; `reply` hears the
// outcome once, at once for a refusal or a read, once the device took a write or not.
void runOperation(DeviceControl& control, const OperationCall& call, OperationReply reply);

// --- for the handler files ---
using OperationHandler = void (*)(DeviceControl& control, const OperationCall& call,
                                  const OperationReply& reply);
struct HandlerRow {
    std::string_view member;
    OperationHandler handler;
};
std::span<const HandlerRow> profileHandlers();
std::span<const HandlerRow> lightingHandlers();
std::span<const HandlerRow> keyHandlers();
std::span<const HandlerRow> deviceHandlers();

// The page of the device the call names when its row serves the device's kind; for a
// write not while the computer goes to sleep. Null after `reply` heard why.
devices::CTervalinUSBDevice* operationPage(DeviceControl& control, const OperationCall& call,
                                           bool writes, const OperationReply& reply);
// Answers with the outcome alone.
void answerWith(const OperationReply& reply, DeviceControl::Outcome outcome);
void refuse(const OperationReply& reply, DeviceControl::Result result, const QString& text);
// The answer once the device has taken a write of `page`, or not.
std::function<void(int linkResult)> whenWritten(const devices::CTervalinUSBDevice& page,
                                                OperationReply reply);
// The bus form of a table's rows.
using OperationRows = QList<QVariantMap>;
void answerRows(const OperationReply& reply, const OperationRows& rows);

}  // namespace halvex::app
