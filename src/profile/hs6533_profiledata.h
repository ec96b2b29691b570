// Profile data of the headset device: the shared sections and files of CBasicProfiledata,
// and the sections only the headset has (settings, equaliser values).
#pragma once

#include "profile/basic_profiledata.h"

namespace halvex::profile {

class CHs6533Profiledata : public CBasicProfiledata {};

}  // namespace halvex::profile
