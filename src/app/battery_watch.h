// When a wireless device's battery is worth a word to the user: each time it falls to
// 20 % and to 5 %, once per fall, not on every status read. The first reading of a device
// (when it appears, at start-up) says nothing: a fall needs an earlier reading above the
// level. A reading above a level arms it again (the device was charged).
#pragma once

#include <array>
#include <map>

namespace halvex::app {

class BatteryWatch {
public:
    static constexpr std::array<int, 2> kLevels = {20, 5};

    // A reading of device `device` (any key the caller keeps apart, e.g. its kind):
    // the level it just fell to (the lowest one passed), or 0 when nothing is to be said.
    // While charging nothing is said.
    int reading(int device, int percent, bool charging);
    // The device left: its next reading is a first one again.
    void forget(int device) { last_.erase(device); }

private:
    std::map<int, int> last_;
};

}  // namespace halvex::app
