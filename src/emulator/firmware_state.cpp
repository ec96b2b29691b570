/*
 * Writes the memories listed in kKept as lines of hex digits under a header, and reads them back.
 * Loading finds each memory by its name, so lines may come in another order, and a memory without
 * a line keeps its contents. Sizes are checked against the firmware being loaded, and bytes reach
 * it through mutableRegion only after the whole text has been decoded.
 */
#include "emulator/firmware_state.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace halvex::emulator {

namespace {

// Compared as part of the whole header line, so changing the number makes existing files
// unreadable.
constexpr std::string_view kMagic = "halvex-emulator-state 1";

// The memories that outlive a run; the live frame and the status are not among them.
constexpr std::pair<Region, std::string_view> kKept[] = {
    {Region::Info, "info"},         {Region::Settings, "settings"},
    {Region::KeyTable, "keytable"}, {Region::SecondKeyTable, "secondkeytable"},
    {Region::Colours, "colours"},   {Region::Macros, "macros"},
    {Region::Recoil, "recoil"},
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string saveFirmwareState(const Firmware& firmware) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kMagic);
    text += ' ';
    text += kindName(firmware.kind());
    text += '\n';
    for (const auto& [region, name] : kKept) {
        // An empty memory still gets its name and a space, as with the keyboard's recoil; loading
        // accepts that as zero bytes.
        text += name;
        text += ' ';
        for (uint8_t b : firmware.region(region)) {
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        }
        text += '\n';
    }
    return text;
}

bool loadFirmwareState(Firmware& firmware, std::string_view text, std::string& error) {
    // Takes one line off the front of text. The last line may lack its newline, and a carriage
    // return is dropped so that files with Windows line ends load.
    auto nextLine = [&text]() {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    };
    const std::string header = std::string(kMagic) + ' ' + std::string(kindName(firmware.kind()));
    if (nextLine() != header) {
        error = "not a state file of a " + std::string(kindName(firmware.kind()));
        return false;
    }
    // Decode everything first so that a bad line changes nothing.
    std::vector<std::pair<Region, std::vector<uint8_t>>> decoded;
    while (!text.empty()) {
        const std::string_view line = nextLine();
        if (line.empty()) {
            continue;
        }
        const auto space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        const std::string_view hex =
            space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        const auto* kept = std::find_if(std::begin(kKept), std::end(kKept),
                                        [&](const auto& k) { return k.second == name; });
        if (kept == std::end(kKept)) {
            continue;  // written by a newer version
        }
        const size_t expected = firmware.region(kept->first).size();
        // Besides the size, this rules out an odd digit count, so both indexes in the loop stay in
        // range. The 34-byte info block needs exactly 68 digits.
        if (hex.size() != expected * 2) {
            error = "\"" + std::string(name) + "\" holds " + std::to_string(hex.size() / 2) +
                    " bytes instead of " + std::to_string(expected);
            return false;
        }
        std::vector<uint8_t> bytes(expected);
        for (size_t i = 0; i < expected; ++i) {
            const int hi = hexValue(hex[2 * i]);
            const int lo = hexValue(hex[2 * i + 1]);
            // Tested before the digits are combined, since -1 would otherwise blend into a
            // plausible byte; "a5" gives 10 * 16 + 5 = 165.
            if (hi < 0 || lo < 0) {
                error = "\"" + std::string(name) + "\" is not hexadecimal";
                return false;
            }
            bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        decoded.emplace_back(kept->first, std::move(bytes));
    }
    // The sizes already match, so each copy fills its memory exactly. If a name occurs twice, the
    // later line wins.
    for (auto& [region, bytes] : decoded) {
        std::copy(bytes.begin(), bytes.end(), firmware.mutableRegion(region).begin());
    }
    return true;
}

}  // namespace halvex::emulator
