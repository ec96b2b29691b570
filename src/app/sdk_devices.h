// The window's devices as the SDK server's controllers: which devices clients see (those
// the device list shows, once read for the first time), their descriptions, and what a
// client's packets do to them. Colours of the direct mode go to the device's page, which
// streams them; a firmware effect goes through the page as a change of its lighting
// panel would (written to the device and kept in the current profile); profiles are the
// devices' own. Runs on the window's thread.
#pragma once

#include <QHash>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "lighting/key_colour.h"
#include "sdk/device_controllers.h"
#include "sdk/session.h"

namespace halvex::devices {
class CTervalinUSBDevice;
}

namespace halvex::app {

class CMainWnd;

class SdkDevices : public sdk::SessionHost {
public:
    explicit SdkDevices(CMainWnd& window);

    // Looks at the window's devices again; true when the list clients see changed.
    bool refresh();
    // Every client's hold on a device ends (the server stops).
    void releaseAll();
    // The name a client goes by on the lighting panel.
    QString clientName(SessionId session) const;

    // sdk::SessionHost.
    std::vector<int> controllerIds() const override { return order_; }
    const sdk::ControllerShape* shape(int id) const override;
    sdk::Controller describe(int id) const override;
    void setColours(SessionId session, int id, uint32_t first, sdk::ColourView colours) override;
    void setCustomMode(SessionId session, int id) override;
    void setMode(SessionId session, int id, uint32_t index, const sdk::Mode& values,
                 uint32_t version, bool save) override;
    std::vector<std::string> profileNames() const override;
    void loadProfile(SessionId session, const std::string& name) override;
    void saveProfile(SessionId session, const std::string& name) override;
    void deleteProfile(SessionId session, const std::string& name) override;
    void clientNamed(SessionId session, const std::string& name) override;
    void clientLeft(SessionId session) override;

private:
    struct Served {
        std::string location;                   // the device path it was described with
        sdk::DeviceController described;        // the LEDs and zones stay while it is served
        std::vector<sdk::Colour> colours;       // as clients set them
        std::vector<lighting::KeyColour> list;  // the page's colour list made of them
        SessionId owner = 0;                    // the client driving its LEDs; 0 none
    };

    devices::CTervalinUSBDevice* pageOf(int kind) const;
    sdk::DeviceFacts factsOf(devices::CTervalinUSBDevice& page, int kind) const;
    std::string locationOf(devices::CTervalinUSBDevice& page) const;
    // The English text of a language key (the key itself when there is none).
    std::string english(const std::string& key) const;
    // The client drives the device's LEDs from now on.
    void drive(SessionId session, int kind, Served& served);

    CMainWnd& window_;
    // By kind row; describing a device brings its modes up to date.
    mutable std::map<int, Served> served_;
    std::vector<int> order_;
    std::map<SessionId, QString> names_;
    QHash<QString, QString> english_;
};

}  // namespace halvex::app
