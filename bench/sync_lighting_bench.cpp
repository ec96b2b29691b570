// CPU of the whole program during synchronised breathing: the main window over the
// emulated keyboard, mouse, mouse pad and headset (the headset takes no part yet: it has
// no lighting zones), every device with a page chosen for synchronisation, breathing at
// the fastest speed. Measures the process's CPU time (all threads) over the given seconds,
// after a run of the same length with nothing synchronised; on an X11 display also the
// X server's, which draws what the window hands it.
//
//   sync_lighting_bench [SECONDS] [shown]
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "app/sync_lighting.h"
#include "bench_window.h"
#include "emulator/emulator.h"
#include "platform/hid_backend.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/resource_manager.h"

using namespace halvex;

namespace {

// Runs the event loop as the program does (QTest::qWait would poll it every 10 ms).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The X server at the other end of the toolkit's connection; -1 without one.
pid_t xServer() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return -1;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = xcb_get_file_descriptor(x11->connection());
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : -1;
}

// User and system time of another process, in seconds; -1 when it cannot be read.
double cpuSecondsOf(pid_t pid) {
    if (pid <= 0) {
        return -1;
    }
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) {
        return -1;
    }
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0;
    unsigned long system = 0;
    // After the name: state and eleven more fields, then utime and stime.
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                              &user, &system) != 2) {
        return -1;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Measure {
    double cpu;
    double xCpu;  // negative: no X server
    double wall;
    uint64_t steps;
    uint64_t passes;
};

Measure measure(app::SyncLighting& sync, int seconds) {
    const pid_t x = xServer();
    const double cpu = cpuSeconds();
    const double xCpu = cpuSecondsOf(x);
    const uint64_t steps = sync.thread().steps();
    const uint64_t passes = sync.thread().passes();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double xAfter = cpuSecondsOf(x);
    return {cpuSeconds() - cpu, xCpu < 0 || xAfter < 0 ? -1 : xAfter - xCpu,
            wall.elapsed() / 1000.0, sync.thread().steps() - steps,
            sync.thread().passes() - passes};
}

void report(const char* what, const Measure& m) {
    std::printf("%s: %.3f s CPU in %.1f s = %.2f %% of one core; %llu steps, %llu passes", what,
                m.cpu, m.wall, 100 * m.cpu / m.wall, static_cast<unsigned long long>(m.steps),
                static_cast<unsigned long long>(m.passes));
    if (m.xCpu >= 0) {
        std::printf("; the X server %.2f %%", 100 * m.xCpu / m.wall);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool shown = argc > 2 && std::string(argv[2]) == "shown";
    char folder[] = "/tmp/halvex-sync-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    QApplication application(argc, argv);

    auto emu = bench::prepareWindow();
    if (!emu) {
        return 1;
    }
    {
        app::CMainWnd window;
        // In the tray, as while the user plays; "shown" keeps the window up with the
        // selected page drawing its LEDs.
        window.setStartHidden(!shown);
        if (!window.Create(nullptr, QString::fromLatin1(app::kProductTitle), app::CMainWnd::kStyle,
                           0, 0, 0, app::CMainWnd::kCreateWidth, app::CMainWnd::kCreateHeight)) {
            return 1;
        }
        for (const char* name : {"keyboard", "mouse", "mousepad", "headset"}) {
            emu->plug(name);
        }
        QElapsedTimer settling;
        settling.start();
        while (!window.startupSettled() && settling.elapsed() < 10000) {
            runFor(50);
        }
        runFor(2000);  // first reads and page set-up over
        app::SyncLighting& sync = *window.syncLighting();

        report("nothing synchronised", measure(sync, seconds));

        sync.parameters().store({lighting::synceffect::kBreathing, 4, 4, 1, 1, 255, 0, 0});
        int chosen = 0;
        for (int kind = 0; kind < 4; ++kind) {
            if (auto* item = window.deviceList()->item(kind); item && window.devicePage(kind)) {
                item->SetSynchro(true);
                chosen += window.devicePage(kind)->commandLink().synchronisedLighting() ? 1 : 0;
            }
        }
        std::printf("devices synchronised: %d\n", chosen);
        report("synchronised breathing, speed 4", measure(sync, seconds));
    }
    platform::setHidBackend(nullptr);
    emu.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
