/*
 * Drives the simulated library from the test's side. The constructor opens the module, and each
 * method then looks up the matching "SimConfLib*" entry point by name and passes its arguments on
 * as plain C types. The state lives in the module, so this class holds only the library handle and
 * the load error. When an entry point is not found, setters do nothing and the call lists come
 * back empty, so a test should check loaded() first.
 */
#include <cstring>

#include "support/sim_conf_lib.h"

namespace halvex::test {

namespace {

using ResetFn = void (*)();
using AddDeviceFn = void (*)(int32_t, int32_t, int32_t);
using SetValueFn = void (*)(const char*, int32_t, int32_t);
using SetTextFn = void (*)(const char*, int32_t, const wchar_t*);
using FailFn = void (*)(const char*, int32_t, int);
using SetInitFn = void (*)(int);
using CountFn = int32_t (*)();
using CallFn = int (*)(int32_t, SimConfCall*);

}  // namespace

std::string SimConfLib::programFolder() {
    return HALVEX_SIM_PROGRAM_DIR;
}

SimConfLib::SimConfLib() {
    // Opening does not throw away the reason for a failure: `error_` is handed over to receive it.
    library_.open(programFolder() + "/SDK/" + HALVEX_SDK_SUBPATH, &error_);
}

void SimConfLib::reset() {
    if (auto f = library_.function<ResetFn>("SimConfLibReset")) {
        f();
    }
}

void SimConfLib::addDevice(int32_t flow, int32_t kind, int32_t state) {
    if (auto f = library_.function<AddDeviceFn>("SimConfLibAddDevice")) {
        f(flow, kind, state);
    }
}

void SimConfLib::setValue(const std::string& property, int32_t flow, int32_t value) {
    if (auto f = library_.function<SetValueFn>("SimConfLibSetValue")) {
        f(property.c_str(), flow, value);
    }
}

void SimConfLib::setText(const std::string& property, int32_t flow, const std::wstring& text) {
    if (auto f = library_.function<SetTextFn>("SimConfLibSetText")) {
        // The pointers are good only during the call, which is enough because the module copies
        // both strings.
        f(property.c_str(), flow, text.c_str());
    }
}

void SimConfLib::fail(const std::string& property, int32_t mode, int result) {
    if (auto f = library_.function<FailFn>("SimConfLibFail")) {
        f(property.c_str(), mode, result);
    }
}

void SimConfLib::setInitResult(int result) {
    if (auto f = library_.function<SetInitFn>("SimConfLibSetInitResult")) {
        f(result);
    }
}

std::vector<SimConfCall> SimConfLib::calls() const {
    std::vector<SimConfCall> out;
    auto count = library_.function<CountFn>("SimConfLibCallCount");
    auto call = library_.function<CallFn>("SimConfLibCall");
    if (!count || !call) {
        return out;
    }
    // The count and each copy take the module's lock separately. Calls recorded after the count
    // are left out, and an index that a reset has removed is skipped.
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        SimConfCall c{};
        if (call(i, &c) == 0) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<SimConfCall> SimConfLib::propertyCalls() const {
    std::vector<SimConfCall> out;
    // Filters a fresh copy of the whole record, so the order stays that of the calls.
    for (const SimConfCall& c : calls()) {
        if (std::strcmp(c.function, "PropertyControl") == 0) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace halvex::test
