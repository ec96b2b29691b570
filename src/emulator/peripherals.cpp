/*
 * Turns names from an emulation list into devices, with kPeripheralDefinitions as the one source
 * of names. The environment and the command line both go through parseEmulationList into an
 * EmulationChoice, and each parse replaces the list before it, so the source read last decides.
 * makePeripheral later resolves one name to its row and side.
 */
#include "emulator/peripherals.h"

#include <algorithm>
#include <cstdlib>

namespace halvex::emulator {

const std::vector<std::string_view>& peripheralNames() {
    // Built once, on the first call; the views point into the constant table and stay valid.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const auto& definition : kPeripheralDefinitions) {
            v.push_back(definition.name);
            if (definition.wireless()) {
                v.push_back(definition.receiverName);
            }
        }
        return v;
    }();
    return names;
}

const std::vector<std::string_view>& defaultPeripherals() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const auto& definition : kPeripheralDefinitions) {
            v.push_back(definition.name);
        }
        return v;
    }();
    return names;
}

std::optional<PeripheralSide> peripheralSide(std::string_view name) {
    for (const auto& definition : kPeripheralDefinitions) {
        if (name == definition.name) {
            return PeripheralSide{definition.kind, PeripheralPath::Cable};
        }
        // Without the wireless test, an empty name would match the empty receiverName of the mouse
        // pad.
        if (definition.wireless() && name == definition.receiverName) {
            return PeripheralSide{definition.kind, PeripheralPath::Receiver};
        }
    }
    return std::nullopt;
}

std::shared_ptr<EmulatedDevice> makePeripheral(std::string_view name) {
    const auto side = peripheralSide(name);
    if (!side) {
        return nullptr;
    }
    const auto& definition = definitionOf(side->kind);
    const ConfigInterface& config = definition.config;
    std::vector<std::pair<int, std::vector<uint8_t>>> interfaces;
    // The headset has no interface 0, so its device carries interface 3 alone.
    if (definition.bootDescriptor) {
        interfaces.emplace_back(0, definition.bootDescriptor());
    }
    interfaces.emplace_back(config.number, config.descriptor());
    auto device = std::make_shared<EmulatedDevice>(
        std::string(name),
        side->path == PeripheralPath::Receiver ? definition.receiver : definition.cable,
        std::move(interfaces));
    if (config.undeclaredOutput.id != 0) {
        device->acceptUndeclaredOutput(config.number, config.undeclaredOutput);
    }
    return device;
}

bool parseEmulationList(std::string_view list, std::vector<std::string>& names,
                        std::string& error) {
    names.clear();
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would take the
        // same entry forever.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!entry.empty() && entry.front() == ' ') {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && entry.back() == ' ') {
            entry.remove_suffix(1);
        }
        if (entry.empty()) {
            continue;
        }
        const auto& known = peripheralNames();
        if (std::find(known.begin(), known.end(), entry) == known.end()) {
            error = "unknown peripheral \"" + std::string(entry) + "\"; known are:";
            for (const auto& n : known) {
                error += ' ';
                error += n;
            }
            return false;
        }
        // Repeated names are dropped, keeping the place of the first.
        if (std::find(names.begin(), names.end(), entry) == names.end()) {
            names.emplace_back(entry);
        }
    }
    // Also reached by a list of only commas and spaces.
    if (names.empty()) {
        for (const auto& n : defaultPeripherals()) {
            names.emplace_back(n);
        }
    }
    return true;
}

bool emulationFromEnvironment(EmulationChoice& choice, std::string& error) {
    const char* env = std::getenv("HALVEX_EMULATE");
    // An empty variable counts as unset and leaves choice alone, whereas a bare --emulate selects
    // the default set.
    if (!env || !*env) {
        return true;
    }
    choice.emulate = true;
    if (!parseEmulationList(env, choice.peripherals, error)) {
        error = "HALVEX_EMULATE: " + error;
        return false;
    }
    return true;
}

// A true result means the argument was recognised, even if its list is bad, so the caller has to
// look at error as well.
bool takeEmulateOption(std::string_view arg, EmulationChoice& choice, std::string& error) {
    if (arg != "--emulate" && arg.rfind("--emulate=", 0) != 0) {
        return false;
    }
    choice.emulate = true;
    // "--emulate" has 9 characters, so the list starts at 10, after the equals sign. "--emulate="
    // gives an empty list and so the default set.
    const auto list = arg.size() > 9 ? arg.substr(10) : std::string_view{};
    if (!parseEmulationList(list, choice.peripherals, error)) {
        error = "--emulate: " + error;
    }
    return true;
}

}  // namespace halvex::emulator
