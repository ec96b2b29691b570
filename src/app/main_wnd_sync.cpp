// The main window's synchronised lighting: same mode, the synchronised-lighting thread
// and the devices' synchronisation choices.
#include <QAbstractButton>

#include "app/main_wnd.h"
#include "app/sync_lighting.h"

namespace halvex::app {

namespace {

// Kind rows in the order the synchronised colour goes out, and in the order same mode
// writes.
constexpr int kMouseRow = 0;
constexpr int kKeyboardRow = 1;
constexpr int kMousePadRow = 2;
constexpr int kHeadsetRow = 3;
// Entries are kind rows while positions are the order of sending, so the keyboard, row 1, comes
// last at position 3. An index into the pages array is therefore not a kind row.
constexpr std::array kSendOrder = {kMouseRow, kMousePadRow, kHeadsetRow, kKeyboardRow};
constexpr std::array kWriteOrder = {kKeyboardRow, kMouseRow, kMousePadRow, kHeadsetRow};

}  // namespace

// The pages are handed over before start, so the thread does not begin with an empty set. A second
// call keeps the existing object.
void CMainWnd::startSyncLighting() {
    if (!sync_) {
        sync_ = std::make_unique<SyncLighting>();
    }
    updateSyncDevices();
    sync_->start();
}

void CMainWnd::stopSyncLighting() {
    if (sync_) {
        sync_->stop();
    }
}

void CMainWnd::updateSyncDevices() {
    if (!sync_) {
        return;
    }
    std::array<devices::CTervalinUSBDevice*, kSendOrder.size()> pages{};
    for (size_t i = 0; i < kSendOrder.size(); ++i) {
        pages[i] = devicePage(kSendOrder[i]);
    }
    sync_->setDevices(pages);
}

void CMainWnd::syncDeviceBuilt(int kindRow) {
    updateSyncDevices();
    ui::CDeviceOptionUI* item = list_ ? list_->item(kindRow) : nullptr;
    if (QAbstractButton* option = item ? item->synchroOption() : nullptr) {
        connect(option, &QAbstractButton::toggled, this, [this] { followSynchroChoices(); });
    }
}

// A device that is not connected counts as off even if its option is ticked. The setter is called
// just where the choice differs from the link's present state, and one wake after the loop serves
// however many devices are on.
void CMainWnd::followSynchroChoices() {
    bool any = false;
    for (size_t kind = 0; kind < devices_.size(); ++kind) {
        auto* page = devicePage(static_cast<int>(kind));
        const ui::CDeviceOptionUI* item = list_ ? list_->item(static_cast<int>(kind)) : nullptr;
        if (!page || !item) {
            continue;
        }
        const bool on = item->IsConnected() && item->IsSynchro();
        if (on != page->commandLink().synchronisedLighting()) {
            page->setSyncLighting(on);
        }
        any = any || on;
    }
    if (any && sync_) {
        sync_->wake();
    }
}

// The answer is false until startSyncLighting has created the object. The selected page is passed
// separately from the pages in write order.
bool CMainWnd::applySameMode() {
    if (!sync_) {
        return false;
    }
    std::array<devices::CTervalinUSBDevice*, kWriteOrder.size()> pages{};
    for (size_t i = 0; i < kWriteOrder.size(); ++i) {
        pages[i] = devicePage(kWriteOrder[i]);
    }
    return sync_->applySameMode(selectedPage(), pages);
}

}  // namespace halvex::app
