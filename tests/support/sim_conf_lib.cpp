// The simulated configuration library: built as a module with the real library's entry
// points, for the tests of the headset's sound settings. Reads answer what the test set
// (0 when nothing was set), writes store the value, and every call is recorded.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "conf_lib_abi.h"
#include "support/sim_conf_lib.h"

namespace {

namespace conf = halvex::platform;

// One mutex guards everything here. Values and texts are keyed by (property, flow), not by device,
// so two devices of the same flow share one stored value.
struct State {
    std::mutex mutex;
    std::vector<ConfDevice> devices;
    std::map<std::pair<std::string, int32_t>, int32_t> values;
    // Looked up before `values` on a read, so a property that has a text answers with it even when
    // a number is stored too.
    std::map<std::pair<std::string, int32_t>, std::wstring> texts;
    // Mode -1 as a key stands for reads and writes alike. An entry for the exact mode is tried
    // first.
    std::map<std::pair<std::string, int32_t>, int> failures;  // by (property, mode)
    int initResult = 0;
    std::vector<SimConfCall> calls;
};

// Built on the first call and kept for the life of the loaded module. The reference comes back
// unlocked, so callers take the mutex before touching any field.
State& state() {
    static State s;
    return s;
}

// Gives plain characters for use as a map key and in the record. Null gives an empty string, and a
// character of 128 or above becomes '?'.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        out += *text < 128 ? static_cast<char>(*text) : '?';
    }
    return out;
}

// Starts a record with all fields zero, so whatever a function does not fill in reads as 0. The
// zeroed array also keeps the name terminated, since at most 31 characters are copied into its 32.
SimConfCall callOf(const char* function) {
    SimConfCall call{};
    std::strncpy(call.function, function, sizeof call.function - 1);
    return call;
}

// Keeps the order in which devices were added, which makes a place in this list the index callers
// use. It takes no lock itself: the mutex is not recursive and the callers already hold it.
std::vector<ConfDevice> devicesOf(State& s, int32_t flow) {
    std::vector<ConfDevice> out;
    for (const ConfDevice& d : s.devices) {
        if (d.flow == flow) {
            out.push_back(d);
        }
    }
    return out;
}

}  // namespace

#define HALVEX_EXPORT extern "C" __attribute__((visibility("default")))

// --- the library's entry points -------------------------------------------------------

HALVEX_EXPORT int ConfLibInit() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    SimConfCall call = callOf("ConfLibInit");
    // The record carries the result the test chose, so a failed start is seen in the calls as
    // well.
    call.result = s.initResult;
    s.calls.push_back(call);
    return s.initResult;
}

HALVEX_EXPORT int ConfLibUnInit() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(callOf("ConfLibUnInit"));
    return conf::kConfOk;
}

HALVEX_EXPORT int CreateDeviceList() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(callOf("CreateDeviceList"));
    return conf::kConfOk;
}

HALVEX_EXPORT int GetDeviceCount(int32_t flow, int32_t* count) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    SimConfCall call = callOf("GetDeviceCount");
    call.flow = flow;
    call.value = static_cast<int32_t>(devicesOf(s, flow).size());
    s.calls.push_back(call);
    // A null `count` is tolerated: the call is still recorded with the number and still succeeds.
    if (count) {
        *count = call.value;
    }
    return conf::kConfOk;
}

HALVEX_EXPORT int GetDeviceById(int32_t flow, int32_t index, ConfDevice* device) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    SimConfCall call = callOf("GetDeviceById");
    call.flow = flow;
    call.value = index;
    const auto list = devicesOf(s, flow);
    // The index counts within one flow. With devices added for flows 0, 1, 0, index 1 of flow 0 is
    // the third one added, and index 2 is refused. A refused call is recorded with a zeroed
    // device.
    if (!device || index < 0 || static_cast<size_t>(index) >= list.size()) {
        call.result = conf::kConfBadArgument;
    } else {
        *device = list[static_cast<size_t>(index)];
        call.device = *device;
    }
    s.calls.push_back(call);
    return call.result;
}

// The first matching case decides: no buffer, a failure for this mode, a failure for both modes, a
// write, a text, then a number. Failures come before the write, so a call told to fail leaves the
// stored value alone.
HALVEX_EXPORT int PropertyControl(ConfDevice device, const wchar_t* property, void** data,
                                  void** extra, int32_t mode) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    SimConfCall call = callOf("PropertyControl");
    const std::string name = narrow(property);
    // Only the recorded name is cut, at 63 characters. The lookups below use the full `name`.
    std::strncpy(call.property, name.c_str(), sizeof call.property - 1);
    call.device = device;
    call.mode = mode;
    // Copies three 32-bit items, so an extra buffer that is passed must hold at least 12 bytes.
    if (extra && *extra) {
        call.hasExtra = 1;
        std::memcpy(call.extra, *extra, sizeof call.extra);
    }
    void* buffer = data ? *data : nullptr;
    if (!buffer) {
        call.result = conf::kConfBadArgument;
    } else if (const auto f = s.failures.find({name, mode}); f != s.failures.end()) {
        // With 5 set for the write mode and 7 for -1, a write answers 5 and a read answers 7.
        call.result = f->second;
    } else if (const auto f2 = s.failures.find({name, -1}); f2 != s.failures.end()) {
        call.result = f2->second;
    } else if (mode == conf::kConfModeWrite) {
        std::memcpy(&call.value, buffer, sizeof call.value);
        s.values[{name, device.flow}] = call.value;
    } else if (const auto t = s.texts.find({name, device.flow}); t != s.texts.end()) {
        // Leaves room for one character of 4 bytes: a limit of 1024 bytes would let through 255
        // characters.
        const size_t count = std::min(t->second.size(), conf::kConfBufferBytes / 4 - 1);
        std::memcpy(buffer, t->second.c_str(), count * sizeof(wchar_t));
    } else {
        const auto v = s.values.find({name, device.flow});
        // Uses find rather than operator[], so reading an unset property answers 0 without
        // creating an entry.
        call.value = v == s.values.end() ? 0 : v->second;
        std::memcpy(buffer, &call.value, sizeof call.value);
    }
    // A failed write never reached the branch that fills in `call.value`, so the attempted value
    // is taken here for the record. The store stays unchanged.
    if (mode == conf::kConfModeWrite && call.result != conf::kConfOk && buffer) {
        std::memcpy(&call.value, buffer, sizeof call.value);
    }
    s.calls.push_back(call);
    return call.result;
}

// The callback is dropped and never called. Only the fact of registering is recorded.
HALVEX_EXPORT int RegisterCallbackFunction(ConfLibCallback, void*) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(callOf("RegisterCallbackFunction"));
    return conf::kConfOk;
}

// This entry point and the three test sound ones below touch no state, so they need no lock.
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

// --- the test's controls --------------------------------------------------------------

HALVEX_EXPORT void SimConfLibReset() {
    // The init result goes back to 0 as well, so a start that one test made fail does not carry
    // over to the next.
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.devices.clear();
    s.values.clear();
    s.texts.clear();
    s.failures.clear();
    s.calls.clear();
    s.initResult = 0;
}

HALVEX_EXPORT void SimConfLibAddDevice(int32_t flow, int32_t kind, int32_t state_) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The position is counted before the device is added, within its own flow: flows 0, 1, 0 give
    // positions 0, 0, 1. It therefore equals the index GetDeviceById expects.
    const auto position = static_cast<int32_t>(devicesOf(s, flow).size());
    s.devices.push_back({flow, kind, position, state_});
}

HALVEX_EXPORT void SimConfLibSetValue(const char* property, int32_t flow, int32_t value) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.values[{property, flow}] = value;
}

HALVEX_EXPORT void SimConfLibSetText(const char* property, int32_t flow, const wchar_t* text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Copied into a std::wstring, so `text` must be non-null and terminated, and may be released
    // after the call.
    s.texts[{property, flow}] = text;
}

HALVEX_EXPORT void SimConfLibFail(const char* property, int32_t mode, int result) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failures[{property, mode}] = result;
}

HALVEX_EXPORT void SimConfLibSetInitResult(int result) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.initResult = result;
}

HALVEX_EXPORT int32_t SimConfLibCallCount() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int32_t>(s.calls.size());
}

HALVEX_EXPORT int SimConfLibCall(int32_t index, SimConfCall* out) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Answers 1 and leaves `out` alone when there is no such call. The copy handed out on success
    // stays valid after a reset.
    if (!out || index < 0 || static_cast<size_t>(index) >= s.calls.size()) {
        return 1;
    }
    *out = s.calls[static_cast<size_t>(index)];
    return 0;
}
