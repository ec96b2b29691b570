// The state file of an emulated peripheral: what its firmware keeps across power
// cycles, so that a demo device remembers what was written to it.
#pragma once

#include <string>
#include <string_view>

#include "emulator/firmware.h"

namespace halvex::emulator {

// Text form: a header line naming the kind, then one line per memory, "name hexbytes".
std::string saveFirmwareState(const Firmware& firmware);
// Restores the memories of `text`. A file of another kind, a memory of the wrong size or
// bad hex leaves the firmware untouched and returns false with a reason.
bool loadFirmwareState(Firmware& firmware, std::string_view text, std::string& error);

}  // namespace halvex::emulator
