// Entry point of halvex.
#include <QApplication>
#include <cstdio>

#include "app/display_check.h"
#include "app/guarded_application.h"
#include "app/options.h"
#include "app/startup.h"
#include "app/trace_logging.h"
#include "cloud/cloud_api.h"
#include "emulator/peripherals.h"

using namespace halvex;

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "halvex: %s\nTry 'halvex --help'.\n", error.c_str());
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
    const app::DisplayEnvironment display = app::currentDisplayEnvironment();
    const app::DisplayChoice choice = app::chooseDisplay(display, !options.screenshot.empty());
    if (const char* theme = app::platformThemeFor(display, choice)) {
        qputenv("QT_QPA_PLATFORMTHEME", theme);
    }
    if (const char* platform = app::qtPlatformFor(display, choice)) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    switch (choice) {
        case app::DisplayChoice::Missing:
            std::fputs(app::kNeedsDisplayMessage, stderr);
            return 1;
        case app::DisplayChoice::Offscreen:
            qputenv("QT_QPA_PLATFORM", "offscreen");
            break;
        case app::DisplayChoice::Default:
            break;
    }

    app::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvex"));
    QApplication::setApplicationVersion(QStringLiteral(HALVEX_VERSION));
    // Docks and task switchers find the launcher, its icon and name, by the app id.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(app::kDesktopFileId));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The main window hides to the tray; the program ends when it is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    app::installTraceLogging(options.verbose);
    cloud::applyTrustFromEnvironment();
    if (QApplication::platformName() == QLatin1String("offscreen")) {
        app::quietOffscreenNotices();
    }

    // Kept until the program ends, so the emulated peripherals stay plugged.
    decltype(emulator::installEmulator(options.peripherals)) emulated;
    if (options.emulate) {
        emulated = emulator::installEmulator(options.peripherals);
    }
    return app::runProgram(options);
}
