// A shared library loaded at run time, closed again when the object goes.
#pragma once

#include <string>

namespace halvex::platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library at `path` with every symbol resolved at once. False, with the
    // loader's reason in `error` when given, when it cannot be loaded.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // The address of an exported symbol; null when the library is not open or lacks it.
    void* symbol(const char* name) const;
    template <typename Fn>
    Fn function(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* handle_ = nullptr;
};

}  // namespace halvex::platform
