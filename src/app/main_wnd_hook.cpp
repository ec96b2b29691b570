// The main window's side of the input hook: key capture while the key box of a
// key-assignment panel has the focus, macro recording while an editor records, and the
// dispatch of what the hook sees to the panel or editor of the selected device.
#include <QApplication>
#include <QWidget>

#include "app/main_wnd.h"
#include "devices/key_table_page.h"
#include "panels/key_set_control_ui.h"
#include "panels/macro_control_ui.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

constexpr int kKeyCaptureMode = 1;

bool isKeyBox(const QWidget* widget) {
    return widget && widget->objectName() == QLatin1String("keyset_keyboard_text_edit");
}

}  // namespace

CDeviceHook& CMainWnd::deviceHook() {
    if (!hook_) {
        hook_ = std::make_unique<CDeviceHook>(hookFactory_);
        hook_->setHandler([this](const HookMessage& message, const platform::InputRecord& record) {
            onHookMessage(message, record);
        });
    }
    return *hook_;
}

void CMainWnd::setHookCaptureFactory(CDeviceHook::CaptureFactory factory) {
    hookFactory_ = std::move(factory);
    hook_.reset();
}

void CMainWnd::initInputHook() {
    // Key capture runs while the key box has the input focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (isKeyBox(now)) {
            deviceHook().Install(kKeyCaptureMode, static_cast<uint64_t>(winId()));
            showKeyFocusNote(hook_->ownWindowsOnly());
        } else if (isKeyBox(old) && hook_ && hook_->mode() == kKeyCaptureMode) {
            hook_->Remove();
            showKeyFocusNote(false);
        }
    });
}

void CMainWnd::showKeyFocusNote(bool shown) {
    auto* page = qobject_cast<devices::KeyTablePage*>(selectedPage());
    if (panels::CKeySetControlUI* panel = page ? page->keySetPanel() : nullptr) {
        panel->ShowFocusNote(shown);
    }
}

void CMainWnd::watchMacroEditor(devices::CTervalinUSBDevice* page) {
    auto* keys = qobject_cast<devices::KeyTablePage*>(page);
    if (macro::CMacroControlUI* editor = keys ? keys->macroEditor() : nullptr) {
        connect(editor, &macro::CMacroControlUI::recordingChanged, this,
                &CMainWnd::onMacroRecording);
    }
}

void CMainWnd::onMacroRecording(int hookMode) {
    // While recording, the device and the profile stay as they are.
    for (int kind = 0; list_ && kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        if (QWidget* item = list_->item(kind)) {
            item->setEnabled(hookMode == 0);
        }
    }
    if (devices::CTervalinUSBDevice* page = selectedPage()) {
        if (QWidget* profiles = page->profilePanel()) {
            profiles->setEnabled(hookMode == 0);
        }
    }
    if (hookMode == 0) {
        deviceHook().Remove();
    } else {
        deviceHook().Install(hookMode, static_cast<uint64_t>(winId()));
    }
    if (auto* editor = qobject_cast<macro::CMacroControlUI*>(sender())) {
        editor->showFocusNote(hookMode != 0 && deviceHook().ownWindowsOnly());
    }
}

void CMainWnd::onHookMessage(const HookMessage& message, const platform::InputRecord& record) {
    // Asleep, the window handles nothing the hook sends.
    if (!awake_) {
        return;
    }
    auto* page = qobject_cast<devices::KeyTablePage*>(selectedPage());
    if (!page) {
        return;
    }
    using namespace platform::input_message;
    const bool down = record.message == kKeyDown || record.message == kSysKeyDown;
    const bool extended = (record.key.flags & platform::kKeyExtended) != 0;
    switch (message.receiver) {
        case HookReceiver::KeyCapture:
            // Presses only: releasing Shift after Shift+A must not take A back.
            if (down) {
                page->captureKey(static_cast<uint8_t>(record.key.scanCode), extended);
            }
            return;
        case HookReceiver::None:
            return;
        default:
            break;
    }
    macro::CMacroControlUI* editor = page->macroEditor();
    if (!editor) {
        return;
    }
    if (record.keyboard) {
        editor->keyboardHook(down, static_cast<uint8_t>(record.key.scanCode), extended,
                             record.tick);
    } else {
        if (message.name == "WM_HOOK_KEY_MSMACRO_MSG") {
            trace::line(trace::Category::Ui, "WM_HOOK_KEY_MSMACRO");
        }
        editor->mouseHook(static_cast<uint16_t>(record.message),
                          static_cast<int>(record.mouse.mouseData >> 16), record.mouse.x,
                          record.mouse.y, record.tick);
    }
}

}  // namespace halvex::app
