// The udev rules installed with the program are generated from the interface table at
// build time; this reads the generated file back and holds it against the table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "link/catalogue.h"

namespace halvex::link {
namespace {

using Interface = std::tuple<int, int, int>;

// `KEY op "value"` terms of one rule line, keyed by key and operator ("KERNEL==").
std::map<std::string, std::string> ruleTerms(const std::string& line) {
    std::map<std::string, std::string> terms;
    std::istringstream in(line);
    std::string term;
    while (std::getline(in, term, ',')) {
        const auto begin = term.find_first_not_of(' ');
        const auto quote = term.find('"');
        if (begin == std::string::npos || quote == std::string::npos || term.back() != '"' ||
            quote + 1 >= term.size()) {
            terms["unparsed"] = term;
            continue;
        }
        terms[term.substr(begin, quote - begin)] = term.substr(quote + 1, term.size() - quote - 2);
    }
    return terms;
}

// Grants name the USB interface (through usb_id's ID_USB_INTERFACE_NUM), so only the
// interfaces Halvex opens are given to the user, never a keyboard's typing interface.
TEST(UdevRules, GeneratedRulesGrantEveryCataloguedInterfaceAndNothingElse) {
    std::ifstream file(HALVEX_UDEV_RULES_FILE);
    ASSERT_TRUE(file) << "no generated rules at " << HALVEX_UDEV_RULES_FILE;

    std::vector<Interface> ruled;
    std::set<std::string> gotos;
    std::set<std::string> labels;
    bool imported = false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        SCOPED_TRACE(line);
        const auto terms = ruleTerms(line);
        auto value = [&terms](const std::string& key) {
            const auto at = terms.find(key);
            return at == terms.end() ? std::string("(absent)") : at->second;
        };
        EXPECT_EQ(value("unparsed"), "(absent)");
        if (terms.count("GOTO=")) {
            gotos.insert(value("GOTO="));
            // Only removals and other subsystems than hidraw skip the rules.
            EXPECT_TRUE(value("ACTION==") == "remove" || value("SUBSYSTEM!=") == "hidraw");
            continue;
        }
        if (terms.count("LABEL=")) {
            labels.insert(value("LABEL="));
            continue;
        }
        if (terms.count("IMPORT{builtin}=")) {
            EXPECT_EQ(value("IMPORT{builtin}="), "usb_id");
            EXPECT_TRUE(ruled.empty()) << "usb_id must come before the grants";
            imported = true;
            continue;
        }
        // Every other rule hands one interface of one device to the user at the seat.
        EXPECT_EQ(value("TAG+="), "uaccess");
        EXPECT_EQ(terms.size(), 4u);
        const std::string vendor = value("ENV{ID_VENDOR_ID}==");
        const std::string product = value("ENV{ID_MODEL_ID}==");
        const std::string iface = value("ENV{ID_USB_INTERFACE_NUM}==");
        // udev compares the texts usb_id sets: lower-case hexadecimal digits.
        for (const auto& [id, digits] : {std::pair{vendor, 4u}, {product, 4u}, {iface, 2u}}) {
            ASSERT_EQ(id.size(), digits) << id;
            ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        }
        ruled.emplace_back(std::stoi(vendor, nullptr, 16), std::stoi(product, nullptr, 16),
                           std::stoi(iface, nullptr, 16));
    }
    EXPECT_TRUE(imported);
    EXPECT_EQ(gotos, labels) << "every jump needs its label";

    std::set<Interface> catalogued;
    for (const auto& slot : interfaceTable()) {
        catalogued.emplace(slot.vendorId, slot.productId, slot.interfaceNumber);
    }
    const std::set<Interface> ruledSet(ruled.begin(), ruled.end());
    EXPECT_EQ(ruled.size(), ruledSet.size()) << "an interface is ruled twice";
    EXPECT_EQ(ruledSet, catalogued);
    // The keyboards type on interface 0, which Halvex never opens.
    for (const auto& [vendor, product, iface] : ruledSet) {
        EXPECT_NE(iface, 0) << std::hex << vendor << ":" << product;
    }
}

}  // namespace
}  // namespace halvex::link
