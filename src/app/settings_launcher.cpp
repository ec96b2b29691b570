#include "app/settings_launcher.h"

#include "app/desktop_notifier.h"
#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "app/shell_router.h"
#include "link/catalogue.h"
#include "ui/skin/control_style.h"
#include "ui/skin/window_message.h"

namespace halvex::app {

std::vector<cloud::UpdateEntry> SettingsLauncher::collectUpdateEntries() const {
    std::vector<cloud::UpdateEntry> table;
    for (const auto& row : link::modelTable()) {
        table.push_back(cloud::updateEntryOf(row));
    }
    // The application shows the version it was built as.
    table.back().versionName = cloud::applicationVersionName();
    std::vector<cloud::DeviceVersion> devices;
    // Each kind gets a record, even with no device behind it; then only modelRow and hasDevice are
    // set.
    for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        cloud::DeviceVersion device;
        device.modelRow = kind;
        devices::DeviceConnection* connection = main_.device(kind);
        device.hasDevice = connection != nullptr;
        if (connection) {
            auto& link = connection->commandLink();
            device.open = link.isOpen();
            device.receiver = connection->receiverMode();
            // The device list's item is shown while the device is connected (through the
            // receiver: once the peripheral answered there).
            const DeviceList* list = main_.deviceList();
            // The device list's word is preferred; synchronised() counts only when the list or its
            // item is missing.
            device.connected = list && list->item(kind) ? list->item(kind)->IsConnected()
                                                        : connection->synchronised();
            // The USB release number of the interface served: the peripheral's own by
            // cable, the receiver's through the receiver.
            device.version = (device.receiver ? link.receiverTransport() : link.directTransport())
                                 .attributes()
                                 .versionNumber;
        }
        devices.push_back(device);
    }
    return cloud::collectUpdateEntries(table, devices, cloud::readInstalledVersion());
}

void SettingsLauncher::open(bool centred) {
    if (window_) {
        return;
    }
    auto* window = new ui::CSetWnd();  // deleted when it closes
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->SetDPI(main_.GetPaintManager().GetDPI());
    window->SetMainWindow(&main_);
    window->SetLanguageIndex(main_.shell() ? main_.shell()->languageIndex() : -1);
    window->SetProgressMessage(UWM_UPDATE_PROGRESS_MSG);
    window->SetUpdateEntries(collectUpdateEntries());
    // Something new found is told on the desktop too.
    window->SetUpdateFoundHandler([this](const cloud::UpdateResult& result) {
        if (DesktopNotifier* notifier = main_.desktopNotifier()) {
            notifier->updateFound(QString::fromStdString(result.name),
                                  QString::fromStdString(result.versionName));
        }
    });
    window_ = window;
    if (!window->Create(&main_, QStringLiteral("SetWnd"), ui::CSetWnd::kStyle,
                        ui::CSetWnd::kExStyle, 0, 0, ui::CSetWnd::kWidth, ui::CSetWnd::kHeight)) {
        delete window;
        return;
    }
    if (centred) {
        window->CenterWindow();
    } else {
        const int dpi = main_.GetPaintManager().GetDPI();
        const QRect owner = main_.frameGeometry();
        window->move(owner.right() + 1 - window->width() - 30 * dpi / 96,
                     owner.top() + 60 * dpi / 96);
    }
}

void SettingsLauncher::close() {
    if (window_) {
        window_->ForceClose();
    }
}

void SettingsLauncher::forwardProgress(qintptr wParam, qintptr lParam) {
    if (window_) {
        ui::PostMessage(window_, UWM_UPDATE_PROGRESS_MSG, wParam, lParam);
    }
}

void SettingsLauncher::clearBadge() {
    ui::setControlImage(main_.FindControl(QStringLiteral("setbtn")), ui::kForeImage, {});
}

}  // namespace halvex::app
