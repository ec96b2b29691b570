#include "ctl/ctl_devices.h"

#include <algorithm>
#include <cctype>

#include "ctl/ctl_json.h"

namespace halvex::ctl {

namespace {

namespace ops = app::ops;

bool sameText(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string userName(const std::string& kindName) {
    const std::string_view name = ops::userNameOfKind(ops::kindOfName(kindName));
    return name.empty() ? kindName : std::string(name);
}

std::string cellText(const OperationAnswer::Cell& cell) {
    if (const auto* n = std::get_if<long long>(&cell)) {
        return std::to_string(*n);
    }
    if (const auto* b = std::get_if<bool>(&cell)) {
        return *b ? "yes" : "no";
    }
    return std::get<std::string>(cell);
}

Json::Value cellJson(const OperationAnswer::Cell& cell) {
    if (const auto* n = std::get_if<long long>(&cell)) {
        return Json::Value(static_cast<Json::Int64>(*n));
    }
    if (const auto* b = std::get_if<bool>(&cell)) {
        return Json::Value(*b);
    }
    return Json::Value(std::get<std::string>(cell));
}

// The effect number a word names on the device: its number, or its word or name in the
// device's list (any case); -1 after telling why.
int effectNumber(OperationService& service, const std::string& device, const std::string& word,
                 std::ostream& err, int& status) {
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        return std::stoi(word.substr(0, 9));
    }
    const ops::Operation* list = ops::findMember("ListEffects");
    OperationAnswer effects;
    status = list ? service.call(*list, device, {}, effects) : kExitDeviceError;
    if (status != kExitOk) {
        return -1;
    }
    for (const auto& row : effects.rows) {
        long long number = -1;
        bool named = false;
        for (const auto& [key, cell] : row) {
            if (key == "number" && std::holds_alternative<long long>(cell)) {
                number = std::get<long long>(cell);
            } else if ((key == "word" || key == "name") &&
                       std::holds_alternative<std::string>(cell)) {
                named = named || sameText(std::get<std::string>(cell), word);
            }
        }
        if (named && number >= 0) {
            return static_cast<int>(number);
        }
    }
    err << "halvexctl: the " << userName(device) << " has no effect called \"" << word
        << "\" (see halvexctl lighting list)\n";
    status = kExitUsage;
    return -1;
}

// The values of the call on `device`; false after telling why (`status` says how).
bool valuesFor(OperationService& service, const CtlOptions& options, const std::string& device,
               std::vector<ops::Value>& values, std::ostream& err, int& status) {
    const ops::Operation& op = *options.operation;
    values.clear();
    for (size_t i = 0; i < op.args.size(); ++i) {
        const ops::Arg& arg = op.args[i];
        const auto& word = options.words[i];
        if (!word) {
            values.push_back(ops::keepValue(arg));
            continue;
        }
        if (arg.kind == ops::ArgKind::Effect) {
            const int number = effectNumber(service, device, *word, err, status);
            if (number < 0) {
                return false;
            }
            values.emplace_back(number);
            continue;
        }
        std::string error;
        auto value = ops::parseWord(arg, *word, error);
        if (!value) {
            err << "halvexctl: " << error << '\n';
            status = kExitUsage;
            return false;
        }
        values.push_back(std::move(*value));
    }
    return true;
}

void printText(const ops::Operation& op, const std::string& device, const OperationAnswer& answer,
               std::ostream& out) {
    const std::string name = userName(device);
    switch (op.reply) {
        case ops::Reply::Profiles:
            for (size_t i = 0; i < answer.names.size(); ++i) {
                out << name << '\t' << answer.names[i] << '\t'
                    << (static_cast<int>(i) == answer.current ? "current" : "-") << '\n';
            }
            break;
        case ops::Reply::Rows:
            for (const auto& row : answer.rows) {
                out << name;
                for (const auto& [key, cell] : row) {
                    out << '\t' << cellText(cell);
                }
                out << '\n';
            }
            break;
        case ops::Reply::Devices:
        case ops::Reply::Note:
        case ops::Reply::None:
            break;
    }
}

Json::Value deviceJson(const ops::Operation& op, const std::string& device,
                       const OperationAnswer& answer) {
    Json::Value entry(Json::objectValue);
    entry["device"] = userName(device);
    if (op.reply == ops::Reply::Profiles) {
        Json::Value& profiles = entry["profiles"] = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < answer.names.size(); ++i) {
            Json::Value p(Json::objectValue);
            p["name"] = answer.names[i];
            p["current"] = static_cast<int>(i) == answer.current;
            profiles.append(p);
        }
    } else {
        Json::Value& rows = entry["rows"] = Json::Value(Json::arrayValue);
        for (const auto& row : answer.rows) {
            Json::Value r(Json::objectValue);
            for (const auto& [key, cell] : row) {
                r[key] = cellJson(cell);
            }
            rows.append(r);
        }
    }
    return entry;
}

}  // namespace

int runOperation(OperationService& service, const CtlOptions& options, std::ostream& out,
                 std::ostream& err) {
    const ops::Operation& op = *options.operation;
    std::vector<std::string> devices;
    const int wanted = ops::kindOfName(options.device);
    if (!options.device.empty() && wanted < 0) {
        err << "halvexctl: no device is called \"" << options.device
            << "\" (keyboard, mouse, mousepad, headset)\n"
            << kTryHelp << '\n';
        return kExitUsage;
    }
    if (wanted >= 0 && !ops::serves(op, wanted)) {
        err << "halvexctl: the " << ops::userNameOfKind(wanted) << " does not take " << op.command
            << '\n';
        return kExitUsage;
    }
    if (wanted >= 0 && !op.needsConnection) {
        devices.push_back(options.device);
    } else {
        const ops::Operation* listing = ops::findMember("ListDevices");
        OperationAnswer connected;
        if (const int status =
                listing ? service.call(*listing, {}, {}, connected) : kExitDeviceError;
            status != kExitOk) {
            return status;
        }
        for (const auto& device : connected.devices) {
            const int kind = ops::kindOfName(device.name);
            // A device whose page has no profile yet is not ready for anything.
            if (options.device.empty() ? ops::serves(op, kind) && !device.profile.empty()
                                       : kind == wanted) {
                devices.push_back(device.name);
            }
        }
    }
    if (devices.empty()) {
        err << "halvexctl: "
            << (options.device.empty()
                    ? "Halvex has no device connected that takes " + std::string(op.command)
                    : "no connected device is called \"" + options.device + "\"")
            << '\n';
        return kExitNoDevice;
    }
    Json::Value document(Json::objectValue);
    Json::Value& entries = document["devices"] = Json::Value(Json::arrayValue);
    int status = kExitOk;
    for (const std::string& device : devices) {
        std::vector<ops::Value> values;
        int result = kExitOk;
        OperationAnswer answer;
        if (valuesFor(service, options, device, values, err, result)) {
            result = service.call(op, device, values, answer);
        }
        if (result != kExitOk) {
            status = result;
            continue;
        }
        if (!answer.note.empty()) {
            err << "halvexctl: " << answer.note << '\n';
        }
        if (options.json) {
            entries.append(deviceJson(op, device, answer));
        } else {
            printText(op, device, answer, out);
        }
    }
    if (options.json) {
        printJson(out, document);
    }
    return status;
}

}  // namespace halvex::ctl
