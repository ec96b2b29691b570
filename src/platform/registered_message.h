// Process-wide numbers for named window messages. The same name always gives the same
// number within one process; other processes know a message by its name, never its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::platform {

// Numbers start where the system's registered range starts, so they never collide with
// the fixed private messages (below 0xC000).
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// Thread-safe. An empty name gives 0, as no message can be registered without a name.
uint32_t registerWindowMessage(std::string_view name);

// The name a number was registered under, or an empty string.
std::string registeredMessageName(uint32_t message);

}  // namespace halvex::platform
