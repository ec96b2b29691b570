// halvex-udev-rules: writes the udev rules that let the user at the seat open the HID
// interfaces of the catalogued peripherals. Run at build time, so the rules cannot drift
// from the interface table.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "link/catalogue.h"

namespace {

std::string rulesText() {
    // Only the interfaces Halvex opens (the vendor and consumer-control collections of
    // the table's interfaces), never a keyboard's typing interface: a node opened for
    // Halvex must not let any program of the session read keystrokes. usb_id names the
    // USB interface of the hidraw node, which the node's own attributes do not.
    std::string text =
        "# Lets the user at the seat use the HID interfaces Halvex opens on the supported\n"
        "# peripherals, and no other interface of them.\n"
        "ACTION==\"remove\", GOTO=\"halvex_end\"\n"
        "SUBSYSTEM!=\"hidraw\", GOTO=\"halvex_end\"\n"
        "SUBSYSTEMS==\"usb\", IMPORT{builtin}=\"usb_id\"\n";
    std::set<std::tuple<uint16_t, uint16_t, uint16_t>> done;
    for (const auto& slot : halvex::link::interfaceTable()) {
        if (!done.insert({slot.vendorId, slot.productId, slot.interfaceNumber}).second) {
            continue;
        }
        char rule[200];
        std::snprintf(rule, sizeof rule,
                      "ENV{ID_VENDOR_ID}==\"%04x\", ENV{ID_MODEL_ID}==\"%04x\", "
                      "ENV{ID_USB_INTERFACE_NUM}==\"%02x\", TAG+=\"uaccess\"\n",
                      slot.vendorId, slot.productId, slot.interfaceNumber);
        text += rule;
    }
    text += "LABEL=\"halvex_end\"\n";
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
