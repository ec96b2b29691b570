// The window's SDK server: off unless the settings window switched it on (kept in the
// settings file, [SdkServer] Enabled) or the command line asks for it for one run. It
// listens on 127.0.0.1 unless an address is named (the settings file's Address, or
// --sdk-address), on port 6742 unless another is named (Port, or --sdk-server=PORT).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "app/sdk_devices.h"
#include "sdk/server.h"

namespace halvex::app {

class CMainWnd;

class SdkService {
public:
    static constexpr char kSection[] = "SdkServer";
    static constexpr char kDefaultAddress[] = "127.0.0.1";

    struct Place {
        QString address = QString::fromLatin1(kDefaultAddress);
        uint16_t port = sdk::kDefaultPort;
    };

    explicit SdkService(CMainWnd& window);
    ~SdkService();
    SdkService(const SdkService&) = delete;
    SdkService& operator=(const SdkService&) = delete;

    // Where the settings file says to listen (the defaults where it names nothing usable).
    static Place settingsPlace();
    // Whether the settings file has it switched on.
    static bool enabledInSettings();

    // Starts listening at `place` (stopping first); false, with error(), when it cannot.
    bool start(const Place& place);
    void stop();
    // The settings window's switch: kept in the settings file, then started or stopped.
    // Returns whether it listens afterwards.
    bool switchOn(bool on);
    bool listening() const { return server_.listening(); }
    uint16_t port() const { return server_.port(); }
    QString address() const { return server_.address(); }
    const QString& error() const { return error_; }

    // The window's devices may have changed (an arrival, a departure, a first read):
    // clients are told when the list they see did.
    void devicesChanged();

    SdkDevices& devices() { return devices_; }
    sdk::Server& server() { return server_; }

private:
    SdkDevices devices_;
    sdk::Server server_{devices_};  // goes first: its clients leave the devices
    QString error_;
};

}  // namespace halvex::app
