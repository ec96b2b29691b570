/*
 * Checks the device tables against each other and against the lookups that search them. Interface
 * rows are identified by index: lookups return that index or -1, partner fields hold it, and
 * deviceKindOfRow turns it into a second index shared by the kind and page tables. The last test
 * goes the other way, plugging emulated peripherals into a HID backend, opening their candidate
 * interfaces and expecting each one to lead back to its row.
 */
#include "link/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "emulator/emulated_backend.h"
#include "emulator/peripherals.h"
#include "link/hid_device.h"
#include "platform/hid_path.h"

namespace halvex::link {
namespace {

// A partner ties the cable row and the receiver row of one peripheral and role together, so
// following it twice must come back to the start. Mouse receiver row 6 has type 6, for example,
// and its partner the mouse's cable type 2.
TEST(Catalogue, PartnersPointBackAndShareTheRole) {
    const auto& t = interfaceTable();
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].connected, 0);
        EXPECT_TRUE(t[i].path.empty());
        if (!t[i].hasPartner) {
            continue;
        }
        const auto& partner = t.at(t[i].partner);
        EXPECT_EQ(partner.partner, i);
        EXPECT_EQ(partner.role, t[i].role);
        EXPECT_EQ(cableType(partner.type), cableType(t[i].type));
        EXPECT_NE(partner.type, t[i].type);
    }
}

TEST(Catalogue, Lookups) {
    struct Case {
        const char* name;
        int got;
        int row;
    };
    // Role 0 marks a command row and 255 a notification row. findCandidateRow has the ids,
    // interface and collection to go by; findInterfaceRow also needs usage page and usage to
    // match, so collection 4 of product 0x1004 is row 8 with 0xFF1C/0x92 but -1 with 0x0C/0x01.
    // Rows run from 0 to 10, so 11 is the first index past the end.
    const Case cases[] = {
        {"keyboard command by markers", findCandidateRow(0x320F, 0x5055, 1, 4), 0},
        {"mouse receiver notification by markers", findCandidateRow(0x320F, 0x221D, 1, 3), 7},
        {"collection 2 is no candidate", findCandidateRow(0x320F, 0x5055, 1, 2), -1},
        {"interface 0 is no candidate", findCandidateRow(0x320F, 0x5055, 0, 4), -1},
        {"headset without a collection", findCandidateRow(0x0C76, 0x1630, 3, 0), 10},
        {"headset with a collection", findCandidateRow(0x0C76, 0x1630, 3, 1), -1},
        {"pad command by usage", findInterfaceRow(0x320F, 0x1004, 1, 4, 0xFF1C, 0x92), 8},
        {"wrong usage", findInterfaceRow(0x320F, 0x1004, 1, 4, 0x0C, 0x01), -1},
        {"mouse receiver command row", findTypeRow(0x320F, 0x221D, 6, 0), 6},
        {"keyboard notification row", findTypeRow(0x320F, 0x5055, 1, 255), 1},
        {"type of another product", findTypeRow(0x320F, 0x5055, 2, 0), -1},
        {"kind of the mouse", findDeviceKind(0x320F, 0x50EF, 2, 0), 0},
        {"kind of the headset", findDeviceKind(0x0C76, 0x1630, 7, 0), 3},
        {"no kind under the receiver's ids", findDeviceKind(0x320F, 0x221D, 6, 0), -1},
        {"kind of the mouse receiver's row", deviceKindOfRow(6), 0},
        {"kind of the keyboard receiver's notification row", deviceKindOfRow(3), 1},
        {"kind of the pad's notification row", deviceKindOfRow(9), 2},
        {"kind of no row", deviceKindOfRow(11), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.row) << c.name;
    }
}

TEST(Catalogue, KindAndPageTablesRunParallel) {
    // One kind index addresses both tables, so reordering just one of them would pair a kind with
    // another kind's page.
    const auto& kinds = deviceKindTable();
    const auto& pages = devicePageTable();
    EXPECT_EQ(kinds[1].kindName, "keyboard");
    EXPECT_EQ(pages[1].pageSkin, "XML\\DeviceXml\\keyboarddevice.xml");
    EXPECT_EQ(kinds[0].kindName, "mouse");
    EXPECT_EQ(pages[0].batteryFlag, 1);
    for (const auto& k : kinds) {
        // Every kind is listed by a command row of the interface table.
        EXPECT_GE(findTypeRow(k.vendorId, k.productId, k.type, k.role), 0) << k.kindName;
    }
    const auto& models = modelTable();
    EXPECT_EQ(models[3].modelCode, "ALL");
    EXPECT_EQ(models[3].category, 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(models[i].modelCode, "ALL");
        EXPECT_FALSE(models[i].brand.empty());
    }
}

// The tables are derived from one definition per kind; these are the slips that a
// definition can still make and that no lookup would notice on its own.
TEST(Catalogue, DerivedTablesHangTogether) {
    const auto& t = interfaceTable();
    const auto& kinds = deviceKindTable();
    std::set<int> kindsReached;
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& s = t[i];
        // No gap: every row is a real interface, found again by its own markers and usage.
        EXPECT_NE(s.vendorId, 0);
        EXPECT_NE(s.productId, 0);
        EXPECT_NE(std::string_view(typeName(s.type)), "unknown");
        // Two rows with the same key cannot both pass here, since one call returns one index.
        // These two lookups therefore catch duplicates as well as missing rows.
        EXPECT_EQ(findInterfaceRow(s.vendorId, s.productId, s.interfaceNumber, s.collection,
                                   s.usagePage, s.usage),
                  static_cast<int>(i));
        EXPECT_EQ(findTypeRow(s.vendorId, s.productId, s.type, s.role), static_cast<int>(i));
        const int kind = deviceKindOfRow(static_cast<int>(i));
        // The kind is used as an index next; -1 cast to size_t would be far out of range, so the
        // test has to stop here.
        ASSERT_GE(kind, 0);
        kindsReached.insert(kind);
        const auto& k = kinds[static_cast<size_t>(kind)];
        EXPECT_EQ(k.type, cableType(s.type));
        // A kind is listed under its cable ids; a receiver row reaches them through its partner.
        const auto& cable = isReceiverType(s.type) ? t.at(s.partner) : s;
        // Row 6 shows the detour: the mouse receiver has product id 0x221D, while its partner and
        // the mouse kind have 0x50EF.
        EXPECT_EQ(k.vendorId, cable.vendorId);
        EXPECT_EQ(k.productId, cable.productId);
    }
    // A kind that no row leads to would leave the set smaller than the table.
    EXPECT_EQ(kindsReached.size(), kinds.size());
}

TEST(Catalogue, EveryKindNamesItsDeviceClass) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"mouse", "TervalinMouseDevice"},
        {"keyboard", "TervalinKeyboardDevice"},
        {"MousePad", "TervalinMousePadDevice"},
        {"HD", "TervalinHS6533Device"},
    };
    const auto& kinds = deviceKindTable();
    // The loop indexes cases by kind, so the sizes must agree before it starts.
    ASSERT_EQ(std::size(cases), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].kindName, cases[i].first);
        EXPECT_EQ(deviceClassName(static_cast<int>(i)), cases[i].second);
    }
    EXPECT_TRUE(deviceClassName(-1).empty());
    EXPECT_TRUE(deviceClassName(static_cast<int>(kinds.size())).empty());
}

// The emulated peripherals present exactly the catalogued interfaces.
TEST(Catalogue, EmulatedPeripheralsMatchTheirRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> typeRole;  // candidates in enumeration order
    };
    // Order counts in these lists: where a peripheral has both, the notification interface is
    // enumerated before the command interface.
    const Case cases[] = {
        {"keyboard", {{1, 255}, {1, 0}}}, {"keyboard-receiver", {{9, 255}, {9, 0}}},
        {"mouse", {{2, 255}, {2, 0}}},    {"mouse-receiver", {{6, 255}, {6, 0}}},
        {"mousepad", {{3, 255}, {3, 0}}}, {"headset", {{7, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<emulator::EmulatedBackend>();
        backend->plug(emulator::makePeripheral(c.name));
        platform::setHidBackend(backend);
        std::vector<std::string> paths;
        ASSERT_TRUE(backend->enumerate(paths));
        std::vector<std::pair<int, int>> found;
        for (const auto& path : paths) {
            const auto parts = platform::parseHidPath(path);
            // The path alone settles candidacy, so other interfaces are skipped without being
            // opened. Usage page and usage are read from the opened device, and the full row
            // lookup has to wait for them.
            if (findCandidateRow(parts.vendorId, parts.productId, parts.interfaceNumber,
                                 parts.collection) < 0) {
                continue;
            }
            CHidDevice hid;
            ASSERT_TRUE(hid.open(path, true, false, true, false));
            const int row = findInterfaceRow(
                hid.attributes().vendorId, hid.attributes().productId, hid.interfaceNumber(),
                hid.collectionNumber(), hid.capabilities().usagePage, hid.capabilities().usage);
            ASSERT_GE(row, 0) << path;
            found.emplace_back(interfaceTable()[row].type, interfaceTable()[row].role);
        }
        EXPECT_EQ(found, c.typeRole);
        platform::setHidBackend(nullptr);
    }
}

}  // namespace
}  // namespace halvex::link
