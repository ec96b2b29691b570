/*
 * Each object owns at most one dlopen handle, and a move leaves its source null, so that one
 * handle is closed once.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace halvex::platform {

SharedLibrary::~SharedLibrary() {
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// The library held before is closed even if the new one cannot be loaded; addresses taken from it
// must not be used afterwards.
bool SharedLibrary::open(const std::string& path, std::string* error) {
    close();
    // Local symbols: the library's own names must not bind to the program's.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_ && error) {
        const char* reason = ::dlerror();
        *error = reason ? reason : "cannot load " + path;
    }
    return handle_ != nullptr;
}

void SharedLibrary::close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

// Valid only while the library stays open.
void* SharedLibrary::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace halvex::platform
