// The main window's device actions: what a click, an option or a list choice on a
// device's page or panels does to the selected device.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/auto_profile.h"
#include "app/device_control.h"
#include "app/main_wnd.h"
#include "devices/key_table_device.h"
#include "devices/tervalin_keyboard_device.h"
#include "devices/tervalin_mouse_device.h"
#include "panels/device_profile_ui.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "ui/dialogs/file_dialog.h"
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

// The result is the tab's place in kFunctionTabs counted from 1, which leaves 0 to mean that the
// name is no function tab: "macro_Op_tab" stands at index 2 and yields 3. The number goes straight
// to showFunctionPage and SelectTab, so moving an entry changes the page its tab opens.
int CMainWnd::functionTabOf(const QString& name) {
    for (size_t i = 0; i < kFunctionTabs.size(); ++i) {
        if (name == QLatin1String(kFunctionTabs[i])) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Answers true once the name is one of its own, even when no device is selected or the user
// declines, so the result tells who owns the click and not whether anything changed.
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
            // The defaults are restored first, so that preparing the key table and writing the
            // settings both start from the restored state. A page without a key table skips the
            // middle step.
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
        if (profile::ReadJsonFile(page.profileName(), profile::limits::kProfile).isNull()) {
            note("key " + std::to_string(id) + ": the profile does not read");
            return;
        }
        // The mouse's last left button cannot be given away: it would leave no way to click.
        if (auto* mouse = qobject_cast<devices::CTervalinMouseDevice*>(&page)) {
            const auto& keys = mouse->profileData().KeyList();
            const auto isLeft = [](const profile::KeyRecord& k) {
                return k.current.code == profile::KeyAssignment{0x10, 0x01, 0x00};
            };
            if (id >= 0 && static_cast<size_t>(id) < keys.size() &&
                isLeft(keys[static_cast<size_t>(id)]) &&
                std::count_if(keys.begin(), keys.end(), isLeft) == 1) {
                ui::ShowMessageId(this, QStringLiteral("message_text_6"), ui::MessageButtons::Ok);
                return;
            }
        }
        page.selectKey(id);
    } else if (page.pageType() == devices::page::kLighting) {
        if (auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(&page)) {
            keyboard->paintKey(id);
        }
    }
}

// False is kept for names outside kFunctionTabs; a tab notification with wParam 0, or one without
// a selected device, is consumed with no page change. Page and profile panel get the same number,
// which keeps the two in step.
bool CMainWnd::routeFunctionTab(const ui::Notification& msg) {
    const int tab = functionTabOf(msg.senderName());
    if (tab == 0) {
        return false;
    }
    if (devices::CTervalinUSBDevice* page = selectedPage(); page && msg.wParam != 0) {
        page->showFunctionPage(tab);
        if (panels::CDeviceProfileUI* panel = page->profilePanel()) {
            panel->SelectTab(tab);
        }
    }
    return true;
}

namespace {

constexpr char kProfileFilter[] = "Profile Files(*.json)";

}  // namespace

// A result with an empty message id shows nothing, so callers can pass results on untested. The
// length is given because a string_view need not end in a zero.
void CMainWnd::showProfileResult(profile::ProfileResult result) {
    const std::string_view id = profile::MessageIdOf(result);
    if (!id.empty()) {
        ui::ShowMessageId(this, QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())),
                          ui::MessageButtons::Ok);
    }
}

bool CMainWnd::routeProfileClick(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const auto is = [&name](const char* other) {
        return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
    };
    const bool profileControl =
        is("device_add_btn") || is("device_sub_btn") || is("device_copy_btn") ||
        is("device_import_btn") || is("device_export_btn") || is("device_reset_btn") ||
        is("device_profile_edit_save_btn") || name == QLatin1String("profile_fun_spread_btn") ||
        is("device_auto_btn");
    if (!profileControl) {
        return false;
    }
    devices::CTervalinUSBDevice* page = selectedPage();
    panels::CDeviceProfileUI* panel = page ? page->profilePanel() : nullptr;
    const auto confirmed = [this](const char* id) {
        return ui::ShowMessageId(this, QString::fromLatin1(id), ui::MessageButtons::OkCancel);
    };
    if (name == QLatin1String("profile_fun_spread_btn")) {
        if (panel) {
            panel->ShowMenu(!panel->IsMenuShown());
        }
    } else if (is("device_auto_btn")) {
        if (page && panel && auto_) {
            auto_->openRulesList(*page, msg.sender);
        }
    } else if (is("device_reset_btn")) {
        // The saved colour presets go with a reset, whatever the answer.
        std::error_code error;
        std::filesystem::remove(
            std::filesystem::path(profile::UserDataDir()) / "color_option_info.config", error);
        if (panel && page && confirmed("message_text_22")) {
            resetProfile(*page, *panel);
        }
    } else if (!panel) {
        // Nothing to do without a device; the confirmation is still asked, as when one is there.
        if (is("device_add_btn") || is("device_sub_btn") || is("device_copy_btn")) {
            confirmed(is("device_add_btn")   ? "message_text_27"
                      : is("device_sub_btn") ? "message_text_29"
                                             : "message_text_26");
        }
    } else if (is("device_add_btn")) {
        if (confirmed("message_text_27")) {
            showProfileResult(panel->AddProfile());
        }
    } else if (is("device_sub_btn")) {
        if (confirmed("message_text_29")) {
            showProfileResult(panel->DeleteProfile());
        }
    } else if (is("device_copy_btn")) {
        if (confirmed("message_text_26")) {
            showProfileResult(panel->CopyProfile());
        }
    } else if (is("device_import_btn")) {
        if (panel->GetSelectedIndex() >= 0) {
            const QString file = ui::ChooseFileToOpen(this, QString::fromLatin1(kProfileFilter));
            if (!file.isEmpty()) {
                showProfileResult(panel->ImportProfile(file));
            }
        }
    } else if (is("device_export_btn")) {
        if (panel->GetSelectedIndex() >= 0) {
            const QString file = ui::ChooseFileToSave(this, QString::fromLatin1(kProfileFilter));
            if (!file.isEmpty()) {
                showProfileResult(panel->ExportProfile(file));
            }
        }
    } else if (is("device_profile_edit_save_btn")) {
        const QString text = panel->GetNameEditText();
        if (!text.isEmpty()) {
            const int result = panel->RenameProfile(text);
            if (result == 0) {
                ui::ShowMessageId(this, QStringLiteral("message_text_5"), ui::MessageButtons::Ok);
            } else if (result == 2) {
                ui::ShowMessageId(this, QStringLiteral("message_text_5_1"), ui::MessageButtons::Ok);
            } else if (result < 0) {
                showProfileResult(profile::ProfileResult::NotWritten);
            }
        }
    }
    return true;
}

bool CMainWnd::routeProfileChoice(const ui::Notification& msg) {
    if (msg.senderName() != QLatin1String("device_profile_combo")) {
        return false;
    }
    // A choice settles for a moment first: scrolling through the list loads nothing.
    SetWindowTimer(kTimerProfileSwitch, 400);
    return true;
}

// Device, panel and index are looked up at the moment of the call rather than handed over by
// routeProfileChoice, so the choice loaded is the one that stands by then.
void CMainWnd::switchProfile() {
    devices::CTervalinUSBDevice* page = selectedPage();
    panels::CDeviceProfileUI* panel = page ? page->profilePanel() : nullptr;
    if (!panel || panel->GetSelectedIndex() < 0) {
        return;
    }
    switchProfileOf(*page, panel->GetSelectedIndex());
}

bool CMainWnd::switchProfileOf(devices::CTervalinUSBDevice& page, int index,
                               devices::LinkResult done) {
    panels::CDeviceProfileUI* panel = page.profilePanel();
    if (!panel || !panel->SelectProfile(index, false)) {
        return false;
    }
    note("profile switch to " + panel->GetCurrentUUID());
    page.loadProfile();
    if (auto* keys = dynamic_cast<devices::KeyTableDevice*>(&page)) {
        keys->reconcileMacros();
    }
    page.refreshPage();
    applyCurrentProfile(page, std::move(done));
    if (control_) {
        control_->profileSwitched(page);
    }
    return true;
}

void CMainWnd::applyCurrentProfile(devices::CTervalinUSBDevice& page, devices::LinkResult done) {
    // The first part the device did not take speaks for the whole.
    auto first = std::make_shared<int>(link::kLinkOk);
    const auto take = [first](int result) {
        if (*first == link::kLinkOk && result != link::kLinkOk) {
            *first = result;
        }
    };
    // The mouse's block carries the screen's size, as its own profile load writes it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(0, 0);
    page.writeSettings(0, 0, 1, size.width(), size.height(), take);
    if (auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(&page)) {
        keyboard->applyColourPage(take);
    }
    applyMacrosAndKeys(page, [&page, first, take, done](int, int linkResult) {
        take(linkResult);
        if (done) {
            done(*first);
        } else if (*first != link::kLinkOk && *first != devices::kNotConnected) {
            page.showWriteFailure(*first);
        }
    });
}

void CMainWnd::resetProfile(devices::CTervalinUSBDevice& page, panels::CDeviceProfileUI& panel) {
    showProfileResult(panel.ResetProfile());
    page.loadProfile();
    page.refreshPage();
    restoreMusicDefaults();  // the shared music styles are reset with a profile
    applyCurrentProfile(page);
}

void CMainWnd::applyMacrosAndKeys(devices::CTervalinUSBDevice& page,
                                  std::function<void(int result, int linkResult)> done) {
    auto* keys = dynamic_cast<devices::KeyTableDevice*>(&page);
    if (!keys) {
        // After what was asked of the device before.
        page.afterTransfers([done] {
            if (done) {
                done(0, link::kLinkOk);
            }
        });
        return;
    }
    keys->writeMacros(keys->usedMacros(), [this, keys, done](int result, int linkResult) {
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
            if (done) {
                done(result, linkResult);
            }
            return;
        }
        keys->prepareKeyTable(0, [done, result, linkResult](int tableResult) {
            if (done) {
                done(result, linkResult != link::kLinkOk ? linkResult : tableResult);
            }
        });
    });
}

}  // namespace halvex::app
