// Handlers of the lighting: the effect list by name, and changes of effect, brightness,
// speed and colour through the code the lighting panel runs.
#include <QChar>

#include "app/operation_handlers.h"
#include "devices/lighting_change.h"
#include "devices/tervalin_usb_device.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {

namespace {

DeviceControl::Reply told(const OperationReply& reply) {
    return [reply](const DeviceControl::Outcome& outcome) { answerWith(reply, outcome); };
}

// A name as one word for a command line: lower case, blanks as "-".
QString wordOf(const QString& name) {
    QString word;
    for (const QChar c : name.trimmed().toLower()) {
        word += c.isSpace() ? QLatin1Char('-') : c;
    }
    return word;
}

void listEffects(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::CTervalinUSBDevice* page = operationPage(control, call, false, reply);
    if (!page) {
        return;
    }
    OperationRows rows;
    const auto& modes = page->lists().modes;
    for (size_t i = 0; i < modes.size(); ++i) {
        if (!modes[i].visible) {
            continue;  // the window does not offer it
        }
        const QString key = QString::fromStdString(modes[i].name);
        QString name = ui::CResourceManager::GetInstance().GetText(key);
        if (name.isEmpty()) {
            name = key;
        }
        rows.push_back({{QStringLiteral("number"), static_cast<int>(i)},
                        {QStringLiteral("word"), wordOf(name)},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("code"), modes[i].code}});
    }
    answerRows(reply, rows);
}

void change(DeviceControl& control, const OperationCall& call, const OperationReply& reply,
            const devices::LightingChange& wanted) {
    control.changeLighting(call.device, wanted, told(reply));
}

std::optional<std::array<uint8_t, 3>> colourOf(const std::string& text) {
    return text.empty() ? std::nullopt : devices::ParseColour(text);
}

void setLighting(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::LightingChange wanted;
    wanted.mode = call.optionalNumber(0);
    wanted.brightness = call.optionalNumber(1);
    wanted.speed = call.optionalNumber(2);
    wanted.colour = colourOf(call.text(3));
    change(control, call, reply, wanted);
}

void setEffect(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::LightingChange wanted;
    wanted.mode = call.number(0);
    change(control, call, reply, wanted);
}

void setBrightness(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::LightingChange wanted;
    wanted.brightness = call.number(0);
    change(control, call, reply, wanted);
}

void setSpeed(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::LightingChange wanted;
    wanted.speed = call.number(0);
    change(control, call, reply, wanted);
}

void setColour(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::LightingChange wanted;
    wanted.colour = colourOf(call.text(0));
    change(control, call, reply, wanted);
}

constexpr HandlerRow kHandlers[] = {
    {"ListEffects", listEffects},     {"SetLighting", setLighting}, {"SetEffect", setEffect},
    {"SetBrightness", setBrightness}, {"SetSpeed", setSpeed},       {"SetColour", setColour},
};

}  // namespace

std::span<const HandlerRow> lightingHandlers() {
    return kHandlers;
}

}  // namespace halvex::app
