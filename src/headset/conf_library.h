// The headset's configuration library as the program uses it: loaded at run time from the
// program's SDK folder, its entry points taken by name, and property calls with the
// buffers the library expects (zeroed, 1024 bytes each). Without the library every call
// answers kConfNotConnected and nothing is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conf_lib_abi.h"
#include "platform/shared_library.h"

namespace halvex::headset {

class ConfLibrary {
public:
    // "<folder>/SDK/x64/linux/osConfLib.so" ("x86" in a 32-bit build); `folder` is the
    // program's folder, with or without its trailing separator.
    static std::string PathIn(const std::string& folder);

    // Loads the library and takes its entry points; false (reason in `error`) when the
    // file is missing or lacks one of the entry points the program calls.
    bool load(const std::string& path, std::string* error = nullptr);
    bool loaded() const { return library_.isOpen(); }

    int init();
    int createDeviceList();
    int deviceCount(int32_t flow, int32_t& count);
    int deviceById(int32_t flow, int32_t index, ConfDevice& device);

    // The extra buffer's leading items: none (no extra buffer), a channel, or a record.
    using Extra = std::vector<int32_t>;
    int readInt(const ConfDevice& device, const wchar_t* property, int32_t& value,
                const Extra& extra = {});
    int readFloat(const ConfDevice& device, const wchar_t* property, float& value,
                  const Extra& extra = {});
    // A text answer; `leading` is put at the start of the data buffer first.
    int readText(const ConfDevice& device, const wchar_t* property, std::wstring& text,
                 const Extra& extra = {}, const std::wstring& leading = {});
    int writeInt(const ConfDevice& device, const wchar_t* property, int32_t value,
                 const Extra& extra = {});
    int writeFloat(const ConfDevice& device, const wchar_t* property, float value,
                   const Extra& extra = {});

private:
    int call(const ConfDevice& device, const wchar_t* property, void* data, const Extra& extra,
             int32_t mode);

    platform::SharedLibrary library_;
    ConfLibInitFn init_ = nullptr;
    GetDeviceByIdFn deviceById_ = nullptr;
    PropertyControlFn property_ = nullptr;
    GetDeviceCountFn deviceCount_ = nullptr;
    CreateDeviceListFn createDeviceList_ = nullptr;
};

}  // namespace halvex::headset
