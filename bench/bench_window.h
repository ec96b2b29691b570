// What a benchmark that runs the main window does first, as the program's start-up does.
#pragma once

#include <QString>
#include <memory>

#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "emulator/emulator.h"
#include "platform/hid_backend.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/resource_manager.h"

namespace halvex::bench {

// The emulator as the only HID backend, the skin's resources, the control classes and the
// program's messages; null when the skin cannot be loaded.
inline std::shared_ptr<emulator::Emulator> prepareWindow() {
    auto emu = std::make_shared<emulator::Emulator>();
    platform::setHidBackend(emu->backend());
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
    if (!resources.LoadResource(QStringLiteral("res.xml"))) {
        return nullptr;
    }
    ui::registerControlClasses();
    app::registerActivateMessage();
    app::registerProgramMessages();
    return emu;
}

}  // namespace halvex::bench
