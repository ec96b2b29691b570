#include "ctl/ctl_commands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cloud/cloud_api.h"
#include "cloud/update_check.h"
#include "cloud/update_list.h"
#include "ctl/ctl_spectrum.h"
#include "devices/keyboard_block.h"
#include "devices/mouse_block.h"
#include "link/catalogue.h"
#include "link/device_link.h"
#include "link/hid_device.h"
#include "platform/hid_path.h"

namespace halvex::ctl {

namespace {

using link::CDeviceLink;

// One interface that probe() matched to a row of the interface table. Type and role are copied
// from that row; row stays -1 until a probe succeeds.
struct Found {
    std::string path;
    int row = -1;
    int type = 0;
    int role = 0;
    uint16_t version = 0;  // the firmware's (or the receiver's) USB release number
};

std::string hex2(unsigned value) {
    // The mask keeps the low byte, so two digits and the terminator are sure to fit: 0x1a5 gives
    // "a5".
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
    // The last row may be short. The 34 info bytes print as rows 0000, 0010 and 0020, the last
    // holding two bytes.
    for (size_t at = 0; at < count; at += 16) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "    %04zx  ", at);
        out << offset << hexBytes(bytes + at, std::min<size_t>(16, count - at)) << '\n';
    }
}

// Negative outcomes of a link call in words; a code without its own text is still shown by number,
// so no failure prints blank.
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
    // The first check needs nothing but the path text, so interfaces that match no candidate row
    // are never opened. The usage page and usage that settle the row can be had only from an open
    // device.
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
    const platform::HidAttributes attributes = hid.attributes();  // close() clears them
    const auto& caps = hid.capabilities();
    // This lookup has to stay ahead of close(): it still asks hid for its interface and collection
    // numbers.
    const int row =
        link::findInterfaceRow(attributes.vendorId, attributes.productId, hid.interfaceNumber(),
                               hid.collectionNumber(), caps.usagePage, caps.usage);
    hid.close();
    if (row < 0) {
        return false;
    }
    const auto& slot = link::interfaceTable()[static_cast<size_t>(row)];
    // Written on success alone, so callers must not read found after a false return.
    found = {path, row, slot.type, slot.role, attributes.versionNumber};
    return true;
}

// Appends each interface that probe() accepts. False means the listing itself failed; true with
// nothing added means that no catalogued interface was found, and callers tell the two apart by
// exit status.
bool enumerateCatalogued(std::vector<Found>& found, std::ostream& err) {
    link::CHidDevice hid;
    if (!hid.enumerate()) {
        err << "halvexctl: cannot list the HID interfaces\n";
        return false;
    }
    while (const std::string* path = hid.nextPath()) {
        // probe() opens a CHidDevice of its own, so the walk through this object's path list is
        // not disturbed. An interface that cannot be opened is skipped without a message.
        Found f;
        if (probe(*path, f)) {
            found.push_back(std::move(f));
        }
    }
    hid.freePathList();
    return true;
}

// Gate for everything that sends requests: other roles are listed but never queried, and neither
// are headsets, even on a command interface.
bool speaksProtocol(const Found& f) {
    return f.role == link::kRoleCommand && f.type != link::devtype::kHeadset;
}

// The command interfaces the command acts on; an exit status other than 0 on failure.
int selectTargets(const CtlOptions& options, std::vector<Found>& targets, std::ostream& err) {
    // An explicit path gets strict treatment: if it is absent, not catalogued or not a command
    // interface, the command ends here instead of falling back to other devices.
    if (!options.path.empty()) {
        if (!link::CHidDevice::isPresent(options.path)) {
            err << "halvexctl: no device at " << options.path << '\n';
            return kExitNoDevice;
        }
        Found f;
        // The order matters, as f holds valid data for speaksProtocol() only once probe() has
        // returned true.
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
    // Without a path, every command interface present becomes a target. A device that shows up
    // both by cable and through a receiver therefore counts twice.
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
    // Runs on every way out of runOn(), including after a failed open(), so the early returns
    // there need no clean-up of their own.
    ~Session() { link_.closeAll(); }
    // Not copyable, so that one object alone is responsible for closing the link.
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
        // Asked for cabled targets as well, so a false result ends the open with the unreachable
        // message whatever the type.
        if (!link_.QueryReceiverLink()) {
            err << "halvexctl: " << target_.path << ": " << resultText(link::kLinkUnreachable)
                << '\n';
            return false;
        }
        return true;
    }

    CDeviceLink& link() { return link_; }

private:
    // A copy, so the session does not depend on how long the caller keeps its Found.
    Found target_;
    CDeviceLink link_;
};

// Runs the reads of one command between ConfigBegin and ConfigEnd.
template <typename Reads>
int configured(Session& session, const Found& target, std::ostream& err, Reads&& reads) {
    auto& link = session.link();
    // Names the step under way for the error message. The reads callback receives it by reference
    // and must set it before each new kind of request, or the message blames the previous step.
    const char* failed = "ConfigBegin";
    int result = link.ConfigBegin();
    // When ConfigBegin fails, neither the reads nor ConfigEnd are attempted.
    if (result == link::kLinkOk) {
        result = reads(failed);
        // A device that answered gets its session closed; one that went silent does not
        // need another time-out.
        if (result == link::kLinkOk || result == link::kLinkStatusFF ||
            result == link::kLinkStatusFE) {
            const int end = link.ConfigEnd();
            // A ConfigEnd failure is reported only after successful reads; otherwise the earlier
            // error is kept, since it is the one that explains the failure.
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

// The label/value lines of one device, printed with every value in one column at least
// two spaces after the longest label; never narrower than the column short labels have
// always had.
class Fields {
public:
    void add(std::string label, std::string value) {
        lines_.emplace_back(std::move(label), std::move(value));
    }

    // Takes two passes because the column depends on the longest label. For a keyboard that is
    // "byte 17 (profile nibble)" with 24 characters, so the column becomes 26; with labels of up
    // to 20 characters it stays at 22.
    void print(std::ostream& out) const {
        constexpr size_t kMinColumn = 22;
        constexpr size_t kGap = 2;
        size_t column = kMinColumn;
        for (const auto& [label, value] : lines_) {
            column = std::max(column, label.size() + kGap);
        }
        for (const auto& [label, value] : lines_) {
            out << "  " << label << std::string(column - label.size(), ' ') << value << '\n';
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

// Compares the type that cableType() returns, not the raw one, because a target may also be a
// receiver.
bool isMouse(int type) {
    return link::cableType(type) == link::devtype::kMouse;
}

void printInfo(std::ostream& out, const Found& f, const std::array<uint8_t, 34>& info) {
    header(out, f);
    Fields fields;
    fields.add("key positions", std::to_string(info[5]));
    // The info byte counts units of 128 bytes, so a value of 32 prints as "4096 bytes (32 x 128)".
    fields.add("macro capacity",
               std::to_string(info[6] * 128) + " bytes (" + std::to_string(info[6]) + " x 128)");
    std::string state = std::to_string(info[7]);
    // 0 and 1 are printed bare; from 2 upwards the note is added, as in "2 (not linked)".
    if (info[7] > 1) {
        state += " (not linked)";
    }
    fields.add("link state", state);
    if (isMouse(f.type)) {
        const devices::DpiScale scale = devices::readDpiScale(info);
        fields.add("sensor", std::to_string(scale.sensor));
        fields.add("DPI step", std::to_string(scale.stepSize));
        // This one is a step number, not a DPI value, unlike the lowest DPI on the next line.
        fields.add("highest DPI step",
                   std::to_string(devices::read16(info, devices::mouseinfo::kHighestStep)));
        fields.add("lowest DPI", std::to_string(scale.lowestDpi));
    }
    fields.print(out);
    out << "  raw (34 bytes)\n";
    dumpRaw(out, info.data(), info.size());
}

// Bytes 1-8 of every settings block; the keyboard's and the mouse's agree on them.
void addLighting(Fields& fields, std::span<const uint8_t> b) {
    namespace kb = devices::block;
    // Keyboard offsets are used below for mouse blocks too. The build stops if the mode, speed,
    // red or blue offsets of the two layouts ever part.
    static_assert(kb::kMode == devices::mouseblock::kMode &&
                  kb::kSpeed == devices::mouseblock::kSpeed &&
                  kb::kRed == devices::mouseblock::kRed && kb::kBlue == devices::mouseblock::kBlue);
    fields.add("lighting mode", b[kb::kMode] == devices::kHostDrivenCode
                                    ? std::string("0xfe (driven by the host)")
                                    : std::to_string(b[kb::kMode]) + " (device code)");
    fields.add("brightness level", std::to_string(b[kb::kBrightness]));
    // The device stores speed the other way round: byte 1 prints as speed 3 and byte 4 as 0. A
    // byte above 4 gives a negative number, which is why the raw byte is printed beside it.
    fields.add("speed", std::to_string(4 - static_cast<int>(b[kb::kSpeed])) +
                            " (byte 3 = " + std::to_string(b[kb::kSpeed]) + ")");
    fields.add("direction", std::to_string(b[kb::kDirection]));
    fields.add("multicolour", std::to_string(b[kb::kMultiColour]));
    fields.add("colour", "#" + hex2(b[kb::kRed]) + hex2(b[kb::kGreen]) + hex2(b[kb::kBlue]));
}

void addKeyboardBlock(Fields& fields, std::span<const uint8_t> b) {
    namespace kb = devices::block;
    addLighting(fields, b);
    fields.add("byte 17 (profile nibble)", std::to_string(b[kb::kProfileNibble]));
    fields.add("lamp mode", std::to_string(b[kb::kLampMode]));
    fields.add("Windows-key lock", std::to_string(b[kb::kWinLock]));
    const uint16_t sleep = devices::blockSleepSeconds(b);
    // The "never" value is a marker and not a duration, so it must be caught before the seconds
    // are printed.
    fields.add("sleep", sleep == devices::kSleepNeverSeconds ? std::string("never")
                                                             : std::to_string(sleep) + " s");
    fields.add("custom colour page", std::to_string(b[kb::kCustomPage]));
    fields.add("six-key rollover", std::to_string(b[kb::kSixKeyRollover]));
    // Both polling rates are shown as the stored option number, with no conversion to a frequency.
    fields.add("polling rate (cable)", "option " + std::to_string(b[kb::kPollingRate]));
    fields.add("polling rate (receiver)", "option " + std::to_string(b[kb::kPollingRate24G]));
    fields.add("W flag", std::to_string(b[kb::kWFlag]));
}

void addMouseBlock(Fields& fields, std::span<const uint8_t> b,
                   const std::array<uint8_t, 34>& info) {
    namespace mb = devices::mouseblock;
    namespace stage = devices::dpistage;
    using devices::read16;
    addLighting(fields, b);
    fields.add("report-rate stage", std::to_string(b[mb::kReportRate]));
    fields.add("current DPI stage", std::to_string(b[mb::kCurrentDpiStage]));
    // The block stores DPI as step numbers only; the scale that turns them into DPI comes from the
    // info reply, so that must have been read first.
    const devices::DpiScale scale = devices::readDpiScale(info);
    for (size_t i = 0; i < devices::kDpiStageCount; ++i) {
        // The slice makes the stage offsets below relative to this stage, and the same code serves
        // each one.
        const auto s = b.subspan(devices::dpiStageOffset(i), devices::kDpiStageSize);
        const unsigned x = read16(s, stage::kDpiX);
        const unsigned y = read16(s, stage::kDpiY);
        // "on " is padded to the width of "off" so that the step columns line up.
        std::string text = std::string(s[stage::kActive] ? "on " : "off") + "  X step " +
                           std::to_string(x) + " (" + std::to_string(devices::dpiOfStep(x, scale)) +
                           " DPI)";
        // Y is printed only when the stage's XY byte is set; otherwise the line shows the X step
        // alone.
        if (s[stage::kXY]) {
            text += "  Y step " + std::to_string(y) + " (" +
                    std::to_string(devices::dpiOfStep(y, scale)) + " DPI)";
        }
        text += "  #" + hex2(s[stage::kRed]) + hex2(s[stage::kGreen]) + hex2(s[stage::kBlue]);
        fields.add("DPI stage " + std::to_string(i), text);
    }
    fields.add("screen", std::to_string(read16(b, mb::kScreenWidth)) + " x " +
                             std::to_string(read16(b, mb::kScreenHeight)));
    fields.add("lift-off correction", "min sq " + std::to_string(b[mb::kCorrectMinSq]) +
                                          ", pixel threshold " +
                                          std::to_string(b[mb::kCorrectPixThresh]));
}

// Per-key colour pages (the custom lighting mode) are the keyboard's alone.
constexpr int kColourPages = 8;
// Distance between page starts as well as the limit for one page. At three bytes per LED, 170 LEDs
// take 510 bytes and fit, while 171 would need 513.
constexpr int kColourPageSize = 512;

bool hasColourPages(int type) {
    return link::cableType(type) == link::devtype::kKeyboard;
}

// Each page as the keyboard holds it: red, green, blue per LED index; black LEDs left out.
void printPages(std::ostream& out, const Found& f, std::span<const uint8_t> pages, unsigned leds) {
    header(out, f);
    out << "  " << kColourPages << " colour pages of " << leds << " LEDs (" << 3 * leds
        << " bytes at page x " << kColourPageSize << ")\n";
    for (int p = 0; p < kColourPages; ++p) {
        // Page p starts at p x 512, but only its first 3 x leds bytes were read. The caller must
        // have checked that this count fits in a page.
        const auto page = pages.subspan(static_cast<size_t>(p) * kColourPageSize, 3 * leds);
        // Lines are gathered first because the number of lit LEDs is printed ahead of them.
        std::string lines;
        unsigned lit = 0;
        for (unsigned d = 0; d < leds; ++d) {
            const uint8_t* rgb = &page[3 * d];
            if (rgb[0] | rgb[1] | rgb[2]) {
                ++lit;
                lines += "    LED " + std::to_string(d) + ": #" + hex2(rgb[0]) + hex2(rgb[1]) +
                         hex2(rgb[2]) + '\n';
            }
        }
        out << "  page " << p << ": ";
        if (lit == 0) {
            out << "all black\n";
        } else {
            out << lit << (lit == 1 ? " LED lit\n" : " LEDs lit\n") << lines;
        }
    }
}

// Shows every catalogued interface, including headsets and roles that selectTargets() leaves out,
// and sends no protocol requests.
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
    if (options.command == Command::Pages && !hasColourPages(target.type)) {
        header(out, target);
        out << "  no colour pages: only the keyboard keeps per-key colours\n";
        return kExitOk;
    }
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
            const size_t size = mouse ? devices::kMouseBlockSize : devices::kKeyboardBlockSize;
            const size_t stride = mouse ? devices::kMouseBlockStride : devices::kKeyboardBlockSize;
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
            Fields fields;
            fields.add("active profile", std::to_string(profile));
            if (mouse) {
                addMouseBlock(fields, block, info);
            } else if (link::cableType(target.type) == link::devtype::kKeyboard) {
                addKeyboardBlock(fields, block);
            } else {
                addLighting(fields, block);
            }
            fields.print(out);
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
        case Command::Pages: {
            std::vector<uint8_t> pages(static_cast<size_t>(kColourPages) * kColourPageSize);
            unsigned leds = 0;
            const int status = configured(session, target, err, [&](const char*& failed) {
                failed = "ReadDeviceInfo";
                int r = link.ReadDeviceInfo(info);
                if (r != link::kLinkOk) {
                    return r;
                }
                // One LED per key position, three bytes each, within one page.
                leds = info[5];
                if (3 * leds > kColourPageSize) {
                    failed = "key positions beyond a colour page";
                    return link::kLinkBadArgument;
                }
                failed = "ReadKeyColours";
                for (int p = 0; p < kColourPages && r == link::kLinkOk; ++p) {
                    r = link.ReadKeyColours(
                        p, kColourPageSize,
                        std::span(pages).subspan(static_cast<size_t>(p) * kColourPageSize,
                                                 3 * leds));
                }
                return r;
            });
            if (status == kExitOk) {
                printPages(out, target, pages, leds);
            }
            return status;
        }
        case Command::List:
        case Command::Updates:
        case Command::None:
        case Command::Spectrum:
        case Command::ProfileList:
        case Command::ProfileSwitch:
        case Command::LightingSet:
        case Command::Apply:
        case Command::ProfileAuto:
            break;
    }
    return kExitUsage;
}

// Whether the peripheral behind a receiver path answers through it.
bool receiverReaches(const Found& f) {
    CDeviceLink link;
    // The query is sent only if the link opened; closeAll() follows in both cases.
    const bool reached = link.openOn(f.path, true) && link.QueryReceiverLink();
    link.closeAll();
    return reached;
}

// What the update check needs to know of each catalogued device present: its model row
// and version, by cable when it is plugged, else through its receiver.
std::vector<cloud::DeviceVersion> presentDeviceVersions(const std::vector<Found>& all) {
    std::vector<cloud::DeviceVersion> devices;
    // The last model row is left out: it stands for the application, whose version runUpdates()
    // supplies separately.
    for (int kind = 0; kind + 1 < static_cast<int>(link::kModelCount); ++kind) {
        const Found* cable = nullptr;
        const Found* receiver = nullptr;
        for (const auto& f : all) {
            if (speaksProtocol(f) && link::deviceKindOfRow(f.row) == kind) {
                (link::isReceiverType(f.type) ? receiver : cable) = &f;
            }
        }
        cloud::DeviceVersion device;
        device.modelRow = kind;
        if (cable) {
            device.hasDevice = device.open = true;
            device.version = cable->version;
        } else if (receiver) {
            device.hasDevice = device.open = device.receiver = true;
            // Sends a request to the hardware, which happens only when no cabled interface of this
            // kind was found.
            device.connected = receiverReaches(*receiver);
            // Through a receiver this is the receiver's own release number, not the peripheral's.
            device.version = receiver->version;
        } else {
            continue;
        }
        devices.push_back(device);
    }
    return devices;
}

const char* stateWord(const cloud::CheckedEntry& checked) {
    // Tested before the state, so an entry whose check got no answer is never reported as up to
    // date.
    if (!checked.reached) {
        return "unreachable";
    }
    switch (checked.result.state) {
        case cloud::linestate::kNeedUpdate:
            return "update-available";
        case cloud::linestate::kUpdated:
            return "up-to-date";
        default:
            return "no-answer";
    }
}

// Keeps empty columns visible in the tab-separated output.
std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

int runUpdates(std::ostream& out, std::ostream& err) {
    std::vector<Found> all;
    if (!enumerateCatalogued(all, err)) {
        return kExitDeviceError;
    }
    std::vector<cloud::UpdateEntry> table;
    for (const auto& row : link::modelTable()) {
        table.push_back(cloud::updateEntryOf(row));
    }
    table.back().versionName = cloud::applicationVersionName();
    const auto entries = cloud::collectUpdateEntries(table, presentDeviceVersions(all),
                                                     cloud::readInstalledVersion());
    const std::string baseUrl = cloud::cloudBaseUrl();
    // One deadline for the whole check, as in the settings window.
    const cloud::HttpDeadline deadline = std::chrono::steady_clock::now() + cloud::kCheckDeadline;
    int unreached = 0;
    int unanswered = 0;
    for (const auto& entry : entries) {
        const cloud::CheckedEntry checked =
            cloud::checkEntry(entry, baseUrl, {}, cloud::queryUpdate, deadline);
        unreached += checked.reached ? 0 : 1;
        unanswered += checked.answered ? 0 : 1;
        const auto& r = checked.result;
        out << r.name << '\t' << orDash(r.currentVersionText) << '\t'
            << orDash(r.state == cloud::linestate::kUpdated ? std::string() : r.latestVersionText)
            << '\t' << stateWord(checked) << '\t' << orDash(r.path) << '\n';
    }
    if (unreached > 0) {
        err << "halvexctl: the cloud service at " << baseUrl << " could not be reached\n";
    } else if (unanswered > 0) {
        err << "halvexctl: the cloud service at " << baseUrl << " gave no valid answer for "
            << unanswered << (unanswered == 1 ? " item\n" : " items\n");
    }
    // Whatever was not answered is not known to be up to date.
    return unanswered > 0 ? kExitNoService : kExitOk;
}

}  // namespace

int runCommand(const CtlOptions& options, std::ostream& out, std::ostream& err) {
    if (options.command == Command::Spectrum) {
        // Const and false for the whole run, so runSpectrum() never sees this flag change.
        const std::atomic<bool> never{false};
        return runSpectrum(options, out, err, never);
    }
    if (options.command == Command::List) {
        return runList(out, err);
    }
    if (options.command == Command::Updates) {
        return runUpdates(out, err);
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
        // A failing target does not stop the ones after it. Despite the variable's name, a later
        // failure replaces an earlier one, with no ranking by severity.
        if (const int status = runOn(options, targets[i], out, err); status != kExitOk) {
            worst = status;
        }
    }
    return worst;
}

bool anyCataloguedInterface() {
    std::vector<Found> all;
    std::ostringstream ignored;
    // Enumeration must come first, as it fills the list that empty() then tests. Its error text
    // goes into a stream that is discarded.
    return !enumerateCatalogued(all, ignored) || !all.empty();
}

}  // namespace halvex::ctl
