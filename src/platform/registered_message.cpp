/*
 * Names live in one map under one mutex, compared with regard to case; finding a name by its
 * number scans the whole map.
 */
#include "platform/registered_message.h"

#include <map>
#include <mutex>

namespace halvex::platform {

namespace {

std::mutex registryMutex;

std::map<std::string, uint32_t, std::less<>>& registry() {
    static std::map<std::string, uint32_t, std::less<>> names;
    return names;
}

}  // namespace

uint32_t registerWindowMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    std::lock_guard lock(registryMutex);
    auto& names = registry();
    if (const auto it = names.find(name); it != names.end()) {
        return it->second;
    }
    // Entries are never removed, so the size is the next free offset: with two names stored, the
    // third gets 0xC002.
    const auto number = kFirstRegisteredMessage + static_cast<uint32_t>(names.size());
    names.emplace(std::string(name), number);
    return number;
}

std::string registeredMessageName(uint32_t message) {
    std::lock_guard lock(registryMutex);
    for (const auto& [name, number] : registry()) {
        if (number == message) {
            return name;
        }
    }
    return {};
}

}  // namespace halvex::platform
