// Profile data of the mouse device: the shared sections and files of CBasicProfiledata,
// and the sections only the mouse has (DPI stages, system settings, surface tunings).
#pragma once

#include "profile/basic_profiledata.h"

namespace halvex::profile {

class CMouseProfiledata : public CBasicProfiledata {};

}  // namespace halvex::profile
