// The SDK server in the window over the emulated devices, driven by a client written
// here over a plain socket: the controllers it lists, the keyboard's keys set in the
// direct mode and what reaches the emulated keyboard, a firmware effect in the settings
// block, a device unplugged during a session, packets that break the rules, and the
// limit of clients.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <deque>

#include "app/device_control.h"
#include "app/sdk_service.h"
#include "devices/keyboard_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "emulator/firmware.h"
#include "profile/keyboard_profiledata.h"
#include "sdk_frames.h"
#include "support/window_fixture.h"

namespace halvex::app {
namespace sdk_server_test {

constexpr int kKeyboardKind = 1;

// One packet as the documentation lays it out.
struct Packet {
    uint32_t device = 0;
    uint32_t id = 0;
    std::vector<uint8_t> body;
};

// What a client learns of a controller, read by this test's own reading of the
// documentation's tables.
struct SeenZone {
    std::string name;
    int32_t type = 0;
    uint32_t leds = 0;
    uint32_t matrixHeight = 0;
    uint32_t matrixWidth = 0;
};
struct SeenMode {
    std::string name;
    int32_t value = 0;
    uint32_t flags = 0;
};
struct SeenController {
    int32_t type = -1;
    std::string name;
    std::string vendor;
    std::string location;
    std::vector<SeenMode> modes;
    int32_t activeMode = -1;
    std::vector<SeenZone> zones;
    std::vector<std::string> leds;
    size_t colours = 0;
    bool whole = false;  // every byte read, none left over
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : b_(bytes) {}
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return v;
    }
    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    std::string text() {
        const uint16_t n = u16();
        std::string s;
        for (uint16_t i = 0; i < n; ++i) {
            const uint8_t c = byte();
            if (i + 1 < n) {
                s += static_cast<char>(c);
            } else {
                ok_ = ok_ && c == 0;  // the closing NUL
            }
        }
        return s;
    }
    void skip(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            byte();
        }
    }
    bool done() const { return ok_ && at_ == b_.size(); }

private:
    uint8_t byte() {
        if (at_ >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return b_[at_++];
    }
    const std::vector<uint8_t>& b_;
    size_t at_ = 0;
    bool ok_ = true;
};

SeenController readController(const std::vector<uint8_t>& body, uint32_t version) {
    Reader r(body);
    SeenController c;
    r.u32();  // data_size
    c.type = static_cast<int32_t>(r.u32());
    c.name = r.text();
    if (version >= 1) {
        c.vendor = r.text();
    }
    r.text();  // description
    r.text();  // version
    r.text();  // serial
    c.location = r.text();
    const uint16_t modes = r.u16();
    c.activeMode = static_cast<int32_t>(r.u32());
    for (uint16_t m = 0; m < modes; ++m) {
        SeenMode mode;
        mode.name = r.text();
        mode.value = static_cast<int32_t>(r.u32());
        mode.flags = r.u32();
        r.skip(4 * (version >= 3 ? 10 : 7));  // the ranges and values
        r.skip(4 * r.u16());                  // its colours
        c.modes.push_back(mode);
    }
    const uint16_t zones = r.u16();
    for (uint16_t z = 0; z < zones; ++z) {
        SeenZone zone;
        zone.name = r.text();
        zone.type = static_cast<int32_t>(r.u32());
        r.u32();
        r.u32();
        zone.leds = r.u32();
        if (const uint16_t matrix = r.u16(); matrix > 0) {
            zone.matrixHeight = r.u32();
            zone.matrixWidth = r.u32();
            r.skip(matrix - 8u);
        }
        if (version >= 4) {
            EXPECT_EQ(r.u16(), 0u) << "segments";
        }
        if (version >= 5) {
            r.u32();  // flags
        }
        c.zones.push_back(zone);
    }
    const uint16_t leds = r.u16();
    for (uint16_t i = 0; i < leds; ++i) {
        c.leds.push_back(r.text());
        r.u32();
    }
    c.colours = r.u16();
    r.skip(4 * c.colours);
    if (version >= 5) {
        for (uint16_t n = r.u16(); n > 0; --n) {
            r.text();
        }
        r.u32();
    }
    c.whole = r.done();
    return c;
}

std::vector<uint8_t> le32(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> b;
    for (const uint32_t v : values) {
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    return b;
}

// A client over a plain socket on the test's thread: the server answers on the same
// thread, so every wait keeps the event loop going.
class WireClient {
public:
    bool connectTo(uint16_t port) {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; },
                               3000);
    }
    void sendRaw(const std::vector<uint8_t>& bytes) {
        socket_.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size()));
        socket_.flush();
    }
    void send(uint32_t device, uint32_t id, const std::vector<uint8_t>& body = {}) {
        std::vector<uint8_t> p = {'O', 'R', 'G', 'B'};
        const auto head = le32({device, id, static_cast<uint32_t>(body.size())});
        p.insert(p.end(), head.begin(), head.end());
        p.insert(p.end(), body.begin(), body.end());
        sendRaw(p);
    }
    // The next packet, or none within `ms`.
    std::optional<Packet> next(int ms = 3000) {
        // Either way the queue says what came.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                take();
                return !packets_.empty() || socket_.state() != QAbstractSocket::ConnectedState;
            },
            ms));
        take();
        if (packets_.empty()) {
            return std::nullopt;
        }
        Packet p = std::move(packets_.front());
        packets_.pop_front();
        return p;
    }
    // The next packet of id `id`, others skipped.
    std::optional<Packet> expect(uint32_t id, int ms = 3000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            auto p = next(std::max(0, static_cast<int>(ms - clock.elapsed())));
            if (!p || p->id == id) {
                return p;
            }
        }
        return std::nullopt;
    }
    bool closedByServer(int ms = 3000) {
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                               ms);
    }
    void handshake(uint32_t version, const std::string& name) {
        send(0, 40, le32({version}));
        const auto reply = expect(40);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, le32({5}));
        std::vector<uint8_t> body(name.begin(), name.end());
        body.push_back(0);
        send(0, 50, body);
    }
    uint32_t count() {
        send(0, 0);
        const auto reply = expect(0);
        return reply && reply->body.size() == 4 ? Reader(reply->body).u32() : 0;
    }
    SeenController controller(uint32_t index, uint32_t version) {
        send(index, 1, le32({version}));
        const auto reply = expect(1);
        if (!reply) {
            ADD_FAILURE() << "no controller data for " << index;
            return {};
        }
        EXPECT_EQ(reply->device, index);
        return readController(reply->body, version);
    }
    void setAll(uint32_t index, size_t leds, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> body = le32({static_cast<uint32_t>(4 + 2 + 4 * leds)});
        body.push_back(static_cast<uint8_t>(leds));
        body.push_back(static_cast<uint8_t>(leds >> 8));
        for (size_t i = 0; i < leds; ++i) {
            body.insert(body.end(), {r, g, b, 0});
        }
        send(index, 1050, body);
    }
    // LED i of the controller takes colours[i].
    void setLeds(uint32_t index, const std::vector<std::array<uint8_t, 3>>& colours) {
        std::vector<uint8_t> body = le32({static_cast<uint32_t>(4 + 2 + 4 * colours.size())});
        body.push_back(static_cast<uint8_t>(colours.size()));
        body.push_back(static_cast<uint8_t>(colours.size() >> 8));
        for (const auto& c : colours) {
            body.insert(body.end(), {c[0], c[1], c[2], 0});
        }
        send(index, 1050, body);
    }
    // A packet whose body is a name (client name, profiles).
    void sendName(uint32_t id, const std::string& name) {
        std::vector<uint8_t> body(name.begin(), name.end());
        body.push_back(0);
        send(0, id, body);
    }
    std::vector<std::string> profiles() {
        send(0, 150);
        const auto reply = expect(150);
        std::vector<std::string> names;
        if (!reply) {
            ADD_FAILURE() << "no profile list";
            return names;
        }
        Reader r(reply->body);
        EXPECT_EQ(r.u32(), reply->body.size());
        for (uint16_t n = r.u16(); n > 0; --n) {
            names.push_back(r.text());
        }
        EXPECT_TRUE(r.done());
        return names;
    }
    void close() { socket_.disconnectFromHost(); }

private:
    void take() {
        const QByteArray got = socket_.readAll();
        buffer_.insert(buffer_.end(), got.begin(), got.end());
        while (buffer_.size() >= 16) {
            const uint32_t size =
                Reader(std::vector<uint8_t>(buffer_.begin() + 12, buffer_.begin() + 16)).u32();
            if (buffer_.size() < 16 + size) {
                break;
            }
            EXPECT_EQ(std::string(buffer_.begin(), buffer_.begin() + 4), "ORGB");
            std::vector<uint8_t> head(buffer_.begin(), buffer_.begin() + 16);
            Reader r(head);
            r.u32();
            Packet p;
            p.device = r.u32();
            p.id = r.u32();
            p.body.assign(buffer_.begin() + 16, buffer_.begin() + 16 + size);
            buffer_.erase(buffer_.begin(), buffer_.begin() + 16 + size);
            packets_.push_back(std::move(p));
        }
    }
    QTcpSocket socket_;
    std::vector<uint8_t> buffer_;
    std::deque<Packet> packets_;
};

class SdkServerTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        for (const char* name : {"keyboard", "mouse", "mousepad", "headset"}) {
            ASSERT_TRUE(emu_->plug(name)) << name;
        }
        settle();
        waitForDeviceWork();
        sdk_ = window_->sdkService();
        ASSERT_TRUE(sdk_);
        EXPECT_FALSE(sdk_->listening());  // off until asked for
        ASSERT_TRUE(sdk_->start({QStringLiteral("127.0.0.1"), 0})) << sdk_->error().toStdString();
        port_ = sdk_->port();
    }
    devices::CTervalinKeyboardDevice* keyboard() {
        return qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(kKeyboardKind));
    }
    // The index of the controller of `type` among `count`.
    uint32_t indexOf(WireClient& client, int32_t type, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if (client.controller(i, 5).type == type) {
                return i;
            }
        }
        ADD_FAILURE() << "no controller of type " << type;
        return 0;
    }
    // The frame the emulated keyboard shows when every key with a light has `colour`.
    std::vector<uint8_t> keyboardFrameOf(std::array<uint8_t, 3> colour) {
        return sdk_testing::KeyboardFrameOf(emu_->keyboard(), colour);
    }
    std::vector<uint8_t> keyboardLeds() { return sdk_testing::KeyboardLeds(emu_->keyboard()); }
    std::vector<uint8_t> shownFrame() { return emu_->keyboard().region(emulator::Region::Frame); }
    QString panelClient() {
        auto* panel = keyboard()->lightPanel();
        QWidget* layout = panel ? panel->findChild<QWidget*>("light_external_layout") : nullptr;
        QWidget* label =
            panel ? panel->findChild<QWidget*>("light_external_client_label") : nullptr;
        if (!layout || !label || layout->isHidden()) {
            return {};
        }
        return label->property("text").toString();
    }

    SdkService* sdk_ = nullptr;
    uint16_t port_ = 0;
};

TEST_F(SdkServerTest, ListsTheDevicesAndSetsEveryKeyInDirectMode) {
    EXPECT_EQ(sdk_->address(), QStringLiteral("127.0.0.1"));
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "raw test client");
    ASSERT_EQ(client.count(), 4u);

    std::map<int32_t, SeenController> seen;
    for (uint32_t i = 0; i < 4; ++i) {
        const SeenController c = client.controller(i, 5);
        EXPECT_TRUE(c.whole) << c.name;
        EXPECT_EQ(c.vendor, "Ulvaro");
        EXPECT_FALSE(c.location.empty());
        ASSERT_FALSE(c.modes.empty());
        EXPECT_EQ(c.modes[0].name, "Direct");
        EXPECT_EQ(c.colours, c.leds.size());
        size_t inZones = 0;
        for (const SeenZone& z : c.zones) {
            inZones += z.leds;
        }
        EXPECT_EQ(inZones, c.leds.size()) << c.name;
        seen[c.type] = c;
    }
    ASSERT_EQ(seen.size(), 4u);  // keyboard, mouse, mouse mat, headset
    const SeenController& kb = seen[5];
    ASSERT_EQ(kb.zones.size(), 1u);
    EXPECT_EQ(kb.zones[0].type, 2);  // a matrix of the keys
    EXPECT_EQ(kb.zones[0].matrixHeight, 6u);
    EXPECT_EQ(kb.zones[0].matrixWidth, 23u);
    const std::vector<uint8_t> map = keyboardLeds();
    EXPECT_EQ(kb.leds.size(),
              static_cast<size_t>(
                  std::count_if(map.begin(), map.end(), [](uint8_t led) { return led != 0xFF; })));
    EXPECT_NE(std::find(kb.leds.begin(), kb.leds.end(), "Key: Esc"), kb.leds.end());
    EXPECT_EQ(seen[6].leds.size(), 15u);
    EXPECT_EQ(seen[6].zones.size(), 3u);
    EXPECT_EQ(seen[7].leds.size(), 15u);
    EXPECT_EQ(seen[8].leds.size(), 13u);

    const uint32_t index = indexOf(client, 5, 4);
    const profile::LightInfoRecord own = keyboard()->basicProfile()->ReadLightInfo();
    const uint64_t framesBefore = emu_->keyboard().framesShown();
    client.send(index, 1100);  // set custom mode: Direct
    client.setAll(index, kb.leds.size(), 0x12, 0x34, 0x56);
    const std::vector<uint8_t> wanted = keyboardFrameOf({0x12, 0x34, 0x56});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == wanted; }, 3000));
    EXPECT_GT(emu_->keyboard().framesShown(), framesBefore);
    // The keyboard is in its host-driven mode; the window says who drives it; the
    // profile keeps the keyboard's own effect.
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::blocklight::kMode],
              devices::kHostDrivenCode);
    EXPECT_EQ(panelClient(), QStringLiteral("raw test client"));
    EXPECT_EQ(client.controller(index, 5).activeMode, 0);

    // A burst of colours: the keyboard gets frames at its pace, the newest last.
    const uint64_t burstStart = emu_->keyboard().framesShown();
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 100; ++i) {
        client.setAll(index, kb.leds.size(), static_cast<uint8_t>(i), 0, 0);
    }
    const std::vector<uint8_t> last = keyboardFrameOf({100, 0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == last; }, 3000));
    QTest::qWait(100);
    const uint64_t frames = emu_->keyboard().framesShown() - burstStart;
    // One frame each 10 ms at most (by cable), far fewer than the 100 updates.
    EXPECT_LE(frames, static_cast<uint64_t>(clock.elapsed() / 10 + 2));
    EXPECT_LT(frames, 100u);

    // The client leaves: the keyboard's own effect comes back.
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keyboard()->directActive(); }, 3000));
    waitForDeviceWork();
    const auto codes = keyboard()->lightingModeCodes();
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::blocklight::kMode],
              devices::ModeToCode(own.selectItem, codes));
    EXPECT_EQ(panelClient(), QString());
    EXPECT_EQ(keyboard()->basicProfile()->ReadLightInfo(), own);
}

TEST_F(SdkServerTest, AFirmwareModeIsWrittenAndKept) {
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(3, "mode client");
    const uint32_t index = indexOf(client, 5, client.count());
    const SeenController kb = client.controller(index, 3);
    const auto breathing = std::find_if(kb.modes.begin(), kb.modes.end(),
                                        [](const SeenMode& m) { return m.name == "Breathing"; });
    ASSERT_NE(breathing, kb.modes.end());
    const auto mode = static_cast<uint32_t>(breathing - kb.modes.begin());
    // Update mode at version 3: speed 1, brightness 2, the colour 20 40 60.
    std::vector<uint8_t> body = le32({0, mode});
    const std::string name = "Breathing";
    body.push_back(static_cast<uint8_t>(name.size() + 1));
    body.push_back(0);
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    const auto fields = le32(
        {static_cast<uint32_t>(breathing->value), breathing->flags, 0, 4, 0, 4, 1, 1, 1, 2, 0, 2});
    body.insert(body.end(), fields.begin(), fields.end());
    body.insert(body.end(), {1, 0, 0x20, 0x40, 0x60, 0});
    const auto size = le32({static_cast<uint32_t>(body.size())});
    std::copy(size.begin(), size.end(), body.begin());
    client.send(index, 1101, body);

    const auto block = [&] { return emu_->keyboard().settingsBlock(0); };
    const auto codes = keyboard()->lightingModeCodes();
    const int position = static_cast<int>(
        std::find_if(keyboard()->lists().modes.begin(), keyboard()->lists().modes.end(),
                     [](const devices::LightMode& m) { return m.name == "kb_light_mode_3"; }) -
        keyboard()->lists().modes.begin());
    using namespace devices::blocklight;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto b = block();
            return b[kMode] == devices::ModeToCode(position, codes) && b[kBrightness] == 2 &&
                   b[kSpeed] == 3 && b[kRed] == 0x20 && b[kGreen] == 0x40 && b[kBlue] == 0x60;
        },
        3000))
        << "block";
    waitForDeviceWork();
    // In the profile, and so in its file.
    const profile::LightInfoRecord light = keyboard()->basicProfile()->ReadLightInfo();
    EXPECT_EQ(light.selectItem, position);
    EXPECT_EQ(light.speed, 1);
    EXPECT_EQ(light.light, 2);
    profile::CKeyboardProfiledata reread;
    ASSERT_FALSE(reread.LoadProfile(keyboard()->profileName()).isNull());
    EXPECT_EQ(reread.ReadLightInfo().selectItem, position);
    EXPECT_EQ(client.controller(index, 3).activeMode, static_cast<int32_t>(mode));
}

TEST_F(SdkServerTest, UnpluggingADeviceTellsTheClients) {
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "hot-plug client");
    ASSERT_EQ(client.count(), 4u);
    ASSERT_TRUE(emu_->unplug("mouse"));
    ASSERT_TRUE(client.expect(100, 5000)) << "no device-list-updated";
    EXPECT_EQ(client.count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NE(client.controller(i, 5).type, 6);
    }
    // And when it comes back.
    ASSERT_TRUE(emu_->plug("mouse"));
    ASSERT_TRUE(client.expect(100, 5000));
    EXPECT_EQ(client.count(), 4u);
}

TEST_F(SdkServerTest, ABrokenPacketClosesOnlyItsConnection) {
    WireClient good;
    WireClient bad;
    ASSERT_TRUE(good.connectTo(port_));
    ASSERT_TRUE(bad.connectTo(port_));
    good.handshake(5, "good client");
    const uint32_t index = indexOf(good, 5, good.count());
    good.send(index, 1100);
    struct Hostile {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> wrongMagic = {'O', 'R', 'G', 'X', 0, 0, 0, 0,
                                             0,   0,   0,   0,   0, 0, 0, 0};
    std::vector<uint8_t> huge = {'O', 'R', 'G', 'B'};
    const auto hugeHead = le32({0, 1050, 0x7FFFFFFF});
    huge.insert(huge.end(), hugeHead.begin(), hugeHead.end());
    std::vector<uint8_t> unknown = {'O', 'R', 'G', 'B'};
    const auto unknownHead = le32({0, 4242, 0});
    unknown.insert(unknown.end(), unknownHead.begin(), unknownHead.end());
    std::vector<uint8_t> outOfRange = {'O', 'R', 'G', 'B'};
    const auto rangeHead = le32({77, 1100, 0});
    outOfRange.insert(outOfRange.end(), rangeHead.begin(), rangeHead.end());
    std::vector<uint8_t> truncated = {'O', 'R', 'G', 'B'};
    const auto truncatedHead = le32({index, 1050, 10, 10});
    truncated.insert(truncated.end(), truncatedHead.begin(), truncatedHead.end());
    truncated.insert(truncated.end(), {5, 0, 1, 2, 3, 0});  // five colours announced, one sent
    for (const Hostile& h : std::vector<Hostile>{{"wrong magic", wrongMagic},
                                                 {"size past the limit", huge},
                                                 {"unknown id", unknown},
                                                 {"index out of range", outOfRange},
                                                 {"truncated", truncated}}) {
        SCOPED_TRACE(h.name);
        WireClient hostile;
        ASSERT_TRUE(hostile.connectTo(port_));
        hostile.sendRaw(h.bytes);
        EXPECT_TRUE(hostile.closedByServer());
        // The other client goes on, its keyboard still in its hands.
        EXPECT_EQ(good.count(), 4u);
        EXPECT_TRUE(keyboard()->directActive());
    }
    // The client that sent nothing wrong is still connected too.
    EXPECT_EQ(bad.count(), 4u);
    good.setAll(index, 200, 1, 2, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == keyboardFrameOf({1, 2, 3}); }, 3000));
}

TEST_F(SdkServerTest, TakesSixteenClientsAtATime) {
    std::vector<std::unique_ptr<WireClient>> clients;
    for (size_t i = 0; i < sdk::kMaxClients; ++i) {
        clients.push_back(std::make_unique<WireClient>());
        ASSERT_TRUE(clients.back()->connectTo(port_));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sdk_->server().clientCount() == 16; }, 3000));
    WireClient extra;
    ASSERT_TRUE(extra.connectTo(port_));
    EXPECT_TRUE(extra.closedByServer());
    EXPECT_EQ(clients.front()->count(), 4u);
    // A place comes free when one leaves.
    clients.back()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sdk_->server().clientCount() == 15; }, 3000));
    WireClient next;
    ASSERT_TRUE(next.connectTo(port_));
    EXPECT_EQ(next.count(), 4u);
}

// Colours of their own for each LED, so that a wrong order shows.
std::vector<std::array<uint8_t, 3>> rampOf(size_t leds) {
    std::vector<std::array<uint8_t, 3>> colours;
    for (size_t i = 0; i < leds; ++i) {
        colours.push_back({static_cast<uint8_t>(10 + 3 * i), static_cast<uint8_t>(100 + i),
                           static_cast<uint8_t>(200 - i)});
    }
    return colours;
}

TEST_F(SdkServerTest, TheOtherKindsShowTheClientsColoursToo) {
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "every kind");
    const uint32_t count = client.count();
    struct Case {
        int32_t type;
        int kind;
        emulator::PeripheralKind peripheral;
    };
    const Case cases[] = {{6, 0, emulator::PeripheralKind::Mouse},
                          {7, 2, emulator::PeripheralKind::MousePad},
                          {8, 3, emulator::PeripheralKind::Headset}};
    std::map<int, uint8_t> ownModeByte;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto& peripheral = emu_->peripheral(c.peripheral);
        ownModeByte[c.kind] = peripheral.settingsBlock(0)[devices::blocklight::kMode];
        const uint32_t index = indexOf(client, c.type, count);
        const auto colours = rampOf(client.controller(index, 5).leds.size());
        client.send(index, 1100);
        client.setLeds(index, colours);
        devices::CTervalinUSBDevice* page = window_->devicePage(c.kind);
        if (c.peripheral == emulator::PeripheralKind::Headset) {
            // Its own colour reports; their values never pass 247.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto leds = emu_->headsetLights().leds();
                    for (size_t i = 0; i < leds.size(); ++i) {
                        if (leds[i] != emulator::HeadsetLights::Colour{colours[i][0], colours[i][1],
                                                                       colours[i][2]}) {
                            return false;
                        }
                    }
                    return true;
                },
                3000));
            EXPECT_EQ(peripheral.settingsBlock(0)[devices::blocklight::kMode], ownModeByte[c.kind]);
        } else {
            std::vector<uint8_t> wanted;
            for (const auto& colour : colours) {
                wanted.insert(wanted.end(), colour.begin(), colour.end());
            }
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return peripheral.region(emulator::Region::Frame) == wanted; }, 3000));
            // The mode that shows frames: the mouse's music mode, the pad's mode 11.
            const uint8_t host =
                c.type == 6 ? static_cast<uint8_t>(page->lightingModeCodes()[11]) : uint8_t{11};
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return peripheral.settingsBlock(0)[devices::blocklight::kMode] == host; },
                3000));
        }
        EXPECT_TRUE(page->directActive());
        EXPECT_EQ(page->directClient(), QStringLiteral("every kind"));
    }
    client.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        devices::CTervalinUSBDevice* page = window_->devicePage(c.kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->directActive(); }, 3000));
        waitForDeviceWork();
        // The profile's own effect (the pad's profile, not what the pad held first, has
        // the say: it is what every write of the pad sends).
        const auto codes = page->lightingModeCodes();
        EXPECT_EQ(emu_->peripheral(c.peripheral).settingsBlock(0)[devices::blocklight::kMode],
                  codes[page->basicProfile()->ReadLightInfo().selectItem]);
    }
}

TEST_F(SdkServerTest, ChangesMadeMeanwhileWaitForTheClientToLeave) {
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "driver");
    const uint32_t index = indexOf(client, 5, client.count());
    client.send(index, 1100);
    client.setAll(index, 200, 9, 8, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == keyboardFrameOf({9, 8, 7}); }, 3000));
    // The user picks another effect in the window: the profile takes it, the keyboard
    // keeps showing the client's colours.
    profile::LightInfoRecord light = keyboard()->basicProfile()->ReadLightInfo();
    light.selectItem = 18;
    light.red = 0x55;
    int result = kNotCalled;
    ASSERT_TRUE(keyboard()->applyLightRecord(light, [&](int r) { result = r; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != kNotCalled; }, 3000));
    waitForDeviceWork();
    EXPECT_EQ(result, link::kLinkOk);
    EXPECT_EQ(keyboard()->basicProfile()->ReadLightInfo().selectItem, 18);
    const auto block = emu_->keyboard().settingsBlock(0);
    EXPECT_EQ(block[devices::blocklight::kMode], devices::kHostDrivenCode);
    EXPECT_EQ(block[devices::blocklight::kRed], 0x55);
    EXPECT_EQ(shownFrame(), keyboardFrameOf({9, 8, 7}));
    // The keyboard announces a change of its settings: what it reads back is not taken
    // as its effect.
    ASSERT_TRUE(emu_->keyboard().notifySettingsChanged());
    QTest::qWait(200);
    waitForDeviceWork();
    EXPECT_EQ(keyboard()->basicProfile()->ReadLightInfo().selectItem, 18);
    EXPECT_TRUE(keyboard()->directActive());
    // It leaves: the new effect shows.
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keyboard()->directActive(); }, 3000));
    waitForDeviceWork();
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::blocklight::kMode],
              devices::ModeToCode(18, keyboard()->lightingModeCodes()));
}

TEST_F(SdkServerTest, WhatADeviceReadsBackWhileDrivenLeavesTheProfileAlone) {
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "reader");
    const uint32_t count = client.count();
    const std::pair<int32_t, int> cases[] = {{6, 0}, {7, 2}};  // mouse, pad
    for (const auto& [type, kind] : cases) {
        SCOPED_TRACE(type);
        devices::CTervalinUSBDevice* page = window_->devicePage(kind);
        auto& peripheral = emu_->peripheral(kind == 0 ? emulator::PeripheralKind::Mouse
                                                      : emulator::PeripheralKind::MousePad);
        const uint8_t own = page->basicProfile()->ReadLightInfo().selectItem;
        const uint8_t ownByte = peripheral.settingsBlock(0)[devices::blocklight::kMode];
        const uint32_t index = indexOf(client, type, count);
        client.send(index, 1100);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return peripheral.settingsBlock(0)[devices::blocklight::kMode] != ownByte; },
            3000));
        ASSERT_TRUE(peripheral.notifySettingsChanged());
        QTest::qWait(300);  // the resynchronisation's delay
        waitForDeviceWork();
        EXPECT_EQ(page->basicProfile()->ReadLightInfo().selectItem, own);
        EXPECT_EQ(page->lightingState().mode, own);
    }
}

TEST_F(SdkServerTest, TheLatestClientDrivesAndTheOwnEffectComesBackWhenNoneDoes) {
    WireClient first;
    WireClient second;
    ASSERT_TRUE(first.connectTo(port_));
    ASSERT_TRUE(second.connectTo(port_));
    first.handshake(5, "first");
    second.handshake(5, "second");
    const uint32_t index = indexOf(first, 5, first.count());
    second.count();
    // Colours before the direct mode wait for it.
    first.setAll(index, 200, 1, 1, 1);
    QTest::qWait(100);
    EXPECT_FALSE(keyboard()->directActive());
    EXPECT_NE(shownFrame(), keyboardFrameOf({1, 1, 1}));
    first.send(index, 1100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == keyboardFrameOf({1, 1, 1}); }, 3000));
    EXPECT_EQ(panelClient(), QStringLiteral("first"));
    second.setAll(index, 200, 2, 2, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == keyboardFrameOf({2, 2, 2}); }, 3000));
    EXPECT_EQ(panelClient(), QStringLiteral("second"));
    first.close();
    QTest::qWait(100);
    EXPECT_TRUE(keyboard()->directActive());  // the second still drives it
    EXPECT_EQ(panelClient(), QStringLiteral("second"));
    // Switching the server off gives the devices back.
    sdk_->stop();
    EXPECT_FALSE(keyboard()->directActive());
    EXPECT_EQ(panelClient(), QString());
    EXPECT_TRUE(second.closedByServer());
}

TEST_F(SdkServerTest, ProfilesAreTheDevicesOwn) {
    ASSERT_EQ(keyboard()->profilePanel()->AddProfile(), profile::ProfileResult::Done);
    WireClient client;
    ASSERT_TRUE(client.connectTo(port_));
    client.handshake(5, "profiles");
    QStringList keyboardNames;
    QStringList mouseNames;
    int current = -1;
    ASSERT_TRUE(window_->deviceControl()->profiles("keyboard", keyboardNames, current).ok());
    ASSERT_TRUE(window_->deviceControl()->profiles("mouse", mouseNames, current).ok());
    ASSERT_EQ(keyboardNames.size(), 2);
    const std::vector<std::string> names = client.profiles();
    // Each name once, whichever devices have it.
    for (const QString& name : keyboardNames + mouseNames) {
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& n) {
                                    return QString::fromStdString(n).compare(
                                               name, Qt::CaseInsensitive) == 0;
                                }),
                  1)
            << name.toStdString();
    }
    // Loading the second one switches the keyboard, the only device that has it.
    const std::string mouseCurrent = window_->devicePage(0)->profilePanel()->GetCurrentUUID();
    client.sendName(152, keyboardNames[1].toUpper().toStdString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return keyboard()->profilePanel()->GetCurrentUUID() ==
                   keyboard()->profilePanel()->model().Entries()[1].uuid;
        },
        3000));
    waitForDeviceWork();
    EXPECT_EQ(window_->devicePage(0)->profilePanel()->GetCurrentUUID(), mouseCurrent);
    // Saving and deleting are the profile strip's: nothing changes.
    client.sendName(151, "made by a client");
    client.sendName(153, keyboardNames[0].toStdString());
    EXPECT_EQ(client.profiles(), names);
    EXPECT_EQ(keyboard()->profilePanel()->GetProfileCount(), 2);
}

}  // namespace sdk_server_test
}  // namespace halvex::app
