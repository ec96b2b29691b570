// Lighting that several devices show alike: same mode (the selected device's effect
// translated into every open device's own mode code and written to it) and the
// synchronised software effect (one colour at a time for every device whose
// synchronised-lighting flag is set, from the thread this object owns).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "lighting/sync_effect.h"
#include "lighting/sync_thread.h"

namespace halvex::devices {
class CTervalinUSBDevice;
}

namespace halvex::app {

class SyncLighting {
public:
    SyncLighting();
    ~SyncLighting();
    SyncLighting(const SyncLighting&) = delete;
    SyncLighting& operator=(const SyncLighting&) = delete;

    // The pages the colour goes to, in that order (mouse, mouse pad, headset, keyboard);
    // null entries are skipped. The pages must outlive the thread or the next call.
    void setDevices(std::span<devices::CTervalinUSBDevice* const> inSendOrder);

    void start() { thread_.start(); }
    void stop() { thread_.stop(); }
    // A device's flag was set: the idle thread looks at once.
    void wake() { thread_.wake(); }

    // The selected device's effect on every open device in `writeOrder` (keyboard, mouse,
    // mouse pad, headset), each in its own mode code, saved in its profile and shown on
    // its page; the sync parameters take the selected device's lighting. False, with
    // nothing changed, when there is no selected device or its mode is none of the common
    // effects.
    bool applySameMode(devices::CTervalinUSBDevice* selected,
                       std::span<devices::CTervalinUSBDevice* const> writeOrder);

    const lighting::SyncParameters& parameters() const { return parameters_; }
    lighting::SyncParameters& parameters() { return parameters_; }
    lighting::SyncLightingThread& thread() { return thread_; }

    // The device type (1 keyboard, 2 mouse, 3 mouse pad, 7 headset) of a page's kind.
    static int deviceType(const devices::CTervalinUSBDevice& page);

private:
    class PageTarget;

    lighting::SyncParameters parameters_;
    std::vector<std::unique_ptr<PageTarget>> targets_;
    lighting::SyncLightingThread thread_{parameters_};
};

}  // namespace halvex::app
