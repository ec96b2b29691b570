// The operations other programs may ask of the connected devices: one table behind the
// device interface on the session bus, halvexctl's command line, its help and its shell
// completions, so that they cannot drift apart. A row names the halvexctl command, the
// bus member, the device kinds it serves, its typed arguments with their ranges, and the
// shape of its answer; the program's handler of a member (operation_handlers.h) runs the
// code the window's own controls run. No Qt: halvexctl's completions are generated from
// this table at build time.
//
// Adding an operation: a row in the area's file (operations_<area>.cpp) and its handler
// in the area's handler file (operation_handlers_<area>.cpp); a new area adds its row
// list to operations() and its handlers to the handler list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvex::app::ops {

// Device kinds, by the catalogue's kind rows (mouse 0, keyboard 1, mouse pad 2, headset 3).
namespace kinds {
inline constexpr unsigned kMouse = 1u << 0;
inline constexpr unsigned kKeyboard = 1u << 1;
inline constexpr unsigned kMousePad = 1u << 2;
inline constexpr unsigned kHeadset = 1u << 3;
inline constexpr unsigned kWithKeys = kMouse | kKeyboard;
inline constexpr unsigned kWithLighting = kMouse | kKeyboard | kMousePad | kHeadset;
inline constexpr unsigned kWithProfiles = kMouse | kKeyboard | kMousePad | kHeadset;
}  // namespace kinds

enum class ArgKind {
    Int,     // a number from low to high (bus "i"); `names` may name the values from low on
    Switch,  // on or off (bus "i": 1 or 0)
    Colour,  // RRGGBB (bus "s")
    Text,    // a word or name (bus "s"), at most `high` characters
    File,    // a file the caller names (bus "s": its absolute path)
    Effect,  // an effect by its number in the device's list; halvexctl also takes its name
    IntList  // `low2`..`high2` numbers from low to high each (bus "ai")
};

struct Arg {
    std::string_view name = {};  // halvexctl shows it as NAME, or takes it as --name VALUE
    ArgKind kind = ArgKind::Int;
    int low = 0;
    int high = 0;
    // Leaving it out keeps the device's value: the bus then gets -1, "" or an empty list.
    bool optional = false;
    // Given on halvexctl's command line in order (optional ones may be left off at the
    // end), not as --name VALUE.
    bool positional = false;
    std::span<const std::string_view> names = {};  // words for low, low + 1, ...
    std::string_view help = {};
    int countLow = 0;  // IntList: how many numbers
    int countHigh = 0;
};

// What a call answers.
enum class Reply {
    None,      // nothing but success or an error
    Rows,      // "aa{sv}": one dictionary per row, keyed by the row's columns
    Devices,   // "a(ssis)": ListDevices' records
    Profiles,  // "as", "i": profile names and the current one's index
    Note,      // "s": a change that went through, with a remark for the user ("": none)
};

struct Operation {
    std::string_view command = {};  // halvexctl's words ("dpi set"); empty: bus only
    std::string_view member = {};   // the bus member
    unsigned kinds = 0;             // the device kinds it serves
    std::span<const Arg> args = {};
    Reply reply = Reply::None;
    std::span<const std::string_view> columns = {};  // Rows: keys, in printing order
    std::string_view help = {};
    bool takesDevice = true;  // the first bus argument is the device's name
    // False: it works on the device's files, so the device need not be connected;
    // halvexctl then hands a device --device names over as it is.
    bool needsConnection = true;
    // halvexctl asks for --device: a change that belongs to one device.
    bool oneDevice = false;
};

// Every operation, area by area.
const std::vector<Operation>& operations();
const Operation* findMember(std::string_view member);
// The operation whose command is the longest run of `words` from the start; `used` is
// how many words that was.
const Operation* findCommand(std::span<const std::string> words, size_t& used);

// The bus signature of the call's arguments ("s" for the device first) and of its answer.
std::string inSignature(const Operation& op);
std::string outSignature(const Operation& op);

// One argument's value as the bus carries it.
using Value = std::variant<int, std::string, std::vector<int>>;
// The value that leaves an optional argument's setting as it is.
Value keepValue(const Arg& arg);
bool isKept(const Arg& arg, const Value& value);
// Empty when the value fits the argument (a kept value fits an optional one); otherwise
// what is wrong, for the caller.
std::string checkValue(const Arg& arg, const Value& value);
// A word of halvexctl's command line as the argument's value ("on", a named value, a
// number, a colour); nullopt with `error` set when it is none. Effect names are resolved
// by the caller, which knows the device's list: here an Effect takes numbers only.
std::optional<Value> parseWord(const Arg& arg, const std::string& word, std::string& error);

// Device names: "keyboard", "mouse", "mousepad", "headset" as users say them, and the
// catalogue's kind names ("MousePad", "HD"); any case. -1 when none.
int kindOfName(std::string_view name);
std::string_view userNameOfKind(int kind);
inline bool serves(const Operation& op, int kind) {
    return kind >= 0 && (op.kinds & (1u << static_cast<unsigned>(kind))) != 0;
}

// The areas' rows.
std::span<const Operation> profileOperations();
std::span<const Operation> lightingOperations();
std::span<const Operation> keyOperations();
std::span<const Operation> deviceOperations();

}  // namespace halvex::app::ops
