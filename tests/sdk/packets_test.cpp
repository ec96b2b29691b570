// The packets the server sends, for every protocol version, against byte tables written
// from the protocol's documentation: each row is one row of its tables, with the version
// that brought the field.
#include <gtest/gtest.h>

#include "sdk/controller.h"
#include "sdk/packets.h"
#include "sdk_test_support.h"

namespace halvex::sdk {
namespace packets_test {

using testing::Hex;
using testing::HexOf;
using testing::PacketOf;

struct Row {
    uint32_t since;  // the first version with the field
    const char* hex;
    const char* field;
};

// The device data block of the sample controller below.
const Row kDeviceData[] = {
    {0, "05 00 00 00", "type: keyboard"},
    {0, "02 00 4B 00", "name \"K\""},
    {1, "02 00 56 00", "vendor \"V\""},
    {0, "02 00 44 00", "description \"D\""},
    {0, "02 00 31 00", "version \"1\""},
    {0, "01 00 00", "serial \"\""},
    {0, "02 00 4C 00", "location \"L\""},
    {0, "02 00", "num_modes"},
    {0, "01 00 00 00", "active_mode"},
    // mode 0
    {0, "07 00 44 69 72 65 63 74 00", "mode_name \"Direct\""},
    {0, "FE 00 00 00", "mode_value"},
    {0, "20 00 00 00", "mode_flags: per-LED colours"},
    {0, "00 00 00 00", "mode_speed_min"},
    {0, "00 00 00 00", "mode_speed_max"},
    {3, "00 00 00 00", "mode_brightness_min"},
    {3, "00 00 00 00", "mode_brightness_max"},
    {0, "00 00 00 00", "mode_colors_min"},
    {0, "00 00 00 00", "mode_colors_max"},
    {0, "00 00 00 00", "mode_speed"},
    {3, "00 00 00 00", "mode_brightness"},
    {0, "00 00 00 00", "mode_direction"},
    {0, "01 00 00 00", "mode_color_mode: per LED"},
    {0, "00 00", "mode_num_colors"},
    // mode 1
    {0, "02 00 4D 00", "mode_name \"M\""},
    {0, "03 00 00 00", "mode_value"},
    {0, "51 00 00 00", "mode_flags: speed, brightness, mode-specific colour"},
    {0, "00 00 00 00", "mode_speed_min"},
    {0, "04 00 00 00", "mode_speed_max"},
    {3, "00 00 00 00", "mode_brightness_min"},
    {3, "04 00 00 00", "mode_brightness_max"},
    {0, "01 00 00 00", "mode_colors_min"},
    {0, "01 00 00 00", "mode_colors_max"},
    {0, "02 00 00 00", "mode_speed"},
    {3, "03 00 00 00", "mode_brightness"},
    {0, "01 00 00 00", "mode_direction: right"},
    {0, "02 00 00 00", "mode_color_mode: mode specific"},
    {0, "01 00", "mode_num_colors"},
    {0, "10 20 30 00", "mode_colors"},
    {0, "02 00", "num_zones"},
    // zone 0: one LED in a row, no matrix
    {0, "02 00 41 00", "zone_name \"A\""},
    {0, "01 00 00 00", "zone_type: linear"},
    {0, "01 00 00 00", "zone_leds_min"},
    {0, "01 00 00 00", "zone_leds_max"},
    {0, "01 00 00 00", "zone_leds_count"},
    {0, "00 00", "zone_matrix_len: no matrix"},
    {4, "00 00", "num_segments"},
    {5, "00 00 00 00", "zone_flags"},
    // zone 1: two LEDs in a matrix of one row, three places
    {0, "02 00 42 00", "zone_name \"B\""},
    {0, "02 00 00 00", "zone_type: matrix"},
    {0, "02 00 00 00", "zone_leds_min"},
    {0, "02 00 00 00", "zone_leds_max"},
    {0, "02 00 00 00", "zone_leds_count"},
    {0, "14 00", "zone_matrix_len: 8 + 3 x 4"},
    {0, "01 00 00 00", "matrix_map_height"},
    {0, "03 00 00 00", "matrix_map_width"},
    {0, "00 00 00 00 FF FF FF FF 01 00 00 00", "matrix_map_data"},
    {4, "00 00", "num_segments"},
    {5, "00 00 00 00", "zone_flags"},
    {0, "03 00", "num_leds"},
    {0, "02 00 61 00 07 00 00 00", "LED \"a\", value 7"},
    {0, "02 00 62 00 08 00 00 00", "LED \"b\", value 8"},
    {0, "02 00 63 00 09 00 00 00", "LED \"c\", value 9"},
    {0, "03 00", "num_colors"},
    {0, "01 02 03 00 04 05 06 00 07 08 09 00", "colors"},
    {5, "00 00", "num_led_display_names"},
    {5, "01 00 00 00", "flags: local"},
};

Controller sample() {
    Controller c;
    c.type = 5;
    c.name = "K";
    c.vendor = "V";
    c.description = "D";
    c.version = "1";
    c.location = "L";
    Mode direct;
    direct.name = "Direct";
    direct.value = 0xFE;
    direct.flags = 0x20;
    direct.colourMode = 1;
    Mode m;
    m.name = "M";
    m.value = 3;
    m.flags = 0x51;
    m.speedMax = 4;
    m.brightnessMax = 4;
    m.coloursMin = 1;
    m.coloursMax = 1;
    m.speed = 2;
    m.brightness = 3;
    m.direction = 1;
    m.colourMode = 2;
    m.colours = {{0x10, 0x20, 0x30}};
    c.modes = {direct, m};
    c.activeMode = 1;
    Zone a;
    a.name = "A";
    a.type = 1;
    a.ledsCount = 1;
    Zone b;
    b.name = "B";
    b.type = 2;
    b.ledsCount = 2;
    b.matrix = MatrixMap{1, 3, {0, kNoLed, 1}};
    c.zones = {a, b};
    c.leds = {{"a", 7}, {"b", 8}, {"c", 9}};
    c.colours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    c.flags = 1;
    return c;
}

std::vector<uint8_t> deviceDataAt(uint32_t version) {
    std::vector<uint8_t> data;
    for (const Row& row : kDeviceData) {
        if (row.since <= version) {
            const auto bytes = Hex(row.hex);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }
    return data;
}

TEST(SdkPackets, ControllerDataHasTheFieldsOfEachVersion) {
    for (uint32_t version = 0; version <= kServerVersion; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const std::vector<uint8_t> data = deviceDataAt(version);
        // data_size counts the whole body, its own four bytes included.
        std::vector<uint8_t> body;
        const auto size = static_cast<uint32_t>(data.size() + 4);
        for (int i = 0; i < 4; ++i) {
            body.push_back(static_cast<uint8_t>(size >> (8 * i)));
        }
        body.insert(body.end(), data.begin(), data.end());
        std::vector<uint8_t> out;
        AppendControllerData(out, 2, sample(), version);
        EXPECT_EQ(HexOf(out), HexOf(PacketOf(2, 1, body)));
    }
    // The versions differ where the documentation says they do.
    EXPECT_EQ(deviceDataAt(1).size(), deviceDataAt(0).size() + 4);       // vendor
    EXPECT_EQ(deviceDataAt(3).size(), deviceDataAt(2).size() + 2 * 12);  // mode brightness
    EXPECT_EQ(deviceDataAt(4).size(), deviceDataAt(3).size() + 2 * 2);   // segments
    EXPECT_EQ(deviceDataAt(5).size(), deviceDataAt(4).size() + 2 * 4 + 6);
}

TEST(SdkPackets, ServerPackets) {
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        const char* hex;
    };
    const auto packet = [](auto append) {
        std::vector<uint8_t> out;
        append(out);
        return out;
    };
    const Case cases[] = {
        {"controller count 3", packet([](auto& out) { AppendControllerCount(out, 3); }),
         "4F 52 47 42  00 00 00 00  00 00 00 00  04 00 00 00  03 00 00 00"},
        {"protocol version 5", packet([](auto& out) { AppendProtocolVersion(out, 5); }),
         "4F 52 47 42  00 00 00 00  28 00 00 00  04 00 00 00  05 00 00 00"},
        {"device list updated", packet([](auto& out) { AppendDeviceListUpdated(out); }),
         "4F 52 47 42  00 00 00 00  64 00 00 00  00 00 00 00"},
        {"profile list \"A\", \"Game\"", packet([](auto& out) {
             AppendProfileList(out, {"A", "Game"});
         }),
         "4F 52 47 42  00 00 00 00  96 00 00 00  11 00 00 00"
         "  11 00 00 00  02 00  02 00 41 00  05 00 47 61 6D 65 00"},
        {"empty profile list", packet([](auto& out) { AppendProfileList(out, {}); }),
         "4F 52 47 42  00 00 00 00  96 00 00 00  06 00 00 00  06 00 00 00  00 00"},
        {"plugin list without plugins", packet([](auto& out) { AppendPluginList(out); }),
         "4F 52 47 42  00 00 00 00  C8 00 00 00  06 00 00 00  06 00 00 00  00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexOf(c.packet), HexOf(Hex(c.hex))) << c.name;
    }
}

TEST(SdkPackets, HeaderNeedsTheMagic) {
    Header h;
    ASSERT_TRUE(ReadHeader(
        std::span<const uint8_t, 16>(Hex("4F 52 47 42 02 00 00 00 1A 04 00 00 1E 00 00 00")), h));
    EXPECT_EQ(h.device, 2u);
    EXPECT_EQ(h.id, 1050u);
    EXPECT_EQ(h.size, 30u);
    EXPECT_FALSE(ReadHeader(
        std::span<const uint8_t, 16>(Hex("4F 52 47 43 02 00 00 00 1A 04 00 00 1E 00 00 00")), h));
}

TEST(SdkPackets, ModesAsClientsSendThemBack) {
    // A mode in the layout of versions 0-2 and of 3 on, with one colour.
    const std::vector<uint8_t> early =
        Hex("02 00 4D 00  03 00 00 00  51 00 00 00  00 00 00 00  04 00 00 00"
            "  01 00 00 00  01 00 00 00  02 00 00 00  00 00 00 00  02 00 00 00"
            "  01 00  10 20 30 00");
    const std::vector<uint8_t> late =
        Hex("02 00 4D 00  03 00 00 00  51 00 00 00  00 00 00 00  04 00 00 00"
            "  00 00 00 00  04 00 00 00  01 00 00 00  01 00 00 00  02 00 00 00"
            "  03 00 00 00  00 00 00 00  02 00 00 00  01 00  10 20 30 00");
    for (uint32_t version = 0; version <= kServerVersion; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const std::vector<uint8_t>& bytes = version >= 3 ? late : early;
        Mode m;
        WireReader r(bytes);
        ASSERT_TRUE(ReadMode(r, version, m));
        EXPECT_EQ(r.left(), 0u);
        EXPECT_EQ(m.name, "M");
        EXPECT_EQ(m.value, 3);
        EXPECT_EQ(m.flags, 0x51u);
        EXPECT_EQ(m.speedMax, 4u);
        EXPECT_EQ(m.speed, 2u);
        EXPECT_EQ(m.brightness, version >= 3 ? 3u : 0u);
        EXPECT_EQ(m.direction, 0u);
        EXPECT_EQ(m.colourMode, 2u);
        ASSERT_EQ(m.colours.size(), 1u);
        EXPECT_EQ(m.colours[0], (Colour{0x10, 0x20, 0x30}));
        // What the server sends of a mode reads back the same.
        std::vector<uint8_t> written;
        WireWriter w(written);
        WriteMode(w, m, version);
        EXPECT_EQ(HexOf(written), HexOf(bytes));
        // Cut anywhere, it does not read.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            WireReader shorter(std::span<const uint8_t>(bytes).first(cut));
            Mode partial;
            EXPECT_FALSE(ReadMode(shorter, version, partial)) << "cut at " << cut;
        }
    }
}

TEST(SdkPackets, TextsAreSentWithTheirNul) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    w.text("ab");
    w.text("");
    w.text(std::string("x\0y", 3));  // a NUL ends the text
    EXPECT_EQ(HexOf(out), "03 00 61 62 00 01 00 00 02 00 78 00");
    const std::vector<uint8_t> two = Hex("03 00 61 62 00  05 00 63 00 7A 7A 7A");
    WireReader r(two);
    std::string a;
    std::string b;
    ASSERT_TRUE(r.text(a, 16));
    ASSERT_TRUE(r.text(b, 16));
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, "c");  // up to the NUL of its five bytes
    const std::vector<uint8_t> five = Hex("05 00 61 62 63 64 00");
    WireReader tooLong(five);
    EXPECT_FALSE(tooLong.text(a, 4));
    const std::vector<uint8_t> cut = Hex("09 00 61 62 00");
    WireReader past(cut);
    EXPECT_FALSE(past.text(a, 16));
}

}  // namespace packets_test
}  // namespace halvex::sdk
