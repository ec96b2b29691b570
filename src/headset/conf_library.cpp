/*
 * Binds five functions of a shared library at run time and puts typed reads and writes over them.
 * load() has to succeed first; until then the other instance calls answer kConfNotConnected. The
 * typed reads and writes each set up a zeroed buffer and go through call(), which shapes the
 * pointers the library takes. Result codes are passed on unchanged, and a read sets the caller's
 * variable only on kConfOk.
 */
#include "headset/conf_library.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace halvex::headset {

namespace {

using Buffer = std::array<uint8_t, platform::kConfBufferBytes>;

}  // namespace

std::string ConfLibrary::PathIn(const std::string& folder) {
    std::string path = folder;
    // An empty folder gets no separator, so the result stays relative ("SDK/...") instead of
    // starting at the root.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    // Pointer size picks the folder because a process can only load a library of its own word
    // size.
    path += sizeof(void*) == 8 ? "SDK/x64/linux/osConfLib.so" : "SDK/x86/linux/osConfLib.so";
    return path;
}

bool ConfLibrary::load(const std::string& path, std::string* error) {
    // Entry pointers of an earlier load stay stored when the open below fails, so the other
    // methods test loaded(), not the pointers.
    library_.close();
    if (!library_.open(path, error)) {
        return false;
    }
    init_ = library_.function<ConfLibInitFn>(platform::kConfLibInit);
    deviceById_ = library_.function<GetDeviceByIdFn>(platform::kGetDeviceById);
    property_ = library_.function<PropertyControlFn>(platform::kPropertyControl);
    deviceCount_ = library_.function<GetDeviceCountFn>(platform::kGetDeviceCount);
    createDeviceList_ = library_.function<CreateDeviceListFn>(platform::kCreateDeviceList);
    // All five or none: closing here lets the other methods check loaded() alone before using a
    // pointer.
    if (!init_ || !deviceById_ || !property_ || !deviceCount_ || !createDeviceList_) {
        if (error) {
            *error = path + ": an entry point is missing";
        }
        library_.close();
        return false;
    }
    return true;
}

int ConfLibrary::init() {
    return loaded() ? init_() : platform::kConfNotConnected;
}

int ConfLibrary::createDeviceList() {
    return loaded() ? createDeviceList_() : platform::kConfNotConnected;
}

int ConfLibrary::deviceCount(int32_t flow, int32_t& count) {
    // Cleared first, so a caller that ignores the result still finds 0 devices when the library is
    // not loaded.
    count = 0;
    return loaded() ? deviceCount_(flow, &count) : platform::kConfNotConnected;
}

int ConfLibrary::deviceById(int32_t flow, int32_t index, ConfDevice& device) {
    device = {};
    return loaded() ? deviceById_(flow, index, &device) : platform::kConfNotConnected;
}

int ConfLibrary::call(const ConfDevice& device, const wchar_t* property, void* data,
                      const Extra& extra, int32_t mode) {
    if (!loaded()) {
        return platform::kConfNotConnected;
    }
    Buffer extraBuffer{};
    // Caps the copy at 1024 / 4 = 256 items; further ones are dropped without an error.
    const size_t items = std::min(extra.size(), extraBuffer.size() / sizeof(int32_t));
    if (items > 0) {  // an empty list may have no storage at all
        std::memcpy(extraBuffer.data(), extra.data(), items * sizeof(int32_t));
    }
    // The library takes the address of a pointer, not the buffer itself. These are local copies,
    // so the callers' own buffer pointers cannot be changed by the call.
    void* dataPointer = data;
    void* extraPointer = extraBuffer.data();
    return property_(device, property, &dataPointer, extra.empty() ? nullptr : &extraPointer, mode);
}

int ConfLibrary::readInt(const ConfDevice& device, const wchar_t* property, int32_t& value,
                         const Extra& extra) {
    Buffer data{};
    const int result = call(device, property, data.data(), extra, platform::kConfModeRead);
    if (result == platform::kConfOk) {
        std::memcpy(&value, data.data(), sizeof value);
    }
    return result;
}

int ConfLibrary::readFloat(const ConfDevice& device, const wchar_t* property, float& value,
                           const Extra& extra) {
    Buffer data{};
    const int result = call(device, property, data.data(), extra, platform::kConfModeRead);
    if (result == platform::kConfOk) {
        std::memcpy(&value, data.data(), sizeof value);
    }
    return result;
}

int ConfLibrary::readText(const ConfDevice& device, const wchar_t* property, std::wstring& text,
                          const Extra& extra, const std::wstring& leading) {
    std::array<wchar_t, platform::kConfBufferBytes / sizeof(wchar_t)> data{};
    // Copies at most 255 of the 256 wide characters (4 bytes each on Linux), so the zeroed last
    // one still ends the text.
    std::copy_n(leading.begin(), std::min(leading.size(), data.size() - 1), data.begin());
    const int result = call(device, property, data.data(), extra, platform::kConfModeRead);
    if (result == platform::kConfOk) {
        data.back() = L'\0';  // the library's text may fill the buffer
        text = data.data();
    }
    return result;
}

int ConfLibrary::writeInt(const ConfDevice& device, const wchar_t* property, int32_t value,
                          const Extra& extra) {
    Buffer data{};
    // The value goes at the start of a full-size buffer, since the library expects that much room
    // even for four bytes.
    std::memcpy(data.data(), &value, sizeof value);
    return call(device, property, data.data(), extra, platform::kConfModeWrite);
}

int ConfLibrary::writeFloat(const ConfDevice& device, const wchar_t* property, float value,
                            const Extra& extra) {
    Buffer data{};
    std::memcpy(data.data(), &value, sizeof value);
    return call(device, property, data.data(), extra, platform::kConfModeWrite);
}

}  // namespace halvex::headset
