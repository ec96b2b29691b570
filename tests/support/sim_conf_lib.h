// The simulated configuration library of the headset: the same entry points as the real
// one, a device list and property values the test sets up, and a record of every call.
// The test reaches its state through the extra "SimConfLib*" entry points, loaded from
// the same file the program loads (one copy per process).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conf_lib_abi.h"
#include "platform/shared_library.h"

extern "C" {
// One call as the library saw it.
struct SimConfCall {
    char function[32];
    char property[64];  // PropertyControl: the name, narrowed
    ConfDevice device;  // PropertyControl, GetDeviceById (what it answered)
    int32_t mode;
    int32_t value;     // the data buffer's first item: written, or as answered
    int32_t hasExtra;  // an extra buffer was passed
    int32_t extra[3];  // its first three items
    int32_t flow;      // GetDeviceCount, GetDeviceById
    int32_t result;
};
}

namespace halvex::test {

class SimConfLib {
public:
    // Loads the simulated library from the SDK folder of the test build.
    SimConfLib();
    bool loaded() const { return library_.isOpen(); }
    const std::string& error() const { return error_; }
    // The folder to hand the program as its own: the library is in its SDK folder.
    static std::string programFolder();

    // Forgets devices, values, failures and calls.
    void reset();
    void addDevice(int32_t flow, int32_t kind, int32_t state);
    // What a read of the property on a device of `flow` answers (and a write changes).
    void setValue(const std::string& property, int32_t flow, int32_t value);
    void setText(const std::string& property, int32_t flow, const std::wstring& text);
    // Calls of the property in `mode` (-1: both) return `result` and change nothing.
    void fail(const std::string& property, int32_t mode, int result);
    void setInitResult(int result);

    std::vector<SimConfCall> calls() const;
    // PropertyControl calls only, in order.
    std::vector<SimConfCall> propertyCalls() const;

private:
    platform::SharedLibrary library_;
    std::string error_;
};

}  // namespace halvex::test
