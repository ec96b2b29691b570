// halvex-udev-rules: writes the udev rules that let the user at the seat open the HID
// interfaces of the catalogued peripherals. Run at build time, so the rules cannot drift
// from the interface table.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>

#include "link/catalogue.h"

namespace {

std::string rulesText() {
    std::string text =
        "# Lets the user at the seat use the HID interfaces of the supported peripherals.\n";
    std::set<std::pair<uint16_t, uint16_t>> done;
    for (const auto& slot : halvex::link::interfaceTable()) {
        if (!done.insert({slot.vendorId, slot.productId}).second) {
            continue;
        }
        char rule[160];
        std::snprintf(rule, sizeof rule,
                      "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"%04x\", "
                      "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                      slot.vendorId, slot.productId);
        text += rule;
    }
    return text;
}

}  // namespace

// Usage: halvex-udev-rules [output file]; standard output without one.
int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: " << argv[0] << " [output file]\n";
        return 2;
    }
    const std::string text = rulesText();
    if (argc == 1) {
        std::cout << text << std::flush;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << argv[0] << ": cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
