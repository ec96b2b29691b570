// Profile data of the keyboard device: the shared sections and files of CBasicProfiledata,
// and the sections only the keyboard has (system settings, per-key colours).
#pragma once

#include "profile/basic_profiledata.h"

namespace halvex::profile {

class CKeyboardProfiledata : public CBasicProfiledata {};

}  // namespace halvex::profile
