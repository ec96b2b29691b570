#include "ctl/ctl_commands.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "link/catalogue.h"
#include "link/device_link.h"
#include "link/hid_device.h"
#include "platform/hid_path.h"

namespace halvex::ctl {

namespace {

using link::CDeviceLink;

struct Found {
    std::string path;
    int row = -1;
    int type = 0;
    int role = 0;
};

std::string hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

std::string hexBytes(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i) {
            text += ' ';
        }
        text += hex2(bytes[i]);
    }
    return text;
}

// Rows of 16 bytes with their offsets.
void dumpRaw(std::ostream& out, const uint8_t* bytes, size_t count) {
    for (size_t at = 0; at < count; at += 16) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "    %04zx  ", at);
        out << offset << hexBytes(bytes + at, std::min<size_t>(16, count - at)) << '\n';
    }
}

unsigned le16(const uint8_t* b) {
    return b[0] | (b[1] << 8);
}

std::string resultText(int result) {
    switch (result) {
        case link::kLinkNoReply:
            return "the device did not answer";
        case link::kLinkWriteFailed:
            return "the request could not be written";
        case link::kLinkUnreachable:
            return "the receiver cannot reach the peripheral (switched off or out of reach)";
        case link::kLinkStatusFF:
            return "the device refused the request (status 0xff)";
        case link::kLinkStatusFE:
            return "the device refused the request (status 0xfe)";
        case link::kLinkBadArgument:
            return "bad argument";
        default:
            return "result " + std::to_string(result);
    }
}

// Probes a path as discovery does: a candidate by its markers, then its usage.
bool probe(const std::string& path, Found& found) {
    const auto parts = platform::parseHidPath(path);
    const int candidate = link::findCandidateRow(parts.vendorId, parts.productId,
                                                 parts.interfaceNumber, parts.collection);
    if (candidate < 0) {
        return false;
    }
    link::CHidDevice hid;
    if (!hid.open(path, true, false, true, false)) {
        return false;
    }
    const auto& attributes = hid.attributes();
    const auto& caps = hid.capabilities();
    const int row =
        link::findInterfaceRow(attributes.vendorId, attributes.productId, hid.interfaceNumber(),
                               hid.collectionNumber(), caps.usagePage, caps.usage);
    hid.close();
    if (row < 0) {
        return false;
    }
    const auto& slot = link::interfaceTable()[static_cast<size_t>(row)];
    found = {path, row, slot.type, slot.role};
    return true;
}

bool enumerateCatalogued(std::vector<Found>& found, std::ostream& err) {
    link::CHidDevice hid;
    if (!hid.enumerate()) {
        err << "halvexctl: cannot list the HID interfaces\n";
        return false;
    }
    while (const std::string* path = hid.nextPath()) {
        Found f;
        if (probe(*path, f)) {
            found.push_back(std::move(f));
        }
    }
    hid.freePathList();
    return true;
}

bool speaksProtocol(const Found& f) {
    return f.role == link::kRoleCommand && f.type != link::devtype::kHeadset;
}

// The command interfaces the command acts on; an exit status other than 0 on failure.
int selectTargets(const CtlOptions& options, std::vector<Found>& targets, std::ostream& err) {
    if (!options.path.empty()) {
        if (!link::CHidDevice::isPresent(options.path)) {
            err << "halvexctl: no device at " << options.path << '\n';
            return kExitNoDevice;
        }
        Found f;
        if (!probe(options.path, f) || !speaksProtocol(f)) {
            err << "halvexctl: " << options.path
                << " is not the command interface of a catalogued keyboard, mouse or mouse pad"
                   " (see \"halvexctl list\")\n";
            return kExitNoDevice;
        }
        targets.push_back(f);
        return kExitOk;
    }
    std::vector<Found> all;
    if (!enumerateCatalogued(all, err)) {
        return kExitDeviceError;
    }
    for (const auto& f : all) {
        if (speaksProtocol(f)) {
            targets.push_back(f);
        }
    }
    if (targets.empty()) {
        err << "halvexctl: no catalogued keyboard, mouse or mouse pad is present\n";
        return kExitNoDevice;
    }
    return kExitOk;
}

// One open command link; closes its transport when done.
class Session {
public:
    explicit Session(const Found& target) : target_(target) {}
    ~Session() { link_.closeAll(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool receiver() const { return link::isReceiverType(target_.type); }

    // Opens the link and, through a receiver, checks that the peripheral answers.
    bool open(std::ostream& err) {
        if (!link_.openOn(target_.path, receiver())) {
            err << "halvexctl: cannot open " << target_.path
                << " for reading and writing (permissions?)\n";
            return false;
        }
        if (!link_.QueryReceiverLink()) {
            err << "halvexctl: " << target_.path << ": " << resultText(link::kLinkUnreachable)
                << '\n';
            return false;
        }
        return true;
    }

    CDeviceLink& link() { return link_; }

private:
    Found target_;
    CDeviceLink link_;
};

// Runs the reads of one command between ConfigBegin and ConfigEnd.
template <typename Reads>
int configured(Session& session, const Found& target, std::ostream& err, Reads&& reads) {
    auto& link = session.link();
    const char* failed = "ConfigBegin";
    int result = link.ConfigBegin();
    if (result == link::kLinkOk) {
        result = reads(failed);
        // A device that answered gets its session closed; one that went silent does not
        // need another time-out.
        if (result == link::kLinkOk || result == link::kLinkStatusFF ||
            result == link::kLinkStatusFE) {
            const int end = link.ConfigEnd();
            if (result == link::kLinkOk && end != link::kLinkOk) {
                failed = "ConfigEnd";
                result = end;
            }
        }
    }
    if (result != link::kLinkOk) {
        err << "halvexctl: " << target.path << ": " << failed << ": " << resultText(result) << '\n';
        return kExitDeviceError;
    }
    return kExitOk;
}

void header(std::ostream& out, const Found& f) {
    out << f.path << "  " << link::typeName(f.type) << '\n';
}

void field(std::ostream& out, const char* name, const std::string& value) {
    char label[32];
    std::snprintf(label, sizeof label, "  %-22s", name);
    out << label << value << '\n';
}

bool isMouse(int type) {
    return link::cableType(type) == link::devtype::kMouse;
}

void printInfo(std::ostream& out, const Found& f, const std::array<uint8_t, 34>& info) {
    header(out, f);
    field(out, "key positions", std::to_string(info[5]));
    field(out, "macro capacity",
          std::to_string(info[6] * 128) + " bytes (" + std::to_string(info[6]) + " x 128)");
    std::string state = std::to_string(info[7]);
    if (info[7] > 1) {
        state += " (not linked)";
    }
    field(out, "link state", state);
    if (isMouse(f.type)) {
        field(out, "sensor", std::to_string(le16(&info[9])));
        field(out, "DPI step", std::to_string(info[11]));
        field(out, "highest DPI step", std::to_string(le16(&info[12])));
        field(out, "lowest DPI", std::to_string(le16(&info[14])));
    }
    out << "  raw (34 bytes)\n";
    dumpRaw(out, info.data(), info.size());
}

// DPI of a step, as the mouse page shows it.
unsigned dpiOf(unsigned step, const std::array<uint8_t, 34>& info) {
    const unsigned size = info[11];
    const unsigned lowest = le16(&info[14]);
    if (le16(&info[9]) == 13093 && step > 48) {
        return 48 * size + 200 * (step - 48) + lowest;
    }
    return step * size + lowest;
}

void printLighting(std::ostream& out, const uint8_t* b) {
    field(out, "lighting mode",
          b[1] == 0xFE ? std::string("0xfe (driven by the host)")
                       : std::to_string(b[1]) + " (device code)");
    field(out, "brightness level", std::to_string(b[2]));
    field(out, "speed",
          std::to_string(4 - static_cast<int>(b[3])) + " (byte 3 = " + std::to_string(b[3]) + ")");
    field(out, "direction", std::to_string(b[4]));
    field(out, "multicolour", std::to_string(b[5]));
    field(out, "colour", "#" + hex2(b[6]) + hex2(b[7]) + hex2(b[8]));
}

void printKeyboardBlock(std::ostream& out, const uint8_t* b) {
    printLighting(out, b);
    field(out, "byte 17 (profile nibble)", std::to_string(b[17]));
    field(out, "lamp mode", std::to_string(b[18]));
    field(out, "Windows-key lock", std::to_string(b[22]));
    const unsigned sleep = le16(&b[34]);
    field(out, "sleep", sleep == 0xFFFF ? std::string("never") : std::to_string(sleep) + " s");
    field(out, "custom colour page", std::to_string(b[47]));
    field(out, "six-key rollover", std::to_string(b[54]));
    field(out, "polling rate (cable)", "option " + std::to_string(b[56]));
    field(out, "polling rate (receiver)", "option " + std::to_string(b[57]));
    field(out, "W flag", std::to_string(b[58]));
}

void printMouseBlock(std::ostream& out, const uint8_t* b, const std::array<uint8_t, 34>& info) {
    printLighting(out, b);
    field(out, "report-rate stage", std::to_string(b[11]));
    field(out, "current DPI stage", std::to_string(b[12]));
    for (int i = 0; i < 5; ++i) {
        const uint8_t* s = b + 14 + 9 * i;
        const unsigned x = le16(s + 2);
        const unsigned y = le16(s + 4);
        std::string text = std::string(s[0] ? "on " : "off") + "  X step " + std::to_string(x) +
                           " (" + std::to_string(dpiOf(x, info)) + " DPI)";
        if (s[1]) {
            text +=
                "  Y step " + std::to_string(y) + " (" + std::to_string(dpiOf(y, info)) + " DPI)";
        }
        text += "  #" + hex2(s[6]) + hex2(s[7]) + hex2(s[8]);
        const std::string name = "DPI stage " + std::to_string(i);
        field(out, name.c_str(), text);
    }
    field(out, "screen", std::to_string(le16(&b[60])) + " x " + std::to_string(le16(&b[62])));
    field(out, "correction",
          "min sq " + std::to_string(b[64]) + ", pixel threshold " + std::to_string(b[65]));
}

int runList(std::ostream& out, std::ostream& err) {
    std::vector<Found> all;
    if (!enumerateCatalogued(all, err)) {
        return kExitDeviceError;
    }
    if (all.empty()) {
        err << "halvexctl: no catalogued interface is present\n";
        return kExitNoDevice;
    }
    for (const auto& f : all) {
        out << f.path << "  type " << f.type << " " << link::typeName(f.type) << "  role " << f.role
            << " " << link::roleName(f.role) << '\n';
    }
    return kExitOk;
}

int runOn(const CtlOptions& options, const Found& target, std::ostream& out, std::ostream& err) {
    Session session(target);
    if (!session.open(err)) {
        return kExitDeviceError;
    }
    auto& link = session.link();
    std::array<uint8_t, 34> info{};

    switch (options.command) {
        case Command::Info: {
            const int status = configured(session, target, err, [&](const char*& failed) {
                failed = "ReadDeviceInfo";
                return link.ReadDeviceInfo(info);
            });
            if (status == kExitOk) {
                printInfo(out, target, info);
            }
            return status;
        }
        case Command::Settings: {
            const bool mouse = isMouse(target.type);
            const size_t size = mouse ? 71 : 64;
            const size_t stride = mouse ? 128 : 64;
            uint8_t profile = 0;
            std::vector<uint8_t> block(size);
            const int status = configured(session, target, err, [&](const char*& failed) {
                failed = "ReadDeviceInfo";
                int r = link.ReadDeviceInfo(info);
                if (r == link::kLinkOk) {
                    failed = "ReadSettings";
                    r = link.ReadSettings(0, std::span(&profile, 1));
                }
                if (r == link::kLinkOk) {
                    r = link.ReadSettings(static_cast<uint16_t>(stride * profile), block);
                }
                return r;
            });
            if (status != kExitOk) {
                return status;
            }
            header(out, target);
            field(out, "active profile", std::to_string(profile));
            if (mouse) {
                printMouseBlock(out, block.data(), info);
            } else if (link::cableType(target.type) == link::devtype::kKeyboard) {
                printKeyboardBlock(out, block.data());
            } else {
                printLighting(out, block.data());
            }
            out << "  raw (" << size << " bytes at offset " << stride * profile << ")\n";
            dumpRaw(out, block.data(), block.size());
            return kExitOk;
        }
        case Command::KeyTable: {
            std::vector<uint8_t> table(link::kMaxTableSize);
            std::vector<uint8_t> leds(link::kMaxTableSize / 3);
            unsigned positions = 0;
            const int status = configured(session, target, err, [&](const char*& failed) {
                failed = "ReadDeviceInfo";
                int r = link.ReadDeviceInfo(info);
                if (r != link::kLinkOk) {
                    return r;
                }
                positions = info[5];
                if (!link.setTableSize(3 * positions)) {
                    failed = "key table";
                    return link::kLinkBadArgument;
                }
                failed = "ReadDefaultKeyTable";
                r = link.ReadDefaultKeyTable(table);
                if (r == link::kLinkOk) {
                    failed = "ReadLedMap";
                    r = link.ReadLedMap(leds);
                }
                return r;
            });
            if (status != kExitOk) {
                return status;
            }
            header(out, target);
            out << "  " << positions << " key positions; key table " << 3 * positions
                << " bytes, LED map " << positions << " bytes\n";
            out << "  pos  code      LED\n";
            for (unsigned k = 0; k < positions; ++k) {
                char line[64];
                std::snprintf(line, sizeof line, "  %3u  %02x %02x %02x  ", k, table[3 * k],
                              table[3 * k + 1], table[3 * k + 2]);
                out << line << (leds[k] == 0xFF ? std::string("  -") : std::to_string(leds[k]))
                    << '\n';
            }
            return kExitOk;
        }
        case Command::List:
        case Command::None:
            break;
    }
    return kExitUsage;
}

}  // namespace

int runCommand(const CtlOptions& options, std::ostream& out, std::ostream& err) {
    if (options.command == Command::List) {
        return runList(out, err);
    }
    if (options.command == Command::None) {
        return kExitUsage;
    }
    std::vector<Found> targets;
    if (const int status = selectTargets(options, targets, err); status != kExitOk) {
        return status;
    }
    int worst = kExitOk;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i) {
            out << '\n';
        }
        if (const int status = runOn(options, targets[i], out, err); status != kExitOk) {
            worst = status;
        }
    }
    return worst;
}

}  // namespace halvex::ctl
