// The program's object on a private session bus: calls from other programs arrive as
// the registered window messages, the lighting broadcast goes out as a signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <set>
#include <string>

#include "app/program_bus.h"
#include "app/registered_messages.h"
#include "app/single_instance.h"
#include "platform/registered_message.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "ui/skin/window_message.h"

namespace halvex::app {
namespace {

// Runs the program's D-Bus object against a private session bus and checks both directions. Method
// calls made over a second connection, the peer, come out as window messages in a MessageSink, and
// the broadcast signal ends up in a SignalCatcher. The bus is started once for the suite, and its
// address has to be in the environment before Qt first opens the session bus. Caller and service
// share one thread, so calls block with events still running, and the tests process events before
// they read the sink. The last test needs no bus and checks how hook modes select table rows.
class MessageSink : public QObject {
public:
    bool event(QEvent* event) override {
        // The type check is what makes the static_cast valid. Other events go on to QObject, which
        // needs them for its own work, such as queued calls.
        if (event->type() == ui::WindowMessageEvent::eventType()) {
            messages.push_back(static_cast<ui::WindowMessageEvent*>(event)->message());
            return true;
        }
        return QObject::event(event);
    }
    // Kept in order of arrival, because the tests match messages to calls by index.
    std::vector<ui::WindowMessage> messages;
};

// The string-based SLOT() connection finds the slot through the meta-object, so the class needs
// Q_OBJECT and the .moc include at the end of the file.
class SignalCatcher : public QObject {
    Q_OBJECT
public slots:
    // QtDBus matches slots by signature and maps qlonglong to the 64-bit D-Bus integer. Narrower
    // parameters here would no longer fit the signal.
    void lightOwner(qlonglong wParam, qlonglong lParam) { seen.emplace_back(wParam, lParam); }

public:
    std::vector<std::pair<qlonglong, qlonglong>> seen;
};

// One bus daemon serves the whole suite, while each test gets a fresh peer connection.
class ProgramBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus_ = std::make_unique<test::PrivateBus>();
        // Without a bus the environment stays as it was, and SetUp skips the tests.
        if (bus_->available()) {
            // Before the first use of the session bus in this process.
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        }
    }
    static void TearDownTestSuite() { bus_.reset(); }
    void SetUp() override {
        // GoogleTest still runs TearDown after a skip, so TearDown has to cope with an empty
        // peer_.
        if (!bus_->available()) {
            GTEST_SKIP() << bus_->reason().toStdString();
        }
        // A named connection of its own rather than the shared session connection, so the test
        // acts as a separate client of the bus.
        peer_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("peer")));
        ASSERT_TRUE(peer_->isConnected());
    }
    void TearDown() override {
        peer_.reset();
        // Dropping the QDBusConnection handle does not close the connection, because QtDBus keeps
        // it under its name. Without this call the next connectToBus with "peer" would return the
        // old connection, with its subscriptions and registrations.
        QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
    }
    QDBusMessage call(const QString& method, qlonglong wParam, qlonglong lParam) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
            QString::fromLatin1(kBusInterface), method);
        // Both arguments leave as 64-bit integers, so a value such as 0x1234567890, which does not
        // fit in 32 bits, can be sent.
        msg << wParam << lParam;
        // The service answers from this thread, so the call must keep events flowing.
        return peer_->call(msg, QDBus::BlockWithGui, 3000);
    }

    static std::unique_ptr<test::PrivateBus> bus_;
    std::unique_ptr<QDBusConnection> peer_;
};

std::unique_ptr<test::PrivateBus> ProgramBusTest::bus_;

TEST_F(ProgramBusTest, CallsArriveAsTheirRegisteredMessages) {
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    ASSERT_NE(instance.bus(), nullptr);
    EXPECT_TRUE(peer_->interface()->isServiceRegistered(QString::fromLatin1(kBusService)));
    MessageSink window;
    instance.bus()->setTarget(&window);

    // Each row pairs a bus member with the string its message is registered under. A call of
    // UWM_UPDATE_PROGRESS_MSG with 4 and 57 must arrive as the number registered for the string
    // ending in BF15, with wParam 4 and lParam 57.
    const struct {
        const char* method;
        const char* registeredAs;
        qlonglong wParam;
        qlonglong lParam;
    } cases[] = {
        {"UWM_ACTIVATE_MSG", "Ulvaro Control X", 0, 1},
        {"UWM_UPDATE_PROGRESS_MSG", "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", 4, 57},
        {"UWM_LIGHT_CONTROL_MSG", "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", 1, 0},
        {"UWM_WORKTOOL_MSG", "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}", 0, 0},
        {"Game_Start", "Game_Start", 0, 5},
        {"Game_End", "Game_End", 1, 2},
        {"Game_Kill", "Game_Kill", 2, 3},
        {"Game_Death", "Game_Death", 0, 0x1234567890LL},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = call(QString::fromLatin1(c.method), c.wParam, c.lParam);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << c.method << ": " << reply.errorMessage().toStdString();
    }
    // A reply only shows that the call was answered. Messages still queued for the window are
    // delivered here, before they are counted.
    QCoreApplication::processEvents();
    // Fatal on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(window.messages.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(window.messages[i].message,
                  platform::registerWindowMessage(cases[i].registeredAs))
            << cases[i].method;
        EXPECT_EQ(window.messages[i].wParam, cases[i].wParam) << cases[i].method;
        EXPECT_EQ(window.messages[i].lParam, cases[i].lParam) << cases[i].method;
    }

    // Unknown members are refused by the bus layer, not delivered.
    const QDBusMessage bad = call(QStringLiteral("WM_HOOK_KEY_SINGLEKEY_MSG"), 0, 0);
    EXPECT_EQ(bad.type(), QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    // The count is still that of the accepted calls, so the refused one left nothing behind.
    EXPECT_EQ(window.messages.size(), std::size(cases));
}

TEST_F(ProgramBusTest, LightOwnerBroadcastReachesListeners) {
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    SignalCatcher catcher;
    // The empty service name accepts the signal from any sender; path, interface and member name
    // do the filtering.
    ASSERT_TRUE(peer_->connect(
        QString(), QString::fromLatin1(kBusPath), QString::fromLatin1(kBusInterface),
        QStringLiteral("UWM_LIGHT_OWNER_MSG"), &catcher, SLOT(lightOwner(qlonglong, qlonglong))));
    // The subscription goes to the bus without waiting; a call on the same connection
    // returns only after the bus has taken it.
    ASSERT_TRUE(peer_->interface()->isServiceRegistered(QString::fromLatin1(kBusService)));
    instance.bus()->broadcastLightOwner(1, 1);
    instance.bus()->broadcastLightOwner(1, 0);
    QElapsedTimer clock;
    clock.start();
    // Waiting has to run events, since the slot is called on this thread. The loop ends as soon as
    // both signals are in; after 3 seconds the comparison below fails with whatever arrived.
    while (catcher.seen.size() < 2 && clock.elapsed() < 3000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(catcher.seen, (std::vector<std::pair<qlonglong, qlonglong>>{{1, 1}, {1, 0}}));
}

TEST_F(ProgramBusTest, IntrospectionNamesTheRegisteredMessages) {
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = peer_->call(msg, QDBus::BlockWithGui, 3000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // value(0) on an empty argument list gives an invalid QVariant and so an empty string, which
    // makes the checks below fail without a crash.
    const QString xml = reply.arguments().value(0).toString();
    for (const char* text :
         {"UWM_ACTIVATE_MSG", "value=\"Ulvaro Control X\"", "UWM_UPDATE_PROGRESS_MSG",
          "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "<signal name=\"UWM_LIGHT_OWNER_MSG\"",
          "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}",
          "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}", "Game_Death"}) {
        EXPECT_TRUE(xml.contains(QString::fromUtf8(text))) << text;
    }
}

// A later instance finds the running one; a start that only acts on the devices
// (halvexctl without a running program) leaves its window where it is.
TEST_F(ProgramBusTest, ALaterInstanceActivatesTheRunningOneOnlyWhenAsked) {
    // This object is exported on the peer connection, so the later instance, though in the same
    // process, finds the service name owned by another client.
    ProgramBus running;
    MessageSink window;
    running.setTarget(&window);
    ASSERT_TRUE(peer_->registerObject(QString::fromLatin1(kBusPath), &running,
                                      QDBusConnection::ExportScriptableSlots));
    // The name is claimed after the object is registered, so whoever sees the name can already
    // call the object.
    ASSERT_TRUE(peer_->registerService(QString::fromLatin1(kBusService)));
    registerActivateMessage();
    // The order matters because the sink is not cleared between rounds: false must leave 0
    // messages, then true brings the count to 1.
    for (const bool activate : {false, true}) {
        SingleInstance later;
        // The running instance takes the call once this thread runs events again.
        EXPECT_EQ(later.acquire(activate), SingleInstance::Role::Second) << activate;
        EXPECT_EQ(later.bus(), nullptr);
        // Gives an unwanted activation time to arrive, so that the count of 0 in the first round
        // means something.
        QTest::qWait(50);
        EXPECT_EQ(window.messages.size(), activate ? 1u : 0u) << activate;
    }
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].lParam, 1);
    peer_->unregisterService(QString::fromLatin1(kBusService));
    peer_->unregisterObject(QString::fromLatin1(kBusPath));
}

// The bus exports exactly the bus rows of the message table: each as its role, annotated with
// the name it registers, and a call of each method arrives as that message.
TEST_F(ProgramBusTest, ExportsTheBusRowsOfTheMessageTable) {
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    MessageSink window;
    instance.bus()->setTarget(&window);
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = peer_->call(msg, QDBus::BlockWithGui, 3000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString xml = reply.arguments().value(0).toString();

    // Our interface's members as the bus shows them: role, name and annotation.
    const int start = xml.indexOf(QString::fromLatin1(kBusInterface));
    ASSERT_GE(start, 0);
    // Cuts the text at the end of our own interface, so members of the standard interfaces in the
    // same reply are not collected.
    const QString ours = xml.mid(start, xml.indexOf(QStringLiteral("</interface>"), start) - start);
    std::set<std::string> exported;
    // The annotation must directly follow the opening tag. A member without it is not captured, so
    // it is missing from the exported set. Game_Death becomes "method Game_Death Game_Death".
    const QRegularExpression member(
        QStringLiteral("<(method|signal) name=\"([^\"]+)\">\\s*<annotation "
                       "name=\"org.halvex.RegisteredMessage\" value=\"([^\"]+)\"/>"));
    for (auto it = member.globalMatch(ours); it.hasNext();) {
        const auto match = it.next();
        exported.insert(match.captured(1).toStdString() + " " + match.captured(2).toStdString() +
                        " " + match.captured(3).toStdString());
    }

    std::set<std::string> expected;
    std::set<std::string_view> names;
    std::vector<const RegisteredMessage*> methods;
    for (const RegisteredMessage& row : RegisteredMessageTable()) {
        // insert() reports false for a name already in the set. Two rows with one name would
        // register the same message and could not be told apart.
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        if (row.bus == BusRole::None) {
            EXPECT_TRUE(row.busMember.empty()) << row.name;
            continue;
        }
        expected.insert(std::string(row.bus == BusRole::Method ? "method " : "signal ") +
                        std::string(row.busMember) + " " + std::string(row.name));
        // Compares addresses, so the lookup must return this very row. Two rows sharing a bus
        // member would fail here for one of them.
        EXPECT_EQ(FindBusMember(row.busMember), &row);
        if (row.bus == BusRole::Method) {
            methods.push_back(&row);
        }
    }
    // Set equality works both ways: it catches a table row that is not exported and an exported
    // member that has no row.
    EXPECT_EQ(exported, expected);

    for (const RegisteredMessage* row : methods) {
        // busMember is a view that need not end in a null character, so its length is passed
        // along. The values 7 and 11 differ, so swapped arguments would show.
        const QDBusMessage answer = call(
            QString::fromUtf8(row->busMember.data(), static_cast<qsizetype>(row->busMember.size())),
            7, 11);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << row->busMember;
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(window.messages.size(), methods.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(window.messages[i].message, platform::registerWindowMessage(methods[i]->name))
            << methods[i]->busMember;
        EXPECT_EQ(window.messages[i].wParam, 7);
        EXPECT_EQ(window.messages[i].lParam, 11);
    }
}

// A Game_Start as a game program sends it: dbus-send without waiting for the reply, on
// `address`, as the user `asUser` when given (needs root).
std::vector<std::string> gameStart(const QString& address, int lParam,
                                   std::optional<uint32_t> asUser = {}) {
    std::vector<std::string> args;
    if (asUser) {
        const std::string id = std::to_string(*asUser);
        args = {test::findProgram("setpriv"), "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    for (const std::string& arg :
         {test::findProgram("dbus-send"), "--bus=" + address.toStdString(),
          std::string("--type=method_call"), std::string("--dest=") + kBusService,
          std::string(kBusPath), std::string(kBusInterface) + ".Game_Start", std::string("int64:0"),
          "int64:" + std::to_string(lParam)}) {
        args.push_back(arg);
    }
    return args;
}

constexpr uint32_t kNobody = 65534;

bool canCallAsAnotherUser() {
    return ::geteuid() == 0 && !test::findProgram("setpriv").empty();
}

// Calls whose senders did not wait for the reply are looked at after the senders left (this
// thread runs each dbus-send to its end before it serves the bus): all are taken.
TEST_F(ProgramBusTest, EveryCallOfACallerThatDidNotWaitIsTaken) {
    if (test::findProgram("dbus-send").empty()) {
        GTEST_SKIP() << "dbus-send is not installed";
    }
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    MessageSink window;
    instance.bus()->setTarget(&window);
    constexpr int kCalls = 100;
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_EQ(test::runProgram(gameStart(bus_->address(), i), {}), 0) << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.messages.size() >= kCalls; }, 10000))
        << window.messages.size() << " of " << kCalls;
    QTest::qWait(50);
    ASSERT_EQ(window.messages.size(), size_t{kCalls});
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(window.messages[static_cast<size_t>(i)].message,
                  platform::registerWindowMessage("Game_Start"));
        EXPECT_EQ(window.messages[static_cast<size_t>(i)].lParam, i);
    }
}

// What makes a caller that left safe to take: a session bus admits no other user at all.
TEST_F(ProgramBusTest, AnotherUserCannotCallOverASessionBus) {
    if (!canCallAsAnotherUser() || test::findProgram("dbus-send").empty()) {
        GTEST_SKIP() << "needs root, setpriv and dbus-send to call as another user";
    }
    SingleInstance instance;
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::First);
    MessageSink window;
    instance.bus()->setTarget(&window);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(test::runProgram(gameStart(bus_->address(), i, kNobody), {}), 0);
    }
    QTest::qWait(200);
    EXPECT_TRUE(window.messages.empty());
    // The same call of this user goes through.
    ASSERT_EQ(test::runProgram(gameStart(bus_->address(), 7), {}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.messages.size() == 1; }, 5000));
}

// On a bus whose daemon runs as someone else, other users may be on it: a caller that left
// cannot be told apart and is refused, one that waits is asked about and taken when it is us.
TEST(ProgramBusOfAnotherUser, CallersThatLeftAreRefusedAndThoseThatWaitAreChecked) {
    if (!canCallAsAnotherUser() || test::findProgram("dbus-send").empty()) {
        GTEST_SKIP() << "needs root, setpriv and dbus-send to run a bus as another user";
    }
    test::PrivateBus bus(test::PrivateBus::Access::AnyUser, kNobody);
    ASSERT_TRUE(bus.available()) << bus.reason().toStdString();
    {
        QDBusConnection service =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("nobodys-bus"));
        ASSERT_TRUE(service.isConnected()) << service.lastError().message().toStdString();
        ASSERT_EQ(service.interface()->serviceUid(QStringLiteral("org.freedesktop.DBus")).value(),
                  kNobody);
        ProgramBus program;
        MessageSink window;
        program.setTarget(&window);
        ASSERT_TRUE(service.registerObject(QString::fromLatin1(kBusPath), &program,
                                           QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(service.registerService(QString::fromLatin1(kBusService)));
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(test::runProgram(gameStart(bus.address(), i), {}), 0);
            ASSERT_EQ(test::runProgram(gameStart(bus.address(), 10 + i, kNobody), {}), 0);
        }
        QTest::qWait(300);
        EXPECT_TRUE(window.messages.empty());

        // A caller of ours that is still there when asked about.
        QDBusConnection caller =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("nobodys-bus-caller"));
        ASSERT_TRUE(caller.isConnected());
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
            QString::fromLatin1(kBusInterface), QStringLiteral("Game_Start"));
        msg << qlonglong{0} << qlonglong{42};
        const QDBusMessage reply = caller.call(msg, QDBus::BlockWithGui, 3000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].lParam, 42);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nobodys-bus-caller"));
    QDBusConnection::disconnectFromBus(QStringLiteral("nobodys-bus"));
}

// The hook's modes pick their rows of the same table.
TEST(RegisteredMessageTable, HookModesPickTheirMessages) {
    // Mode and device together select the row: mode 1 gives WM_HOOK_KEY_SINGLEKEY_MSG for the
    // keyboard and nothing for the mouse.
    const struct {
        int mode;
        bool keyboard;
        const char* name;  // nullptr: the mode sends nothing
        HookReceiver receiver;
    } cases[] = {
        {1, true, "WM_HOOK_KEY_SINGLEKEY_MSG", HookReceiver::KeyCapture},
        {1, false, nullptr, HookReceiver::None},
        {2, true, "WM_HOOK_KEY_HITKEY_MSG", HookReceiver::None},
        {8, true, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", HookReceiver::MacroInsertBefore},
        {16, false, "WM_HOOK_KEY_MSMACROLATER_MSG", HookReceiver::MacroInsertAfter},
        {32, false, "WM_HOOK_KEY_MSMACROSINGLE_MSG", HookReceiver::MacroReplace},
        {1024, true, "WM_HOOK_MOU_KBMACRO_MSG", HookReceiver::None},
        {0, false, nullptr, HookReceiver::None},
        {64, true, nullptr, HookReceiver::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << (c.keyboard ? " keyboard" : " mouse"));
        const auto message = HookMessageFor(c.mode, c.keyboard);
        ASSERT_EQ(message.has_value(), c.name != nullptr);
        if (message) {
            EXPECT_EQ(message->name, c.name);
            EXPECT_EQ(message->group, MessageGroup::Hook);
            EXPECT_EQ(message->receiver, c.receiver);
            EXPECT_EQ(message->bus, BusRole::None);
        }
    }
    // Pins the size of the hook group, so adding or removing a hook row means changing this number
    // too.
    EXPECT_EQ(MessagesOf(MessageGroup::Hook).size(), 19u);
    EXPECT_EQ(MessagesOf(MessageGroup::Game).front().name, "Game_Start");
    EXPECT_EQ(gameMessageIndex(platform::registerWindowMessage("Game_Kill")), 2);
    // A registered message from outside the game group gives -1, not a position.
    EXPECT_EQ(gameMessageIndex(platform::registerWindowMessage("WM_HOOK_KEY_HITKEY_MSG")), -1);
}

}  // namespace
}  // namespace halvex::app

#include "program_bus_test.moc"
