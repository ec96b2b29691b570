// The window's part in the SDK server: starting it as the command line or the settings
// file say, telling it of the devices, and the settings window's switch.
#include <cstdio>

#include "app/main_wnd.h"
#include "app/sdk_service.h"
#include "ui/settings_wnd.h"

namespace halvex::app {

SdkService* CMainWnd::sdkService() const {
    return sdk_.get();
}

void CMainWnd::requestSdkServer(const QString& address, int port) {
    sdkRequest_ = {true, false, address, port};
}

void CMainWnd::initSdkServer() {
    sdk_ = std::make_unique<SdkService>(*this);
    if (!sdkRequest_.asked && (sdkRequest_.off || !SdkService::enabledInSettings())) {
        return;  // off by default
    }
    SdkService::Place place = SdkService::settingsPlace();
    if (!sdkRequest_.address.isEmpty()) {
        place.address = sdkRequest_.address;
    }
    if (sdkRequest_.port >= 0) {
        place.port = static_cast<uint16_t>(sdkRequest_.port);
    }
    if (!sdk_->start(place) && sdkRequest_.asked) {
        // Asked for on the command line: the user hears why there is none.
        std::fprintf(stderr, "halvex: the SDK server cannot listen on %s port %u: %s\n",
                     qPrintable(place.address), static_cast<unsigned>(place.port),
                     qPrintable(sdk_->error()));
    }
}

void CMainWnd::sdkDevicesChanged() {
    if (sdk_) {
        sdk_->devicesChanged();
    }
}

qintptr CMainWnd::onSdkServerMessage(qintptr wParam) {
    if (!sdk_) {
        return 0;
    }
    if (wParam != ui::kSdkServerAsk && !sdk_->switchOn(wParam != 0)) {
        return wParam != 0 ? -1 : 0;
    }
    if (sdk_->listening()) {
        return sdk_->port();
    }
    return sdk_->error().isEmpty() ? 0 : -1;
}

}  // namespace halvex::app
