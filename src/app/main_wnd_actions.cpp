// The main window's device actions: what a click, an option or a list choice on a
// device's page or panels does to the selected device.
#include <QJsonDocument>

#include "app/main_wnd.h"
#include "devices/key_table_device.h"
#include "devices/tervalin_keyboard_device.h"
#include "platform/trace.h"
#include "profile/json_file.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// The function tabs of the profile strip, in the order of the page types they show.
constexpr std::array<const char*, 8> kFunctionTabs = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

}  // namespace

int CMainWnd::functionTabOf(const QString& name) {
    for (size_t i = 0; i < kFunctionTabs.size(); ++i) {
        if (name == QLatin1String(kFunctionTabs[i])) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

bool CMainWnd::routeDeviceClick(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const ui::ControlName split = ui::splitControlName(name);
    devices::CTervalinUSBDevice* page = selectedPage();
    if (split.index && split.prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0) {
        if (page) {
            keyClick(*page, *split.index);
        }
        return true;
    }
    if (name.compare(QLatin1String("default_btn"), Qt::CaseInsensitive) == 0) {
        if (page && ui::ShowMessageId(this, QStringLiteral("message_text_22"),
                                      ui::MessageButtons::OkCancel)) {
            page->restoreDefaults();
            if (auto* keys = dynamic_cast<devices::KeyTableDevice*>(page)) {
                keys->prepareKeyTable(0);
            }
            page->writeSettings(0, 0, 1, 0, 0);
        }
        return true;
    }
    return false;
}

void CMainWnd::keyClick(devices::CTervalinUSBDevice& page, int id) {
    if (page.pageType() == devices::page::kKeys) {
        // A profile that does not read as a document is not edited.
        if (profile::ReadJsonFile(page.profileName()).isNull()) {
            note("key " + std::to_string(id) + ": the profile does not read");
            return;
        }
        page.selectKey(id);
    } else if (page.pageType() == devices::page::kLighting) {
        if (auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(&page)) {
            keyboard->paintKey(id);
        }
    }
}

bool CMainWnd::routeFunctionTab(const ui::Notification& msg) {
    const int tab = functionTabOf(msg.senderName());
    if (tab == 0) {
        return false;
    }
    if (devices::CTervalinUSBDevice* page = selectedPage(); page && msg.wParam != 0) {
        page->showFunctionPage(tab);
    }
    return true;
}

int CMainWnd::applyMacrosAndKeys(devices::CTervalinUSBDevice& page) {
    auto* keys = dynamic_cast<devices::KeyTableDevice*>(&page);
    if (!keys) {
        return 0;
    }
    const int result = keys->writeMacros(keys->usedMacros());
    if (result == -1) {
        ui::ShowMessageId(this, QStringLiteral("message_text_7"), ui::MessageButtons::Ok);
    } else if (result > 0) {
        // The macros do not fit: the text says by how much, and the keys stay as they are.
        QString format =
            ui::CResourceManager::GetInstance().GetText(QStringLiteral("message_text_16"));
        if (format.isEmpty()) {
            format = QStringLiteral("message_text_16 %d");
        }
        ui::ShowMessageText(this, format.replace(QLatin1String("%d"), QString::number(result)),
                            ui::MessageButtons::Ok);
        return result;
    }
    keys->prepareKeyTable(0);
    return result;
}

}  // namespace halvex::app
