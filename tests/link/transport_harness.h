// The same peripheral behind either backend, so the transport tests run on both.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/emulated_backend.h"
#include "support/fake_sysfs.h"

namespace halvex::testing {

// A 0x320F:0x5055 keyboard whose interface 1 holds four collections; the test plays
// the device side of that interface.
class TransportHarness {
public:
    virtual ~TransportHarness() = default;
    // Path of collection `n` (1-based) of interface 1.
    virtual std::string path(int collection) const = 0;
    // Device to host. Returns once the report has been handed to the host side.
    virtual void inject(const std::vector<uint8_t>& report) = 0;
    // Host to device: the next report the host wrote, within `timeoutMs`.
    virtual bool take(std::vector<uint8_t>& report, size_t expected, int timeoutMs) = 0;
    virtual void unplug() = 0;
};

class EmulatedHarness final : public TransportHarness {
public:
    EmulatedHarness();
    std::string path(int collection) const override;
    void inject(const std::vector<uint8_t>& report) override;
    bool take(std::vector<uint8_t>& report, size_t expected, int timeoutMs) override;
    void unplug() override;

    std::shared_ptr<emulator::EmulatedBackend> backend;
    std::shared_ptr<emulator::EmulatedDevice> device;

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::vector<uint8_t>> written_;
};

class HidrawHarness final : public TransportHarness {
public:
    HidrawHarness();
    std::string path(int collection) const override;
    void inject(const std::vector<uint8_t>& report) override;
    bool take(std::vector<uint8_t>& report, size_t expected, int timeoutMs) override;
    void unplug() override;

    FakeSysfs sysfs;
};

std::unique_ptr<TransportHarness> makeHarness(const std::string& kind);

}  // namespace halvex::testing
