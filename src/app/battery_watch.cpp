#include "app/battery_watch.h"

namespace halvex::app {

int BatteryWatch::reading(int device, int percent, bool charging) {
    const auto known = last_.find(device);
    const int previous = known == last_.end() ? -1 : known->second;
    last_[device] = percent;
    if (previous < 0 || charging) {
        return 0;
    }
    int fell = 0;
    for (const int level : kLevels) {
        if (previous > level && percent <= level) {
            fell = level;  // the levels go down: the last one passed is the lowest
        }
    }
    return fell;
}

}  // namespace halvex::app
