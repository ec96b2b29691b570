/*
 * Holds the HID backend of the process behind a mutex: the hidraw one is created on first use, and
 * storing null makes the next call create it again.
 */
#include "platform/hid_backend.h"

#include <mutex>

#include "platform/hidraw_backend.h"

namespace halvex::platform {

namespace {
std::mutex backendMutex;
std::shared_ptr<HidBackend> currentBackend;
}  // namespace

std::shared_ptr<HidBackend> hidBackend() {
    std::lock_guard lock(backendMutex);
    if (!currentBackend) {
        currentBackend = std::make_shared<HidrawBackend>();
    }
    return currentBackend;
}

void setHidBackend(std::shared_ptr<HidBackend> backend) {
    std::lock_guard lock(backendMutex);
    currentBackend = std::move(backend);
}

}  // namespace halvex::platform
