// Where the program's files live: the shipped data next to the program, and the user's
// data under the XDG data folder. Every folder returned ends in '/', so file names can be
// appended directly. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace halvex::profile {

// The product title, also the name of the user's data folder.
inline constexpr std::string_view kProductTitle = "Ulvaro Control X";

// Folder of the shipped data ("skin/", "Font/", "DefaultData/"): the program's folder
// when it holds "DefaultData", else the installed "<program folder>/../share/halvex/".
// SetProgramDataDir() or the environment variable HALVEX_DATA_DIR override it.
std::string ProgramDataDir();
// An empty string returns to the automatic choice.
void SetProgramDataDir(std::string dir);

// ProgramDataDir() + "DefaultData/".
std::string DefaultDataDir();

// $XDG_DATA_HOME (or ~/.local/share) + "Ulvaro Control X/", created when missing.
std::string UserDataDir();

// UserDataDir() + `deviceFolder` + "/", created when missing.
std::string DeviceDataDir(std::string_view deviceFolder);

// The shipped default profile of a device: DefaultDataDir() + `deviceFolder` + ".Json".
std::string DefaultProfilePath(std::string_view deviceFolder);

// True for a single file name that stays in the folder it is joined to: not empty, not
// "." or "..", no '/' and no NUL. Names taken from files or from the user pass this
// before they become file names.
bool IsPlainFileName(std::string_view name);

}  // namespace halvex::profile
