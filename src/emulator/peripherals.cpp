#include "emulator/peripherals.h"

#include <algorithm>
#include <cstdlib>

#include "emulator/report_descriptors.h"

namespace halvex::emulator {

namespace {

constexpr uint16_t kVendor = 0x320F;
constexpr uint16_t kHeadsetVendor = 0x0C76;

struct Model {
    std::string_view name;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t version;
    enum class Kind { Keyboard, Mouse, MousePad, Headset } kind;
};

constexpr Model kModels[] = {
    {"keyboard", kVendor, 0x5055, 0x0102, Model::Kind::Keyboard},
    {"keyboard-receiver", kVendor, 0x5088, 0x0101, Model::Kind::Keyboard},
    {"mouse", kVendor, 0x50EF, 0x0103, Model::Kind::Mouse},
    {"mouse-receiver", kVendor, 0x221D, 0x0101, Model::Kind::Mouse},
    {"mousepad", kVendor, 0x1004, 0x0100, Model::Kind::MousePad},
    {"headset", kHeadsetVendor, 0x1630, 0x0100, Model::Kind::Headset},
};

}  // namespace

const std::vector<std::string_view>& peripheralNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const auto& m : kModels) {
            v.push_back(m.name);
        }
        return v;
    }();
    return names;
}

const std::vector<std::string_view>& defaultPeripherals() {
    static const std::vector<std::string_view> names = {"keyboard", "mouse", "mousepad", "headset"};
    return names;
}

std::shared_ptr<EmulatedDevice> makePeripheral(std::string_view name) {
    const auto* model = std::find_if(std::begin(kModels), std::end(kModels),
                                     [&](const Model& m) { return m.name == name; });
    if (model == std::end(kModels)) {
        return nullptr;
    }
    platform::HidAttributes attributes{model->vendorId, model->productId, model->version};
    std::vector<std::pair<int, std::vector<uint8_t>>> interfaces;
    switch (model->kind) {
        case Model::Kind::Keyboard:
        case Model::Kind::MousePad:
            interfaces.emplace_back(0, bootKeyboardDescriptor());
            interfaces.emplace_back(1, gamingInterfaceDescriptor());
            break;
        case Model::Kind::Mouse:
            interfaces.emplace_back(0, bootMouseDescriptor());
            interfaces.emplace_back(1, gamingInterfaceDescriptor());
            break;
        case Model::Kind::Headset:
            // Interfaces 0-2 are audio; only the HID interface shows up here.
            interfaces.emplace_back(3, headsetInterfaceDescriptor());
            break;
    }
    return std::make_shared<EmulatedDevice>(std::string(model->name), attributes,
                                            std::move(interfaces));
}

bool parseEmulationList(std::string_view list, std::vector<std::string>& names,
                        std::string& error) {
    names.clear();
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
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
        if (std::find(names.begin(), names.end(), entry) == names.end()) {
            names.emplace_back(entry);
        }
    }
    if (names.empty()) {
        for (const auto& n : defaultPeripherals()) {
            names.emplace_back(n);
        }
    }
    return true;
}

bool emulationFromEnvironment(EmulationChoice& choice, std::string& error) {
    const char* env = std::getenv("HALVEX_EMULATE");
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

bool takeEmulateOption(std::string_view arg, EmulationChoice& choice, std::string& error) {
    if (arg != "--emulate" && arg.rfind("--emulate=", 0) != 0) {
        return false;
    }
    choice.emulate = true;
    const auto list = arg.size() > 9 ? arg.substr(10) : std::string_view{};
    if (!parseEmulationList(list, choice.peripherals, error)) {
        error = "--emulate: " + error;
    }
    return true;
}

}  // namespace halvex::emulator
