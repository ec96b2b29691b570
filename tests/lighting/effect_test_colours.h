// What the effect tests fill a colour span with before a step, and how they print a colour.
#pragma once

#include <string>

#include "lighting/key_colour.h"

namespace halvex::lighting {

// An entry no step should touch keeps this colour, so a stray write shows.
inline constexpr KeyColour kUntouched{9, 8, 7, 6};

inline std::string Show(const KeyColour& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ", " + std::to_string(c.factor) + ")";
}

}  // namespace halvex::lighting
