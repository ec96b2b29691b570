// The outermost call of a thread: nothing may leave it (an exception there ends the
// program), so what a library throws becomes a trace line and the thread ends.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/trace.h"

namespace halvex::platform {

template <typename Body>
void runGuarded(trace::Category category, const char* what, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        trace::line(category, std::string(what) + " ended: " + e.what());
    } catch (...) {
        trace::line(category, std::string(what) + " ended by an unknown exception");
    }
}

}  // namespace halvex::platform
