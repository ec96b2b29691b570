// Handlers of the kinds' own settings: the keyboard's system settings, the mouse's DPI
// stages, report rate, lift-off and recoil data, the headset's sound settings.
#include "app/operation_handlers.h"
#include "devices/lighting_change.h"
#include "devices/tervalin_hs6533_device.h"
#include "devices/tervalin_keyboard_device.h"
#include "devices/tervalin_mouse_device.h"

namespace halvex::app {

namespace {

using Result = DeviceControl::Result;

template <typename Page>
Page* pageAs(DeviceControl& control, const OperationCall& call, bool writes,
             const OperationReply& reply) {
    devices::CTervalinUSBDevice* found = operationPage(control, call, writes, reply);
    auto* page = qobject_cast<Page*>(found);
    if (found && !page) {
        refuse(reply, Result::NotSupported, QStringLiteral("not a setting of this device"));
    }
    return page;
}

bool anyGiven(const OperationCall& call) {
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (!ops::isKept(call.op->args[i], call.args[i])) {
            return true;
        }
    }
    return false;
}

bool nothingToChange(const OperationCall& call, const OperationReply& reply) {
    if (anyGiven(call)) {
        return false;
    }
    refuse(reply, Result::BadArgument, QStringLiteral("nothing to change"));
    return true;
}

std::optional<bool> optionalSwitch(const OperationCall& call, size_t i) {
    const auto value = call.optionalNumber(i);
    return value ? std::optional(*value != 0) : std::nullopt;
}

void setKeyboardSettings(DeviceControl& control, const OperationCall& call,
                         const OperationReply& reply) {
    auto* keyboard = pageAs<devices::CTervalinKeyboardDevice>(control, call, true, reply);
    if (!keyboard || nothingToChange(call, reply)) {
        return;
    }
    devices::CTervalinKeyboardDevice::SystemChange change;
    change.pollingRate = call.optionalNumber(0);
    change.winLock = optionalSwitch(call, 1);
    change.sleep = call.optionalNumber(2);
    change.repeatDelay = call.optionalNumber(3);
    change.repeatRate = call.optionalNumber(4);
    keyboard->changeSystemSettings(change, whenWritten(*keyboard, reply));
}

void setMouseSettings(DeviceControl& control, const OperationCall& call,
                      const OperationReply& reply) {
    auto* mouse = pageAs<devices::CTervalinMouseDevice>(control, call, true, reply);
    if (!mouse || nothingToChange(call, reply)) {
        return;
    }
    devices::CTervalinMouseDevice::SettingsChange change;
    change.reportRate = call.optionalNumber(0);
    change.liftOff = call.optionalNumber(1);
    const size_t tunings = mouse->profileData().SurfaceTunings().size();
    if (change.liftOff && static_cast<size_t>(*change.liftOff) >= tunings) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("the profile offers %1 lift-off distances").arg(tunings));
        return;
    }
    mouse->changeSettings(change, whenWritten(*mouse, reply));
}

void listDpiStages(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    auto* mouse = pageAs<devices::CTervalinMouseDevice>(control, call, false, reply);
    if (!mouse) {
        return;
    }
    OperationRows rows;
    const auto& stages = mouse->profileData().DpiStages();
    for (size_t i = 0; i < stages.size(); ++i) {
        const profile::DpiStage& s = stages[i];
        rows.push_back(
            {{QStringLiteral("stage"), static_cast<int>(i) + 1},
             {QStringLiteral("enabled"), s.stageActive != 0},
             {QStringLiteral("dpi"),
              static_cast<int>(devices::dpiOfStep(s.stageDpiX, mouse->dpiScale()))},
             {QStringLiteral("colour"), QString::fromStdString(devices::ColourText(
                                            {s.stageColorR, s.stageColorG, s.stageColorB}))},
             {QStringLiteral("current"), static_cast<int>(i) == mouse->currentDpiStage()}});
    }
    answerRows(reply, rows);
}

// The stage index the call names at 0, when the profile has it; -1 after answering.
int stageOf(devices::CTervalinMouseDevice& mouse, const OperationCall& call,
            const OperationReply& reply) {
    const int stage = call.number(0) - 1;
    const auto count = static_cast<int>(mouse.profileData().DpiStages().size());
    if (stage < 0 || stage >= count) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("the profile has %1 DPI stages").arg(count));
        return -1;
    }
    return stage;
}

void setDpiStage(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    auto* mouse = pageAs<devices::CTervalinMouseDevice>(control, call, true, reply);
    if (!mouse) {
        return;
    }
    const int stage = stageOf(*mouse, call, reply);
    if (stage < 0) {
        return;
    }
    devices::CTervalinMouseDevice::StageChange change;
    change.stage = stage;
    if (const auto dpi = call.optionalNumber(1)) {
        change.dpi = static_cast<unsigned>(*dpi);
    }
    change.enabled = optionalSwitch(call, 2);
    if (const std::string colour = call.text(3); !colour.empty()) {
        change.colour = devices::ParseColour(colour);
    }
    if (!change.dpi && !change.enabled && !change.colour) {
        refuse(reply, Result::BadArgument, QStringLiteral("nothing to change"));
        return;
    }
    if (change.enabled == false && stage == mouse->currentDpiStage()) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("the current DPI stage is always on; make another current first"));
        return;
    }
    mouse->changeDpiStage(change, whenWritten(*mouse, reply));
}

void setCurrentDpiStage(DeviceControl& control, const OperationCall& call,
                        const OperationReply& reply) {
    auto* mouse = pageAs<devices::CTervalinMouseDevice>(control, call, true, reply);
    const int stage = mouse ? stageOf(*mouse, call, reply) : -1;
    if (stage < 0) {
        return;
    }
    devices::CTervalinMouseDevice::StageChange change;
    change.stage = stage;
    change.makeCurrent = true;
    mouse->changeDpiStage(change, whenWritten(*mouse, reply));
}

void importRecoil(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    auto* mouse = pageAs<devices::CTervalinMouseDevice>(control, call, true, reply);
    if (!mouse) {
        return;
    }
    // As the recoil panel, which serves the mouse by cable only.
    if (mouse->commandLink().mode() == link::DeviceLinkMode::Receiver) {
        refuse(reply, Result::NotSupported,
               QStringLiteral("recoil data goes to the mouse by cable only"));
        return;
    }
    if (!mouse->importRecoil(call.number(0) - 1, call.text(1), whenWritten(*mouse, reply))) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("not a recoil file, or it cannot be read"));
    }
}

// The headset's sound change, answered at once: the library either applied it or not.
template <typename Change>
void headsetSound(DeviceControl& control, const OperationCall& call, const OperationReply& reply,
                  const Change& change) {
    auto* headset = pageAs<devices::CTervalinHS6533Device>(control, call, true, reply);
    if (!headset) {
        return;
    }
    if (!headset->changeSound(change)) {
        refuse(reply, Result::Failed,
               QStringLiteral("the headset's sound settings did not take the change"));
        return;
    }
    answerWith(reply, {});
}

void setEqualizerPreset(DeviceControl& control, const OperationCall& call,
                        const OperationReply& reply) {
    const int preset = call.number(0);
    headsetSound(control, call, reply,
                 [preset](devices::HeadsetSound& sound) { return sound.selectEqType(preset); });
}

void setEqualizerBands(DeviceControl& control, const OperationCall& call,
                       const OperationReply& reply) {
    const std::vector<int> bands = call.numbers(0);
    headsetSound(control, call, reply, [&bands](devices::HeadsetSound& sound) {
        for (size_t i = 0; i < bands.size(); ++i) {
            if (!sound.moveBand(static_cast<int>(i), bands[i])) {
                return false;
            }
        }
        return true;
    });
}

// Level and switch of the microphone or of monitoring.
template <typename Level, typename Toggle, typename IsOn>
void levelAndSwitch(DeviceControl& control, const OperationCall& call, const OperationReply& reply,
                    Level level, Toggle toggle, IsOn isOn) {
    if (nothingToChange(call, reply)) {
        return;
    }
    const auto wanted = call.optionalNumber(0);
    const auto on = optionalSwitch(call, 1);
    headsetSound(control, call, reply, [&](devices::HeadsetSound& sound) {
        if (wanted && !(sound.*level)(*wanted)) {
            return false;
        }
        return !on || *on == isOn(sound) || (sound.*toggle)();
    });
}

void setMicrophone(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    levelAndSwitch(control, call, reply, &devices::HeadsetSound::setMicrophoneLevel,
                   &devices::HeadsetSound::toggleMicrophone,
                   [](const devices::HeadsetSound& s) { return s.settings().micInSelect != 0; });
}

void setMonitoring(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    levelAndSwitch(control, call, reply, &devices::HeadsetSound::setMonitoringLevel,
                   &devices::HeadsetSound::toggleMonitoring, [](const devices::HeadsetSound& s) {
                       return s.settings().micMonitorSelect != 0;
                   });
}

constexpr HandlerRow kHandlers[] = {
    {"SetKeyboardSettings", setKeyboardSettings},
    {"SetMouseSettings", setMouseSettings},
    {"ListDpiStages", listDpiStages},
    {"SetDpiStage", setDpiStage},
    {"SetCurrentDpiStage", setCurrentDpiStage},
    {"ImportRecoil", importRecoil},
    {"SetEqualizerPreset", setEqualizerPreset},
    {"SetEqualizerBands", setEqualizerBands},
    {"SetMicrophone", setMicrophone},
    {"SetMonitoring", setMonitoring},
};

}  // namespace

std::span<const HandlerRow> deviceHandlers() {
    return kHandlers;
}

}  // namespace halvex::app
