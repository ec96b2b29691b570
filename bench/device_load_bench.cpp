// How long the window and the device interface on the bus take to answer while a device
// does not answer, and while other programs flood the bus with writes. The main window runs
// over the emulated keyboard and mouse with its device interface on a private session bus;
// other threads of this process are the bus's clients.
//
//   device_load_bench [SECONDS] [RATE]
//
// Two runs of SECONDS (default 10) each:
//  - stuck: the keyboard stops answering (every request is lost) while an Apply and a
//    lighting change for it wait on the bus;
//  - flood: a client sends RATE (default 1000) SetBrightness calls a second to the keyboard
//    without waiting for their answers.
// Meanwhile a probe asks ListDevices over the bus every 10 ms and, every 10 ms, posts a
// task to the window's thread; each answer time is kept. Printed per run: the worst and the
// 99th percentile answer time of both, how many flood calls were answered (and how), the
// time until the last one was, and the resident memory of this process (the program; the
// flood's client is a process of its own) before and after.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/device_bus.h"
#include "app/device_bus_api.h"
#include "app/main_wnd.h"
#include "app/program_bus.h"
#include "app/registered_messages.h"
#include "bench_window.h"
#include "emulator/emulator.h"
#include "platform/hid_backend.h"
#include "support/private_bus.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/ui_handover.h"

using namespace halvex;
using Clock = std::chrono::steady_clock;

namespace {

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

QDBusMessage deviceCall(const char* method, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QString::fromLatin1(app::kBusService), QString::fromLatin1(app::kDevicesPath),
        QString::fromLatin1(app::kDevicesInterface), QString::fromLatin1(method));
    msg.setArguments(args);
    return msg;
}

// Answer times, kept by the probe's thread.
struct Times {
    std::mutex mutex;
    std::vector<double> list;
    std::vector<double> window;
    int failedLists = 0;
};

void reportTimes(const char* what, std::vector<double> times) {
    if (times.empty()) {
        std::printf("  %s: no answers\n", what);
        return;
    }
    std::sort(times.begin(), times.end());
    const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    std::printf("  %s: %zu answers, worst %.1f ms, 99th percentile %.1f ms, median %.2f ms\n", what,
                times.size(), times.back(), p99, times[times.size() / 2]);
}

// Asks ListDevices every 10 ms and times a task on the window's thread every 10 ms, until
// `stop`.
void probe(const QString& address, ui::UiMailbox& mailbox, Times& times,
           const std::atomic<bool>& stop) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("probe"));
    while (!stop.load()) {
        const auto start = Clock::now();
        const QDBusMessage reply = bus.call(deviceCall("ListDevices", {}), QDBus::Block, 120000);
        const double took = ms(Clock::now() - start);
        // The window's thread: from the post until the task runs.
        auto posted = std::make_shared<std::atomic<bool>>(false);
        const auto windowStart = Clock::now();
        mailbox.post([posted] { posted->store(true); });
        while (!posted->load() && !stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double windowTook = ms(Clock::now() - windowStart);
        {
            std::lock_guard lock(times.mutex);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                times.list.push_back(took);
            } else {
                ++times.failedLists;
            }
            if (posted->load()) {
                times.window.push_back(windowTook);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
}

struct Flood {
    int sent = 0;
    int ok = 0;
    int busy = 0;
    int failed = 0;
    int other = 0;
};

// The flood's client: sends `rate` SetBrightness calls a second for `seconds`, waits for
// every answer and prints what came back as one line of counts and the seconds from the
// first call to the last answer.
int flood(const QString& address, int rate, int seconds) {
    Flood result;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("flood"));
    std::vector<QDBusPendingCall> calls;
    calls.reserve(static_cast<size_t>(rate * seconds));
    const auto start = Clock::now();
    const int total = rate * seconds;
    for (int i = 0; i < total; ++i) {
        const auto due = start + std::chrono::microseconds(1000000LL * i / rate);
        std::this_thread::sleep_until(due);
        calls.push_back(bus.asyncCall(
            deviceCall("SetBrightness", {QStringLiteral("keyboard"), i % 5}), 120000));
        ++result.sent;
    }
    for (QDBusPendingCall& call : calls) {
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            ++result.ok;
        } else if (reply.errorName() == QLatin1String(app::kErrorBusy)) {
            ++result.busy;
        } else if (reply.errorName() == QLatin1String(app::kErrorFailed)) {
            ++result.failed;
        } else {
            ++result.other;
        }
    }
    std::printf("%d %d %d %d %d %.3f\n", result.sent, result.ok, result.busy, result.failed,
                result.other, ms(Clock::now() - start) / 1000.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--flood") {
        QCoreApplication application(argc, argv);
        return flood(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    char folder[] = "/tmp/halvex-load-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    test::PrivateBus privateBus(test::PrivateBus::Access::OwnUser);
    if (!privateBus.available()) {
        std::fprintf(stderr, "no bus: %s\n", qPrintable(privateBus.reason()));
        return 1;
    }
    const QString address = privateBus.address();

    auto emu = bench::prepareWindow();
    if (!emu) {
        return 1;
    }
    {
        app::CMainWnd window;
        if (!window.Create(nullptr, QString::fromLatin1(app::kProductTitle), app::CMainWnd::kStyle,
                           0, 0, 0, app::CMainWnd::kCreateWidth, app::CMainWnd::kCreateHeight)) {
            return 1;
        }
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
        app::DeviceBus devices;
        devices.setControl(window.deviceControl());
        devices.exportOn(service);
        service.registerService(QString::fromLatin1(app::kBusService));
        for (const char* name : {"keyboard", "mouse"}) {
            emu->plug(name);
        }
        QElapsedTimer settling;
        settling.start();
        while (!window.startupSettled() && settling.elapsed() < 10000) {
            runFor(50);
        }
        runFor(1000);
        ui::UiMailbox mailbox;

        const auto measured = [&](const char* title, const std::function<void()>& during) {
            std::printf("%s (%d s):\n", title, seconds);
            const long before = residentKiB();
            Times times;
            std::atomic<bool> stop{false};
            std::atomic<bool> ended{false};
            std::thread prober([&] {
                probe(address, mailbox, times, stop);
                ended.store(true);
            });
            during();
            stop.store(true);
            // The probe's last call is answered on this thread: keep it running.
            while (!ended.load()) {
                runFor(20);
            }
            prober.join();
            std::lock_guard lock(times.mutex);
            reportTimes("ListDevices", times.list);
            reportTimes("window's thread", times.window);
            if (times.failedLists > 0) {
                std::printf("  ListDevices failed %d times\n", times.failedLists);
            }
            std::printf("  resident memory: %ld KiB before, %ld KiB after\n", before,
                        residentKiB());
        };

        measured("keyboard not answering", [&] {
            emu->keyboard().injectFault(
                {emulator::FaultPlan::Kind::NoReply, 0, 0, 1000000, 0xFF, {}, 1});
            QDBusConnection client =
                QDBusConnection::connectToBus(address, QStringLiteral("stuck-client"));
            const QDBusPendingCall apply =
                client.asyncCall(deviceCall("Apply", {QStringLiteral("keyboard")}), 120000);
            const QDBusPendingCall effect =
                client.asyncCall(deviceCall("SetEffect", {QStringLiteral("keyboard"), 3}), 120000);
            runFor(seconds * 1000);
            emu->keyboard().clearFaults();
            const auto waitStart = Clock::now();
            while (!(apply.isFinished() && effect.isFinished()) &&
                   Clock::now() - waitStart < std::chrono::seconds(120)) {
                runFor(20);
            }
            std::printf(
                "  Apply answered: %s; SetEffect answered: %s\n",
                qPrintable(apply.reply().errorName().isEmpty() ? QStringLiteral("done")
                                                               : apply.reply().errorName()),
                qPrintable(effect.reply().errorName().isEmpty() ? QStringLiteral("done")
                                                                : effect.reply().errorName()));
            QDBusConnection::disconnectFromBus(QStringLiteral("stuck-client"));
        });

        const auto floodRun = [&] {
            const uint64_t writesBefore =
                emu->keyboard().requestCount(link::command::kWriteSettings);
            QProcess client;
            client.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--flood"), address, QString::number(rate),
                          QString::number(seconds)});
            // The window runs until every call was answered.
            while (client.state() != QProcess::NotRunning) {
                runFor(20);
            }
            Flood result;
            double last = 0;
            std::sscanf(client.readAllStandardOutput().constData(), "%d %d %d %d %d %lf",
                        &result.sent, &result.ok, &result.busy, &result.failed, &result.other,
                        &last);
            std::printf(
                "  %d calls sent at %d a second: %d done, %d busy, %d failed, %d other; the last "
                "answered %.1f s after the first call; %llu settings writes reached the "
                "keyboard\n",
                result.sent, rate, result.ok, result.busy, result.failed, result.other, last,
                static_cast<unsigned long long>(
                    emu->keyboard().requestCount(link::command::kWriteSettings) - writesBefore));
        };
        measured("flood of SetBrightness calls", [&] {
            floodRun();
            runFor(2000);
        });
        measured("flood of SetBrightness calls while the keyboard does not answer", [&] {
            emu->keyboard().injectFault(
                {emulator::FaultPlan::Kind::NoReply, 0, 0, 1000000, 0xFF, {}, 1});
            floodRun();
            emu->keyboard().clearFaults();
            runFor(2000);
        });
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
    platform::setHidBackend(nullptr);
    emu.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
