// One client's conversation: every packet a client may send, whole, as the documentation
// lays it out, with what the server does and answers; the packets that end the
// conversation; packets cut into pieces; and the list of controllers changing under a
// client.
#include <gtest/gtest.h>

#include "sdk/session.h"
#include "sdk_test_support.h"

namespace halvex::sdk {
namespace session_test {

using testing::Concat;
using testing::Hex;
using testing::HexOf;
using testing::PacketOf;
using testing::RecordingHost;

// Two LEDs in zone 0, one in zone 1, two modes.
Controller small(const std::string& name) {
    Controller c;
    c.type = 6;
    c.name = name;
    Mode direct;
    direct.name = "Direct";
    Mode breathing;
    breathing.name = "Breathing";
    c.modes = {direct, breathing};
    Zone z0;
    z0.name = "A";
    z0.ledsCount = 2;
    Zone z1;
    z1.name = "B";
    z1.ledsCount = 1;
    c.zones = {z0, z1};
    c.leds = {{"a", 0}, {"b", 1}, {"c", 2}};
    c.colours.resize(3);
    return c;
}

class SdkSession : public ::testing::Test {
protected:
    void SetUp() override {
        host_.add(7, small("seven"));
        host_.add(9, small("nine"));
        host_.profiles = {"Game", "Work"};
    }
    // Sends `bytes` and returns what came back; `open` tells whether the session stays.
    std::vector<uint8_t> send(Session& s, const std::vector<uint8_t>& bytes, bool& open) {
        std::vector<uint8_t> out;
        open = s.receive(bytes, out);
        return out;
    }
    RecordingHost host_;
};

const char* const kVersion3 = "4F 52 47 42 00000000 28000000 04000000 03000000";

TEST_F(SdkSession, EveryClientPacketAtEveryVersion) {
    struct Case {
        const char* name;
        uint32_t from;  // the versions whose layout the request has
        uint32_t to;
        const char* request;
        const char* call;   // what the host is asked ("@v" the version); "" none
        const char* reply;  // "" none
    };
    const Case cases[] = {
        {"controller count", 0, 5, "4F524742 00000000 00000000 00000000", "",
         "4F524742 00000000 00000000 04000000 02000000"},
        {"client name", 0, 5, "4F524742 00000000 32000000 08000000 416D6269656E7400",
         "named 1 Ambient", ""},
        {"client name without its NUL", 0, 5, "4F524742 00000000 32000000 03000000 414243",
         "named 1 ABC", ""},
        {"update LEDs", 0, 5, "4F524742 01000000 1A040000 0E000000 0E000000 0200 FF000000 00FF0000",
         "colours 1 9 @0 ff0000 00ff00", ""},
        {"update LEDs with more colours than LEDs", 0, 5,
         "4F524742 00000000 1A040000 16000000 16000000 0400 01020300 04050600 07080900 0A0B0C00",
         "colours 1 7 @0 010203 040506 070809", ""},
        {"update zone LEDs", 0, 5,
         "4F524742 00000000 1B040000 0E000000 0E000000 01000000 0100 11223300",
         "colours 1 7 @2 112233", ""},
        {"update single LED", 0, 5, "4F524742 00000000 1C040000 08000000 01000000 AABBCC00",
         "colours 1 7 @1 aabbcc", ""},
        {"set custom mode", 0, 5, "4F524742 01000000 4C040000 00000000", "custom 1 9", ""},
        {"update mode", 0, 2,
         "4F524742 00000000 4D040000 3E000000 3E000000 01000000"
         " 0A00 427265617468696E6700 03000000 51000000 00000000 04000000"
         " 01000000 01000000 02000000 01000000 02000000"
         " 0100 10203000",
         "mode 1 7 #1 @v Breathing speed 2 brightness 0 direction 1 colour mode 2 102030", ""},
        {"update mode", 3, 5,
         "4F524742 00000000 4D040000 4A000000 4A000000 01000000"
         " 0A00 427265617468696E6700 03000000 51000000 00000000 04000000"
         " 00000000 04000000 01000000 01000000 02000000 04000000 01000000 02000000"
         " 0100 10203000",
         "mode 1 7 #1 @v Breathing speed 2 brightness 4 direction 1 colour mode 2 102030", ""},
        {"save mode", 0, 2,
         "4F524742 00000000 4E040000 3A000000 3A000000 01000000"
         " 0A00 427265617468696E6700 03000000 51000000 00000000 04000000"
         " 01000000 01000000 02000000 01000000 02000000"
         " 0000",
         "save 1 7 #1 @v Breathing speed 2 brightness 0 direction 1 colour mode 2", ""},
        {"save mode", 3, 5,
         "4F524742 00000000 4E040000 46000000 46000000 01000000"
         " 0A00 427265617468696E6700 03000000 51000000 00000000 04000000"
         " 00000000 04000000 01000000 01000000 02000000 04000000 01000000 02000000"
         " 0000",
         "save 1 7 #1 @v Breathing speed 2 brightness 4 direction 1 colour mode 2", ""},
        {"resize zone", 0, 5, "4F524742 00000000 E8030000 08000000 01000000 05000000", "", ""},
        {"protocol version", 1, 5, "4F524742 00000000 28000000 04000000 05000000", "",
         "4F524742 00000000 28000000 04000000 05000000"},
        {"profile list", 2, 5, "4F524742 00000000 96000000 00000000", "",
         "4F524742 00000000 96000000 14000000 14000000 0200 0500 47616D6500 0500 576F726B00"},
        {"load profile", 2, 5, "4F524742 00000000 98000000 05000000 47616D6500", "load Game", ""},
        {"save profile", 2, 5, "4F524742 00000000 97000000 04000000 4E657700", "save profile New",
         ""},
        {"delete profile", 2, 5, "4F524742 00000000 99000000 05000000 576F726B00",
         "delete profile Work", ""},
        {"plugin list", 4, 5, "4F524742 00000000 C8000000 00000000", "",
         "4F524742 00000000 C8000000 06000000 06000000 0000"},
        {"plugin packet", 4, 5, "4F524742 00000000 C9000000 04000000 01000000", "", ""},
        {"rescan", 5, 5, "4F524742 00000000 8C000000 00000000", "", ""},
        {"clear segments", 5, 5, "4F524742 01000000 E9030000 04000000 00000000", "", ""},
        {"add segment", 5, 5,
         "4F524742 01000000 EA030000 18000000 18000000 00000000 0200 5300 01000000 00000000"
         " 02000000",
         "", ""},
    };
    for (uint32_t version = 0; version <= kServerVersion; ++version) {
        for (const Case& c : cases) {
            if (version < c.from || version > c.to) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + " at version " + std::to_string(version));
            host_.calls.clear();
            Session session(host_, 1);
            bool open = true;
            if (version > 0) {  // a client of version 0 does not ask
                send(session, PacketOf(0, 40, {static_cast<uint8_t>(version), 0, 0, 0}), open);
            }
            ASSERT_TRUE(open);
            ASSERT_EQ(session.version(), version);
            const std::vector<uint8_t> reply = send(session, Hex(c.request), open);
            EXPECT_TRUE(open) << session.error();
            EXPECT_EQ(HexOf(reply), HexOf(Hex(c.reply)));
            std::string call = c.call;
            if (const size_t at = call.find("@v"); at != std::string::npos) {
                call.replace(at, 2, "v" + std::to_string(version));
            }
            if (!call.empty()) {
                ASSERT_EQ(host_.calls.size(), 1u);
                EXPECT_EQ(host_.calls[0], call);
            } else {
                EXPECT_TRUE(host_.calls.empty()) << host_.calls[0];
            }
        }
    }
}

TEST_F(SdkSession, VersionsAgreeOnTheLowerOne) {
    // A mode as a client of version 2 sends it: no brightness fields.
    const std::vector<uint8_t> mode =
        Hex("3A000000 01000000 0A00 427265617468696E6700 03000000 51000000 00000000 04000000"
            " 01000000 01000000 02000000 01000000 02000000 0000");
    for (const uint32_t client : {2u, 9u}) {
        host_.calls.clear();
        Session session(host_, 1);
        bool open = false;
        const auto reply =
            send(session, PacketOf(0, 40, Hex(client == 2 ? "02000000" : "09000000")), open);
        // The server names its own version; the conversation runs at the lower one.
        EXPECT_EQ(HexOf(reply), HexOf(PacketOf(0, 40, Hex("05000000"))));
        EXPECT_EQ(session.version(), std::min(client, kServerVersion));
        if (client == 2) {
            send(session, PacketOf(0, 1101, mode), open);
            ASSERT_TRUE(open) << session.error();
            ASSERT_EQ(host_.calls.size(), 1u);
            EXPECT_EQ(host_.calls[0],
                      "mode 1 7 #1 v2 Breathing speed 2 brightness 0 direction 1 colour mode 2");
        }
    }
    // Without a version request the client speaks version 0.
    Session silent(host_, 2);
    EXPECT_EQ(silent.version(), 0u);
}

TEST_F(SdkSession, ControllerDataAtTheVersionAsked) {
    Session session(host_, 1);
    bool open = false;
    for (const auto& [body, version] : std::vector<std::pair<std::string, uint32_t>>{
             {"", 0}, {"01000000", 1}, {"04000000", 4}, {"07000000", 5}}) {
        const auto reply = send(session, PacketOf(1, 1, Hex(body)), open);
        ASSERT_TRUE(open);
        std::vector<uint8_t> expected;
        AppendControllerData(expected, 1, host_.describe(9), version);
        EXPECT_EQ(HexOf(reply), HexOf(expected)) << "asked for " << body;
    }
}

TEST_F(SdkSession, HostilePacketsEndTheConversation) {
    struct Case {
        const char* name;
        const char* bytes;
        const char* error;  // a part of the reason
    };
    const Case cases[] = {
        {"wrong magic", "4F524758 00000000 00000000 00000000", "magic"},
        {"size past the limit", "4F524742 00000000 1A040000 FFFFFFFF", "limit"},
        {"size past the limit of a fixed packet", "4F524742 00000000 1C040000 09000000", "limit"},
        {"body below the least", "4F524742 00000000 28000000 02000000 0000", "too short"},
        {"unknown packet id", "4F524742 00000000 39300000 00000000", "not one a client sends"},
        {"a packet only the server sends", "4F524742 00000000 64000000 00000000",
         "not one a client sends"},
        {"a packet of a later version", "4F524742 00000000 0A000000 08000000", "not one"},
        {"controller index out of range", "4F524742 02000000 1A040000 06000000 06000000 0000",
         "controller 2"},
        {"controller data out of range", "4F524742 05000000 01000000 00000000", "controller 5"},
        {"colours cut short", "4F524742 00000000 1A040000 0A000000 0E000000 0200 FF000000",
         "cut short"},
        {"zone out of range", "4F524742 00000000 1B040000 0A000000 0A000000 02000000 0000",
         "zone 2"},
        {"LED out of range", "4F524742 00000000 1C040000 08000000 03000000 FF000000", "LED 3"},
        {"negative LED", "4F524742 00000000 1C040000 08000000 FFFFFFFF FF000000", "LED -1"},
        {"mode out of range",
         "4F524742 00000000 4D040000 3E000000 3E000000 02000000 0200 5800 00000000 00000000"
         " 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
         " 00000000 0000",
         "mode 2"},
        {"mode cut short", "4F524742 00000000 4D040000 0A000000 0A000000 01000000 0500",
         "laid out"},
        {"resize of a missing zone", "4F524742 00000000 E8030000 08000000 05000000 01000000",
         "zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.calls.clear();
        Session session(host_, 1);
        bool open = false;
        send(session, Hex(kVersion3), open);
        const auto reply = send(session, Hex(c.bytes), open);
        EXPECT_FALSE(open);
        EXPECT_NE(session.error().find(c.error), std::string::npos) << session.error();
        EXPECT_TRUE(reply.empty());
        EXPECT_TRUE(host_.calls.empty());
        // Nothing more is taken from it.
        send(session, PacketOf(0, 0, {}), open);
        EXPECT_FALSE(open);
    }
}

TEST_F(SdkSession, AHugeSizeIsRefusedBeforeItsBodyComes) {
    Session session(host_, 1);
    bool open = true;
    // The header alone ends it: no byte of the announced 4 GiB is waited for.
    send(session, Hex("4F524742 00000000 1A040000 FFFFFFFF"), open);
    EXPECT_FALSE(open);
}

TEST_F(SdkSession, PacketsInPiecesAndSeveralInOneRead) {
    const std::vector<uint8_t> stream =
        Concat({Hex(kVersion3), PacketOf(0, 0, {}),
                PacketOf(1, 1050, Hex("0E000000 0200 FF000000 00FF0000")),
                PacketOf(0, 1052, Hex("00000000 01020300"))});
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{17}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        host_.calls.clear();
        Session session(host_, 1);
        std::vector<uint8_t> replies;
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t n = std::min(piece, stream.size() - at);
            ASSERT_TRUE(session.receive(std::span(stream).subspan(at, n), replies));
        }
        EXPECT_EQ(
            HexOf(replies),
            HexOf(Concat({PacketOf(0, 40, Hex("05000000")), PacketOf(0, 0, Hex("02000000"))})));
        EXPECT_EQ(host_.calls, (std::vector<std::string>{"colours 1 9 @0 ff0000 00ff00",
                                                         "colours 1 7 @0 010203"}));
    }
}

TEST_F(SdkSession, ClientsKeepTheListTheyWereGiven) {
    Session session(host_, 1);
    bool open = false;
    send(session, Hex(kVersion3), open);
    send(session, PacketOf(0, 0, {}), open);  // told: 7, 9
    host_.remove(7);
    host_.add(8, small("eight"));  // now: 9, 8
    std::vector<uint8_t> notice;
    session.controllersChanged(notice);
    EXPECT_EQ(HexOf(notice), HexOf(PacketOf(0, 100, {})));
    // Until it asks again, index 1 is still 9 and index 0 the one that went.
    host_.calls.clear();
    send(session, PacketOf(1, 1100, {}), open);
    send(session, PacketOf(0, 1100, {}), open);
    const auto data = send(session, PacketOf(0, 1, Hex("03000000")), open);
    EXPECT_TRUE(open);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"custom 1 9"}));
    // Asked again, the new list counts.
    const auto count = send(session, PacketOf(0, 0, {}), open);
    EXPECT_EQ(HexOf(count), HexOf(PacketOf(0, 0, Hex("02000000"))));
    host_.calls.clear();
    send(session, PacketOf(0, 1100, {}), open);
    send(session, PacketOf(1, 1100, {}), open);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"custom 1 9", "custom 1 8"}));
    // A client of version 0 is not told: it would not know the notice.
    Session old(host_, 2);
    std::vector<uint8_t> none;
    old.controllersChanged(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(SdkSession, ClientNamesAreMadeFitToShow) {
    Session session(host_, 1);
    bool open = false;
    std::vector<uint8_t> body = {'A', '\n', 'B', 0x7F, 'C'};
    body.insert(body.end(), 100, 'x');
    body.push_back(0);
    send(session, PacketOf(0, 50, body), open);
    ASSERT_TRUE(open);
    EXPECT_EQ(session.clientName(), "ABC" + std::string(61, 'x'));
    // Not cut inside a character: 63 bytes, then a two-byte one.
    std::vector<uint8_t> wide(63, 'y');
    wide.push_back(0xC3);
    wide.push_back(0xA9);
    wide.push_back(0);
    send(session, PacketOf(0, 50, wide), open);
    EXPECT_EQ(session.clientName(), std::string(63, 'y'));
}

}  // namespace session_test
}  // namespace halvex::sdk
