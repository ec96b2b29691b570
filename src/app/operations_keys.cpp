// Rows of the operation table: key and button assignments and macros of the keyboard
// and the mouse.
#include "app/operation_table.h"

namespace halvex::app::ops {

namespace {

constexpr int kMaxMacros = 50;
constexpr int kMaxRepeats = 255;

constexpr Arg kKeyAssignment[] = {
    {.name = "key",
     .kind = ArgKind::Text,
     .high = 64,
     .positional = true,
     .help = "the key or button, as \"keys list\" names it"},
    {.name = "assignment",
     .kind = ArgKind::Text,
     .high = 64,
     .positional = true,
     .help = "default, none, key:[MOD+]KEY, mouse:BUTTON, dpi:up|down|cycle, media:NAME, "
             "system:NAME, shortcut:NAME, macro:N[:MODE], recoil:N, fire:INTERVAL[:COUNT], "
             "wheel:up|down[:COUNT]"},
};
constexpr Arg kMacroFile[] = {
    {.name = "file",
     .kind = ArgKind::File,
     .high = 4096,
     .positional = true,
     .help = "a macro file (.mac) to add to the device's macros"},
};
constexpr std::string_view kMacroModes[] = {"once", "hold", "toggle", "release"};
constexpr Arg kMacroBinding[] = {
    {.name = "key",
     .kind = ArgKind::Text,
     .high = 64,
     .positional = true,
     .help = "the key or button, as \"keys list\" names it"},
    {.name = "macro",
     .low = 1,
     .high = kMaxMacros,
     .positional = true,
     .help = "the macro's number, as \"macro list\" shows it"},
    {.name = "mode",
     .low = 0,
     .high = 3,
     .optional = true,
     .names = kMacroModes,
     .help = "how the key plays it (default once)"},
    {.name = "repeat",
     .low = 1,
     .high = kMaxRepeats,
     .optional = true,
     .help = "play it this many times instead"},
};
constexpr Arg kMacroNumber[] = {
    {.name = "macro",
     .low = 1,
     .high = kMaxMacros,
     .positional = true,
     .help = "the macro's number, as \"macro list\" shows it"},
};

constexpr std::string_view kKeyColumns[] = {"key", "assignment", "default", "name"};
constexpr std::string_view kMacroColumns[] = {"number", "name", "steps"};

constexpr Operation kRows[] = {
    {.command = "keys list",
     .member = "ListKeys",
     .kinds = kinds::kWithKeys,
     .reply = Reply::Rows,
     .columns = kKeyColumns,
     .help = "every key or button: its name, its assignment, its default, the name shown"},
    {.command = "keys set",
     .member = "SetKey",
     .kinds = kinds::kWithKeys,
     .args = kKeyAssignment,
     .help = "assign the key or button, as the key-assignment panel does"},
    {.command = "macro list",
     .member = "ListMacros",
     .kinds = kinds::kWithKeys,
     .reply = Reply::Rows,
     .columns = kMacroColumns,
     .help = "the device's macros: number, name, steps"},
    {.command = "macro import",
     .member = "ImportMacro",
     .kinds = kinds::kWithKeys,
     .args = kMacroFile,
     .help = "add a macro file to the device's macros"},
    {.command = "macro bind",
     .member = "BindMacro",
     .kinds = kinds::kWithKeys,
     .args = kMacroBinding,
     .help = "make the key play the macro"},
    {.command = "macro delete",
     .member = "DeleteMacro",
     .kinds = kinds::kWithKeys,
     .args = kMacroNumber,
     .help = "delete a macro no key plays"},
};

}  // namespace

std::span<const Operation> keyOperations() {
    return kRows;
}

}  // namespace halvex::app::ops
