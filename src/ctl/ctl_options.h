// Command line of halvexctl.
#pragma once

#include <string>
#include <vector>

namespace halvex::ctl {

enum class Command {
    None,
    List,
    Info,
    Settings,
    KeyTable,
    Pages,
    Updates,
    Spectrum,
    // Through the running Halvex (its device interface on the session bus), or Halvex's
    // window run hidden in halvexctl when none runs.
    ProfileList,
    ProfileSwitch,
    LightingSet,
    Apply,
    // A device's automatic profile rules (ctl_auto.h), through the running Halvex or,
    // without one, in their files.
    ProfileAuto,
};

// lighting set: what to change; unset values stay as they are.
struct LightingRequest {
    int mode = -1;
    int brightness = -1;
    int speed = -1;
    std::string colour;  // "RRGGBB"; empty: unchanged
};

struct CtlOptions {
    bool help = false;
    bool version = false;
    bool emulate = false;
    std::vector<std::string> peripherals;  // what to emulate, when emulate is set
    Command command = Command::None;
    std::string path;  // one command interface; empty: every one present
    // spectrum: raw 16-bit PCM to analyse instead of the live output (empty: live), the
    // packets to print (0: no limit), the file's channel count.
    std::string file;
    int packets = 0;
    int channels = 2;
    // profile, lighting and apply: the device by kind name (empty: every one connected),
    // the profile to switch to, the lighting change.
    std::string device;
    std::string profile;
    LightingRequest lighting;
    // profile auto: the words after "auto".
    std::vector<std::string> autoOperands;
};

// Whether the command goes to the running Halvex.
bool throughHalvex(Command command);

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDeviceError = 1;  // no answer, refused, out of reach
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;   // nothing catalogued present, or a wrong path;
                                          // profile, lighting, apply: no such device
inline constexpr int kExitNoService = 4;  // updates: an item got no valid answer
inline constexpr int kExitNoAudio = 4;    // spectrum: no server, or an unreadable file

// HALVEX_EMULATE in the environment acts as --emulate=LIST. False with a message.
bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error);
std::string ctlUsageText();

}  // namespace halvex::ctl
