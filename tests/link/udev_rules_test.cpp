// The udev rules installed with the program are generated from the interface table at
// build time; this reads the generated file back and holds it against the table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link/catalogue.h"

namespace halvex::link {
namespace {

using IdPair = std::pair<int, int>;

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

TEST(UdevRules, GeneratedRulesGrantEveryCataloguedIdAndNothingElse) {
    std::ifstream file(HALVEX_UDEV_RULES_FILE);
    ASSERT_TRUE(file) << "no generated rules at " << HALVEX_UDEV_RULES_FILE;

    std::vector<IdPair> ruled;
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
        // Every rule is about hidraw nodes and hands them to the user at the seat.
        EXPECT_EQ(value("KERNEL=="), "hidraw*");
        EXPECT_EQ(value("TAG+="), "uaccess");
        const std::string vendor = value("ATTRS{idVendor}==");
        const std::string product = value("ATTRS{idProduct}==");
        // udev compares the sysfs text: four lower-case hexadecimal digits.
        for (const auto& id : {vendor, product}) {
            ASSERT_EQ(id.size(), 4u) << id;
            ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        }
        ruled.emplace_back(std::stoi(vendor, nullptr, 16), std::stoi(product, nullptr, 16));
    }

    std::set<IdPair> catalogued;
    for (const auto& slot : interfaceTable()) {
        catalogued.emplace(slot.vendorId, slot.productId);
    }
    const std::set<IdPair> ruledSet(ruled.begin(), ruled.end());
    EXPECT_EQ(ruled.size(), ruledSet.size()) << "a pair is ruled twice";
    EXPECT_EQ(ruledSet, catalogued);
}

}  // namespace
}  // namespace halvex::link
