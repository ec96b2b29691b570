// Names made from the time of creation, as profiles and macros are named.
#pragma once

#include <chrono>
#include <string>

namespace halvex::profile {

// `when` in local time as "YYYY_MM_DD_hh_mm_ss_mmm" (year, month, day, hour, minute,
// second, millisecond).
std::string TimeStampName(std::chrono::system_clock::time_point when);

}  // namespace halvex::profile
