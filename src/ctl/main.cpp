// halvexctl: the device link from the command line, for debugging and scripts.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/guarded_application.h"
#include "app/trace_logging.h"
#include "cloud/cloud_api.h"
#include "ctl/ctl_bus.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_direct.h"
#include "ctl/ctl_options.h"
#include "ctl/ctl_spectrum.h"
#include "emulator/emulator.h"
#include "platform/trace.h"

using namespace halvex;

namespace {

// Ctrl+C and a polite kill end a live spectrum cleanly.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onSignal(int) {
    g_interrupted.store(true);
}

// The operations: through the running Halvex when it answers on the session
// bus; otherwise Halvex's own window, hidden, makes the change in this process.
int runDeviceCommand(const ctl::CtlOptions& options) {
    bool reached = false;
    int status = ctl::runThroughHalvex(options, std::cout, std::cerr, reached);
    if (reached) {
        return status;
    }
    // Kept until the window is gone, so the emulated peripherals stay plugged.
    std::shared_ptr<emulator::Emulator> emulated;
    if (options.emulate) {
        emulated = emulator::installEmulator(options.peripherals);
    }
    // A named device's rules are files: the device need not be present.
    const bool filesOnly =
        options.operation && !options.operation->needsConnection && !options.device.empty();
    if (!filesOnly && !ctl::anyCataloguedInterface()) {
        std::fputs("halvexctl: Halvex is not running and no catalogued device is present\n",
                   stderr);
        return ctl::kExitNoDevice;
    }
    // Nothing is shown: the hidden window lives on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "halvexctl";
    static char* argv[] = {name, nullptr};
    app::GuardedApplication application(argc, argv);
    app::quietOffscreenNotices();
    bool otherInstance = false;
    status = ctl::runDirectly(options, std::cout, std::cerr, otherInstance);
    if (otherInstance) {
        // A Halvex started after the bus was asked: the change is its to make.
        status = ctl::runThroughHalvex(options, std::cout, std::cerr, reached);
        if (!reached) {
            std::fputs("halvexctl: Halvex runs without a session bus and cannot be reached\n",
                       stderr);
            status = ctl::kExitDeviceError;
        }
    }
    return status;
}

int run(int argc, char** argv) {
    ctl::CtlOptions options;
    std::string error;
    if (!ctl::parseCtlOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "halvexctl: %s\n%s\n", error.c_str(), ctl::kTryHelp);
        return ctl::kExitUsage;
    }
    if (options.help) {
        std::fputs(ctl::ctlUsageText().c_str(), stdout);
        return ctl::kExitOk;
    }
    if (options.version) {
        std::printf("halvexctl %s\n", HALVEX_VERSION);
        return ctl::kExitOk;
    }
    trace::enableFromEnvironment();
    cloud::applyTrustFromEnvironment();
    if (options.command == ctl::Command::Spectrum) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write instead
        return ctl::runSpectrum(options, std::cout, std::cerr, g_interrupted);
    }
    if (ctl::throughHalvex(options.command)) {
        return runDeviceCommand(options);
    }
    std::shared_ptr<emulator::Emulator> emulated;
    if (options.emulate) {
        emulated = emulator::installEmulator(options.peripherals);
    }
    return ctl::runCommand(options, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever a library throws ends the command with a message, not with an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvexctl: %s\n", e.what());
    } catch (...) {
        std::fputs("halvexctl: an unexpected failure\n", stderr);
    }
    return ctl::kExitDeviceError;
}
