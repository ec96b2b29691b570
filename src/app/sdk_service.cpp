#include "app/sdk_service.h"

#include <QHostAddress>

#include "platform/settings_file.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Lighting, "sdk: " + text);
}

}  // namespace

SdkService::SdkService(CMainWnd& window) : devices_(window) {}

SdkService::~SdkService() {
    stop();
}

SdkService::Place SdkService::settingsPlace() {
    Place place;
    if (const auto address = platform::readSetting(kSection, "Address")) {
        const QString text = QString::fromStdString(*address);
        if (QHostAddress().setAddress(text)) {
            place.address = text;
        } else {
            note("Address \"" + *address + "\" of the settings is no numeric address");
        }
    }
    if (const auto port = platform::readSetting(kSection, "Port")) {
        bool ok = false;
        const uint value = QString::fromStdString(*port).toUInt(&ok);
        if (ok && value >= 1 && value <= 65535) {
            place.port = static_cast<uint16_t>(value);
        } else {
            note("Port \"" + *port + "\" of the settings is no port");
        }
    }
    return place;
}

bool SdkService::enabledInSettings() {
    const auto value = platform::readSetting(kSection, "Enabled");
    return value && (*value == "1" || *value == "true");
}

bool SdkService::start(const Place& place) {
    stop();
    error_.clear();
    if (!server_.listen(place.address, place.port, error_)) {
        note("cannot listen on " + place.address.toStdString() + ":" + std::to_string(place.port) +
             ": " + error_.toStdString());
        return false;
    }
    devices_.refresh();
    return true;
}

void SdkService::stop() {
    if (server_.listening()) {
        server_.close();
        devices_.releaseAll();
    }
}

bool SdkService::switchOn(bool on) {
    if (!platform::writeSetting(kSection, "Enabled", on ? "1" : "0")) {
        note("the settings file could not keep the SDK server's switch");
    }
    if (!on) {
        stop();
        return false;
    }
    return listening() || start(settingsPlace());
}

void SdkService::devicesChanged() {
    // Off, nobody is told anything; starting looks at the devices afresh.
    if (server_.listening() && devices_.refresh()) {
        server_.controllersChanged();
    }
}

}  // namespace halvex::app
