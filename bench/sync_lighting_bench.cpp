// CPU of the whole program during synchronised breathing: the main window over the
// emulated keyboard, mouse, mouse pad and headset (the headset takes no part yet: it has
// no lighting zones), every device with a page chosen for synchronisation, breathing at
// the fastest speed. Measures the process's CPU time (all threads) over the given seconds,
// after a run of the same length with nothing synchronised.
//
//   sync_lighting_bench [SECONDS] [shown]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "app/sync_lighting.h"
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

struct Measure {
    double cpu;
    double wall;
    uint64_t steps;
    uint64_t passes;
};

Measure measure(app::SyncLighting& sync, int seconds) {
    const double cpu = cpuSeconds();
    const uint64_t steps = sync.thread().steps();
    const uint64_t passes = sync.thread().passes();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    return {cpuSeconds() - cpu, wall.elapsed() / 1000.0, sync.thread().steps() - steps,
            sync.thread().passes() - passes};
}

void report(const char* what, const Measure& m) {
    std::printf("%s: %.3f s CPU in %.1f s = %.2f %% of one core; %llu steps, %llu passes\n", what,
                m.cpu, m.wall, 100 * m.cpu / m.wall, static_cast<unsigned long long>(m.steps),
                static_cast<unsigned long long>(m.passes));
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

    auto emu = std::make_shared<emulator::Emulator>();
    platform::setHidBackend(emu->backend());
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
    if (!resources.LoadResource(QStringLiteral("res.xml"))) {
        return 1;
    }
    ui::registerControlClasses();
    app::registerActivateMessage();
    app::registerProgramMessages();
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
