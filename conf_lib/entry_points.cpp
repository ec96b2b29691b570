// The exported entry points of the headset's configuration library. One connection per
// process; the calls come from one thread at a time, the lock only keeps a stray caller
// from corrupting it.
#include <memory>
#include <mutex>

#include "conf_lib_abi.h"
#include "pulse_headset.h"

namespace {

using halvex::platform::conflib::PulseHeadset;
namespace conf = halvex::platform;

std::mutex g_lock;
std::unique_ptr<PulseHeadset> g_headset;  // closed when the library is unloaded

}  // namespace

#define HALVEX_EXPORT extern "C" __attribute__((visibility("default")))

HALVEX_EXPORT int ConfLibInit() {
    std::lock_guard lock(g_lock);
    if (!g_headset) {
        g_headset = std::make_unique<PulseHeadset>();
    }
    return g_headset->connect();
}

HALVEX_EXPORT int ConfLibUnInit() {
    std::lock_guard lock(g_lock);
    g_headset.reset();
    return conf::kConfOk;
}

HALVEX_EXPORT int CreateDeviceList() {
    std::lock_guard lock(g_lock);
    return g_headset ? g_headset->createDeviceList() : conf::kConfNotConnected;
}

HALVEX_EXPORT int GetDeviceCount(int32_t flow, int32_t* count) {
    std::lock_guard lock(g_lock);
    if (!g_headset) {
        if (count) {
            *count = 0;
        }
        return conf::kConfNotConnected;
    }
    return g_headset->deviceCount(flow, count);
}

HALVEX_EXPORT int GetDeviceById(int32_t flow, int32_t index, ConfDevice* device) {
    std::lock_guard lock(g_lock);
    return g_headset ? g_headset->deviceById(flow, index, device) : conf::kConfNotConnected;
}

HALVEX_EXPORT int PropertyControl(ConfDevice device, const wchar_t* property, void** data,
                                  void** extra, int32_t mode) {
    std::lock_guard lock(g_lock);
    if (!property) {
        return conf::kConfBadArgument;
    }
    return g_headset ? g_headset->property(device, property, data, extra, mode)
                     : conf::kConfNotConnected;
}

// The server's device changes are not followed: the program asks again when it needs to.
HALVEX_EXPORT int RegisterCallbackFunction(ConfLibCallback, void*) {
    return conf::kConfUnsupported;
}

HALVEX_EXPORT int ShowAsioPanel() {
    return conf::kConfUnsupported;
}

HALVEX_EXPORT int PlayTestSound(ConfDevice, int32_t) {
    return conf::kConfUnsupported;
}

HALVEX_EXPORT int StopTestSound(ConfDevice) {
    return conf::kConfUnsupported;
}

HALVEX_EXPORT int CloseTestSound(ConfDevice) {
    return conf::kConfUnsupported;
}
