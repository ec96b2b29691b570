// What watching for programs costs: the main window over the emulated keyboard, hidden,
// on a system with at least 300 processes (sleeping children are started to reach them).
// First without rules (nothing may be read), then with one "runs" rule for a program that
// never starts, from the rule's start and two minutes on, then the same while ten short
// processes start every second. For each the process's CPU time and the watch thread's
// own (from the kernel's per-thread account), and the cost of one read of the process
// list, new and unchanged. Takes about 130 s + 3 x SECONDS.
//
//   auto_profile_bench [SECONDS]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/auto_profile.h"
#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "bench_window.h"
#include "emulator/emulator.h"
#include "platform/hid_backend.h"
#include "platform/process_table.h"
#include "platform/process_watch.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/resource_manager.h"

extern char** environ;

using namespace halvex;
namespace fs = std::filesystem;

namespace {

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of this process's thread called `name`, from its schedstat; 0 when none.
double threadCpuSeconds(const std::string& name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) {
            unsigned long long ns = 0;
            std::ifstream(task.path() / "schedstat") >> ns;
            return static_cast<double>(ns) / 1e9;
        }
    }
    return 0;
}

size_t processCount() {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        count += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    }
    return count;
}

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

template <typename F>
double medianMicroseconds(int runs, F&& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Measure {
    double cpu = 0;
    double watch = 0;
    double wall = 0;
    uint64_t refreshes = 0;
    uint64_t namesRead = 0;
};

Measure measure(app::AutoProfile& automatic, int seconds) {
    const auto* watch = automatic.processWatch();
    const uint64_t refreshes = watch ? watch->refreshCount() : 0;
    const uint64_t names = watch ? watch->namesRead() : 0;
    const double cpu = processCpuSeconds();
    const double own = threadCpuSeconds(platform::ProcessWatch::kThreadName);
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    Measure m;
    m.wall = static_cast<double>(wall.elapsed()) / 1000.0;
    m.cpu = processCpuSeconds() - cpu;
    m.watch = threadCpuSeconds(platform::ProcessWatch::kThreadName) - own;
    m.refreshes = watch ? watch->refreshCount() - refreshes : 0;
    m.namesRead = watch ? watch->namesRead() - names : 0;
    return m;
}

void report(const char* what, const Measure& m) {
    std::printf(
        "%s: process %.1f ms CPU in %.1f s = %.3f %% of one core; watch thread %.2f ms = "
        "%.4f %%; %llu reads of the list, %llu processes' names read\n",
        what, m.cpu * 1000, m.wall, 100 * m.cpu / m.wall, m.watch * 1000, 100 * m.watch / m.wall,
        static_cast<unsigned long long>(m.refreshes), static_cast<unsigned long long>(m.namesRead));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 30;
    char folder[] = "/tmp/halvex-auto-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);

    std::vector<pid_t> sleepers;
    while (processCount() < 300) {
        const pid_t pid = spawn({"sleep", "3600"});
        if (pid < 0) {
            break;
        }
        sleepers.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("processes: %zu (%zu sleeping children started)\n", processCount(),
                sleepers.size());

    {
        platform::ProcessTable table;
        const double cold = medianMicroseconds(20, [] {
            platform::ProcessTable fresh;
            fresh.refresh();
        });
        table.refresh();
        table.refresh();
        const uint64_t names = table.namesRead();
        const double steady = medianMicroseconds(200, [&table] { table.refresh(); });
        std::printf(
            "one read of the list: new table %.0f us (every process's names), unchanged %.0f us "
            "(%llu names read in 200 reads)\n",
            cold, steady, static_cast<unsigned long long>(table.namesRead() - names));
    }

    QApplication application(argc, argv);
    auto emu = bench::prepareWindow();
    if (!emu) {
        return 1;
    }
    {
        app::CMainWnd window;
        window.setStartHidden(true);  // in the tray, as while the user plays
        if (!window.Create(nullptr, QString::fromLatin1(app::kProductTitle), app::CMainWnd::kStyle,
                           0, 0, 0, app::CMainWnd::kCreateWidth, app::CMainWnd::kCreateHeight)) {
            return 1;
        }
        emu->plug("keyboard");
        QElapsedTimer settling;
        settling.start();
        while (!window.startupSettled() && settling.elapsed() < 10000) {
            runFor(50);
        }
        runFor(2000);
        app::AutoProfile& automatic = *window.autoProfile();

        const Measure none = measure(automatic, seconds);
        report("no rule", none);
        std::printf("no rule: the watch %s\n",
                    automatic.processWatch() ? "exists (it should not)" : "does not exist");

        profile::AutoRules rules;
        rules.rules = {{"halvex-bench-never-starts", profile::AutoCondition::Runs, "profile1"}};
        QString error;
        if (automatic.setRules(1, rules, error) != app::AutoProfile::Keep::Kept) {
            std::printf("rule refused: %s\n", qPrintable(error));
            return 1;
        }
        // The processes there when the watch starts are read again a few times in its
        // first two minutes, as new ones are in theirs.
        const Measure first = measure(automatic, seconds);
        report("one runs rule, from its start", first);
        runFor(std::max(0, 130 - seconds) * 1000);
        const Measure one = measure(automatic, seconds);
        report("one runs rule, two minutes on", one);
        std::printf("one runs rule, two minutes on: %.3f %% of one core more than without\n",
                    100 * (one.cpu / one.wall - none.cpu / none.wall));

        // Ten short processes a second, as a busy desktop starts them.
        std::atomic<bool> churning{true};
        std::thread churn([&churning] {
            std::vector<pid_t> started;
            while (churning) {
                if (const pid_t pid = spawn({"sleep", "0.3"}); pid > 0) {
                    started.push_back(pid);
                }
                std::erase_if(started,
                              [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            for (const pid_t pid : started) {
                ::waitpid(pid, nullptr, 0);
            }
        });
        const Measure busy = measure(automatic, seconds);
        churning = false;
        churn.join();
        // The process's own figure here includes starting the processes.
        report("one runs rule, 10 processes started a second", busy);
    }
    platform::setHidBackend(nullptr);
    emu.reset();
    for (const pid_t pid : sleepers) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    fs::remove_all(folder);
    return 0;
}
