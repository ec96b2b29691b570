// Memory and time of the largest profile the program accepts: the main window over the
// emulated keyboard imports a profile file at the limits of what a profile may hold (as
// the profile strip's Import does), selects it, and makes lighting changes with it. Prints
// the peak resident memory of the process and the times; run it under /usr/bin/time -v
// for the kernel's own figure.
//
//   profile_memory_bench --write FILE     writes the profile file
//   profile_memory_bench FILE [CHANGES]   imports, selects and changes it
//
// The file is made by a run of its own, so that making it costs the measured run nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/device_control.h"
#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "bench_window.h"
#include "devices/tervalin_usb_device.h"
#include "emulator/emulator.h"
#include "panels/device_profile_ui.h"
#include "platform/hid_backend.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "ui/controls/control_classes.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/resource_manager.h"

using namespace halvex;

namespace {

constexpr int kKeyboard = 1;

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// VmHWM (the peak resident set) and VmRSS of this process, in kB.
std::pair<long, long> residentKb() {
    std::ifstream status("/proc/self/status");
    long peak = 0;
    long now = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            peak = std::atol(line.c_str() + 6);
        } else if (line.starts_with("VmRSS:")) {
            now = std::atol(line.c_str() + 6);
        }
    }
    return {peak, now};
}

void report(const char* when) {
    const auto [peak, now] = residentKb();
    std::printf("%-34s resident %6.1f MB, peak %6.1f MB\n", when, now / 1024.0, peak / 1024.0);
}

// A keyboard profile grown to the limits: colour pages up to the values allowed and a
// note up to the bytes allowed, both as the program saves it.
std::string largestAcceptedProfile(const std::filesystem::path& shipped) {
    Json::Value profile = profile::ReadJsonFile(shipped, profile::limits::kProfile);
    profile["profilename"] = "big";
    profile["profileUUID"] = "0";
    Json::Value& entry = profile["Device"][0];
    Json::Value& pages = entry["CustomLightMode"]["LightColorInfo"];
    for (Json::ArrayIndex page = 0;; ++page) {
        Json::Value keys(Json::arrayValue);
        for (int i = 0; i < 170; ++i) {
            Json::Value colour(Json::objectValue);
            colour["Red"] = i;
            colour["Green"] = 255 - i;
            colour["Blue"] = page;
            colour["Alpha"] = 255;
            keys.append(colour);
        }
        pages[page] = keys;
        if (profile::MeasureJson(profile::FormatJson(profile)).values + 170 * 9 + 10 >
            profile::limits::kProfile.maxValues) {
            break;
        }
    }
    const size_t room = profile::limits::kProfile.maxBytes - profile::FormatJson(profile).size();
    profile["Notes"] = std::string(room - 64, 'n');
    return profile::FormatJson(profile);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write") {
        const std::string text = largestAcceptedProfile(std::filesystem::path(HALVEX_DATA_DIR) /
                                                        "DefaultData/keyboard.Json");
        std::ofstream(argv[2], std::ios::binary) << text;
        const profile::JsonShape shape = profile::MeasureJson(text);
        std::printf("profile file: %zu bytes, %zu values, %zu deep (limits %zu, %zu, %zu)\n",
                    text.size(), shape.values, shape.depth, profile::limits::kProfile.maxBytes,
                    profile::limits::kProfile.maxValues, profile::limits::kProfile.maxDepth);
        return 0;
    }
    if (argc < 2) {
        std::fputs("usage: profile_memory_bench --write FILE | FILE [CHANGES]\n", stderr);
        return 2;
    }
    const std::filesystem::path file = argv[1];
    const int changes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    char folder[] = "/tmp/halvex-profile-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    auto emu = bench::prepareWindow();
    if (!emu) {
        return 1;
    }
    int status = 0;
    {
        app::CMainWnd window;
        if (!window.Create(nullptr, QString::fromLatin1(app::kProductTitle), app::CMainWnd::kStyle,
                           0, 0, 0, app::CMainWnd::kCreateWidth, app::CMainWnd::kCreateHeight)) {
            return 1;
        }
        emu->plug("keyboard");
        QElapsedTimer clock;
        clock.start();
        while (!window.startupSettled() && clock.elapsed() < 10000) {
            runFor(50);
        }
        runFor(1000);
        report("keyboard shown:");

        ui::SetFileDialogHandler([&](QWidget*, ui::FileDialogKind, const QString&) {
            return QString::fromStdString(file.string());
        });
        // A refused import says why; nobody is there to close the box.
        ui::SetMessageHandler([](QWidget*, const QString& text, ui::MessageButtons) {
            std::printf("message: %s\n", text.toStdString().c_str());
            return false;
        });
        auto* panel = window.devicePage(kKeyboard)->profilePanel();
        auto* importButton =
            qobject_cast<QAbstractButton*>(window.FindControl(QStringLiteral("device_import_btn")));
        if (!panel || !importButton) {
            return 1;
        }
        const int before = panel->GetProfileCount();
        clock.restart();
        importButton->click();
        const bool imported = panel->GetProfileCount() == before + 1;
        std::printf("import: %s in %lld ms\n", imported ? "done" : "REFUSED",
                    static_cast<long long>(clock.elapsed()));
        report("imported:");
        clock.restart();
        auto switched = std::make_shared<std::optional<app::DeviceControl::Outcome>>();
        window.deviceControl()->switchProfile(
            QStringLiteral("keyboard"), QString::fromStdString(file.stem().string()),
            [switched](const app::DeviceControl::Outcome& o) { *switched = o; });
        while (!switched->has_value() && clock.elapsed() < 30000) {
            runFor(10);
        }
        const bool selected = switched->has_value() && (*switched)->ok();
        std::printf("select: %s in %lld ms\n", selected ? "done" : "FAILED",
                    static_cast<long long>(clock.elapsed()));
        report("selected:");
        long long worst = 0;
        for (int i = 0; i < changes; ++i) {
            devices::LightingChange change;
            change.brightness = i % 5;
            clock.restart();
            window.deviceControl()->changeLighting(QStringLiteral("keyboard"), change,
                                                   [](const app::DeviceControl::Outcome&) {});
            worst = std::max<long long>(worst, clock.elapsed());
            runFor(20);
        }
        std::printf("lighting change: worst %lld ms of %d\n", worst, changes);
        report("after the changes:");
        status = imported && selected ? 0 : 1;
    }
    platform::setHidBackend(nullptr);
    emu.reset();
    std::filesystem::remove_all(folder);
    return status;
}
