// Entry point of halvex. Until the window exists it lists the HID interfaces it finds.
#include <cstdio>

#include "app/options.h"
#include "emulator/peripherals.h"
#include "link/hid_device.h"

using namespace halvex;

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "halvex: %s\n%s", error.c_str(), app::usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(app::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("halvex %s\n", HALVEX_VERSION);
        return 0;
    }
    std::shared_ptr<emulator::Emulator> emulated;
    if (options.emulate) {
        emulated = emulator::installEmulator(options.peripherals);
    }

    link::CHidDevice hid;
    if (!hid.enumerate()) {
        std::fprintf(stderr, "halvex: cannot list the HID interfaces\n");
        return 1;
    }
    std::printf("%d HID interface%s%s\n", hid.pathCount(), hid.pathCount() == 1 ? "" : "s",
                emulated ? " (emulated)" : "");
    link::CHidDevice probe;
    while (const std::string* path = hid.nextPath()) {
        if (probe.open(*path, true, false, true, false)) {
            const auto& caps = probe.capabilities();
            std::printf("%s  usage %04x:%04x  in %u out %u\n", path->c_str(), caps.usagePage,
                        caps.usage, caps.inputReportByteLength, caps.outputReportByteLength);
            probe.close();
        } else {
            std::printf("%s  (cannot open)\n", path->c_str());
        }
    }
    hid.freePathList();
    return 0;
}
