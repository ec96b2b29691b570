// Rows of the operation table: the keyboard's system settings, the mouse's DPI stages,
// report rate, lift-off distance and recoil data, the headset's sound settings.
#include "app/operation_table.h"

namespace halvex::app::ops {

namespace {

constexpr std::string_view kKeyboardRates[] = {"125", "250", "500", "1000", "2000", "4000", "8000"};
constexpr std::string_view kSleepTimes[] = {"1min", "3min", "5min", "30min", "never"};
constexpr std::string_view kRepeatDelays[] = {"250ms", "500ms", "750ms", "1000ms"};
constexpr Arg kKeyboardSettings[] = {
    {.name = "report-rate",
     .high = 6,
     .optional = true,
     .names = kKeyboardRates,
     .help = "reports a second (Hz)"},
    {.name = "win-lock",
     .kind = ArgKind::Switch,
     .optional = true,
     .help = "lock the Windows keys"},
    {.name = "sleep",
     .high = 4,
     .optional = true,
     .names = kSleepTimes,
     .help = "idle time before the lights go out"},
    {.name = "repeat-delay",
     .high = 3,
     .optional = true,
     .names = kRepeatDelays,
     .help = "delay before a held key repeats"},
    {.name = "repeat-rate", .high = 31, .optional = true, .help = "key repeat rate"},
};

constexpr std::string_view kMouseRates[] = {"125", "250", "500", "1000"};
constexpr std::string_view kLiftOff[] = {"1mm", "2mm"};
constexpr Arg kMouseSettings[] = {
    {.name = "report-rate",
     .high = 3,
     .optional = true,
     .names = kMouseRates,
     .help = "reports a second (Hz)"},
    {.name = "lift-off",
     .high = 1,
     .optional = true,
     .names = kLiftOff,
     .help = "lift-off distance"},
};
constexpr Arg kDpiStage[] = {
    {.name = "stage", .low = 1, .high = 5, .positional = true, .help = "DPI stage 1-5"},
    {.name = "dpi",
     .low = 1,
     .high = 65535,
     .optional = true,
     .help = "resolution; the sensor's nearest step not above it"},
    {.name = "enabled",
     .kind = ArgKind::Switch,
     .optional = true,
     .help = "whether the DPI button reaches the stage"},
    {.name = "colour", .kind = ArgKind::Colour, .optional = true, .help = "colour RRGGBB"},
};
constexpr Arg kCurrentStage[] = {
    {.name = "stage", .low = 1, .high = 5, .positional = true, .help = "DPI stage 1-5"},
};
constexpr Arg kRecoil[] = {
    {.name = "gun", .low = 1, .high = 4, .positional = true, .help = "gun 1-4"},
    {.name = "file",
     .kind = ArgKind::File,
     .high = 4096,
     .positional = true,
     .help = "a recoil file (.Shoot)"},
};

constexpr std::string_view kPresetNames[] = {"1", "2", "3",  "4",  "5",  "6",     "7",
                                             "8", "9", "10", "11", "12", "custom"};
constexpr Arg kPreset[] = {
    {.name = "preset",
     .low = 1,
     .high = 13,
     .positional = true,
     .names = kPresetNames,
     .help = "built-in preset 1-12, or custom"},
};
constexpr Arg kBands[] = {
    {.name = "bands",
     .kind = ArgKind::IntList,
     .low = -20,
     .high = 20,
     .positional = true,
     .help = "ten gains from -20 to 20, separated by commas",
     .countLow = 10,
     .countHigh = 10},
};
constexpr Arg kLevelAndSwitch[] = {
    {.name = "level", .high = 100, .optional = true, .help = "level 0-100"},
    {.name = "enabled", .kind = ArgKind::Switch, .optional = true, .help = "on or off"},
};

constexpr std::string_view kStageColumns[] = {"stage", "enabled", "dpi", "colour", "current"};

constexpr Operation kRows[] = {
    {.command = "keyboard set",
     .member = "SetKeyboardSettings",
     .kinds = kinds::kKeyboard,
     .args = kKeyboardSettings,
     .help = "the keyboard's system settings, as its page's system tab sets them"},
    {.command = "mouse set",
     .member = "SetMouseSettings",
     .kinds = kinds::kMouse,
     .args = kMouseSettings,
     .help = "the mouse's report rate and lift-off distance"},
    {.command = "dpi list",
     .member = "ListDpiStages",
     .kinds = kinds::kMouse,
     .reply = Reply::Rows,
     .columns = kStageColumns,
     .help = "the mouse's five DPI stages"},
    {.command = "dpi set",
     .member = "SetDpiStage",
     .kinds = kinds::kMouse,
     .args = kDpiStage,
     .help = "a DPI stage's resolution, switch and colour"},
    {.command = "dpi current",
     .member = "SetCurrentDpiStage",
     .kinds = kinds::kMouse,
     .args = kCurrentStage,
     .help = "the DPI stage the mouse uses now"},
    {.command = "recoil import",
     .member = "ImportRecoil",
     .kinds = kinds::kMouse,
     .args = kRecoil,
     .help = "a gun's recoil data from a file, then the recoil data to the mouse (by cable)"},
    {.command = "eq preset",
     .member = "SetEqualizerPreset",
     .kinds = kinds::kHeadset,
     .args = kPreset,
     .help = "the headset's equaliser preset"},
    {.command = "eq bands",
     .member = "SetEqualizerBands",
     .kinds = kinds::kHeadset,
     .args = kBands,
     .help = "the headset's ten equaliser bands (a custom setting)"},
    {.command = "mic set",
     .member = "SetMicrophone",
     .kinds = kinds::kHeadset,
     .args = kLevelAndSwitch,
     .help = "the headset's microphone level and switch"},
    {.command = "monitor set",
     .member = "SetMonitoring",
     .kinds = kinds::kHeadset,
     .args = kLevelAndSwitch,
     .help = "the headset's monitoring (the microphone in the headset) level and switch"},
};

}  // namespace

std::span<const Operation> deviceOperations() {
    return kRows;
}

}  // namespace halvex::app::ops
