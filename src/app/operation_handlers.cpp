#include "app/operation_handlers.h"

#include <map>

#include "devices/tervalin_usb_device.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

using Result = DeviceControl::Result;

const std::map<std::string_view, OperationHandler>& handlers() {
    static const std::map<std::string_view, OperationHandler> all = [] {
        std::map<std::string_view, OperationHandler> map;
        for (const auto area :
             {profileHandlers(), lightingHandlers(), keyHandlers(), deviceHandlers()}) {
            for (const HandlerRow& row : area) {
                map.emplace(row.member, row.handler);
            }
        }
        return map;
    }();
    return all;
}

}  // namespace

int OperationCall::number(size_t i) const {
    const int* value = i < args.size() ? std::get_if<int>(&args[i]) : nullptr;
    return value ? *value : -1;
}

std::optional<int> OperationCall::optionalNumber(size_t i) const {
    const int value = number(i);
    return value == -1 ? std::nullopt : std::optional(value);
}

std::string OperationCall::text(size_t i) const {
    const std::string* value = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
    return value ? *value : std::string();
}

const std::vector<int>& OperationCall::numbers(size_t i) const {
    static const std::vector<int> none;
    const std::vector<int>* value =
        i < args.size() ? std::get_if<std::vector<int>>(&args[i]) : nullptr;
    return value ? *value : none;
}

void answerWith(const OperationReply& reply, DeviceControl::Outcome outcome) {
    reply({std::move(outcome), {}});
}

void refuse(const OperationReply& reply, Result result, const QString& text) {
    answerWith(reply, {result, text});
}

void answerRows(const OperationReply& reply, const OperationRows& rows) {
    reply({{}, {QVariant::fromValue(rows)}});
}

std::function<void(int)> whenWritten(const devices::CTervalinUSBDevice& page,
                                     OperationReply reply) {
    return [name = DeviceControl::kindNameOf(page.kindRow()), reply = std::move(reply)](int r) {
        answerWith(reply, DeviceControl::written(name, r));
    };
}

devices::CTervalinUSBDevice* operationPage(DeviceControl& control, const OperationCall& call,
                                           bool writes, const OperationReply& reply) {
    DeviceControl::Outcome outcome;
    devices::CTervalinUSBDevice* page = control.connectedPage(call.device, outcome);
    if (!page) {
        answerWith(reply, outcome);
        return nullptr;
    }
    if (!ops::serves(*call.op, page->kindRow())) {
        refuse(reply, Result::NotSupported,
               QStringLiteral("the %1 does not take %2")
                   .arg(QString::fromUtf8(ops::userNameOfKind(page->kindRow()).data()),
                        QString::fromUtf8(call.op->member.data(),
                                          static_cast<qsizetype>(call.op->member.size()))));
        return nullptr;
    }
    if (writes && !control.awake()) {
        refuse(reply, Result::Asleep, QStringLiteral("the computer is going to sleep"));
        return nullptr;
    }
    return page;
}

void runOperation(DeviceControl& control, const OperationCall& call, OperationReply reply) {
    const auto found = call.op ? handlers().find(call.op->member) : handlers().end();
    if (found == handlers().end()) {
        refuse(reply, Result::NotSupported, QStringLiteral("not served by this program"));
        return;
    }
    if (call.args.size() != call.op->args.size()) {
        refuse(reply, Result::BadArgument, QStringLiteral("wrong number of arguments"));
        return;
    }
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (const std::string error = ops::checkValue(call.op->args[i], call.args[i]);
            !error.empty()) {
            refuse(reply, Result::BadArgument, QString::fromStdString(error));
            return;
        }
    }
    trace::line(trace::Category::Ui, "operation " + std::string(call.op->member) + " on " +
                                         call.device.left(64).toStdString());
    found->second(control, call, reply);
}

}  // namespace halvex::app
