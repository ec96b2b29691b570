#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "app/main_wnd.h"
#include "app/mem_font.h"
#include "app/registered_messages.h"
#include "app/screenshot.h"
#include "app/single_instance.h"
#include "panels/panel_registry.h"
#include "platform/trace.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_message.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// Points the skin library at the skin folder for as long as it lives.
class SkinSetup {
public:
    explicit SkinSetup(const QString& folder) {
        ui::CPaintManagerUI::SetInstance(folder);
        auto& resources = ui::CResourceManager::GetInstance();
        resources.SetResourcePath(folder + QStringLiteral("/skin"));
        resources.LoadResource(QStringLiteral("res.xml"));
    }
    SkinSetup(const SkinSetup&) = delete;
    SkinSetup& operator=(const SkinSetup&) = delete;
    ~SkinSetup() { ui::CResourceManager::GetInstance().Release(); }
};

}  // namespace

QString dataFolder() {
    const QString own = QCoreApplication::applicationDirPath();
    if (QDir(own).exists(QStringLiteral("skin"))) {
        return own;
    }
    const QString installed = QDir::cleanPath(own + QStringLiteral("/../share/halvex"));
    return QDir(installed).exists(QStringLiteral("skin")) ? installed : own;
}

int runProgram(const Options& options) {
    const QString folder = dataFolder();
    const bool screenshot = !options.screenshot.empty();

    // Torn down in the reverse order of these declarations.
    FontSet fonts(folder);
    note("fonts registered: " + std::to_string(fonts.loadedCount()));

    const uint32_t activate = registerActivateMessage();
    note("软件标示：" + std::to_string(activate));

    // A picture run neither wakes a running instance nor answers for one.
    SingleInstance instance;
    if (!screenshot && instance.acquire() == SingleInstance::Role::Second) {
        return 0;
    }

    SkinSetup skin(folder);
    ui::registerControlClasses();
    panels::registerPanelClasses();
    registerProgramMessages();

    auto window = std::make_unique<CMainWnd>();
    window->setBus(instance.bus());
    window->setStartHidden(options.hidden && !screenshot);
    if (!window->Create(nullptr, QString::fromLatin1(kProductTitle), CMainWnd::kStyle, 0, 0, 0,
                        CMainWnd::kCreateWidth, CMainWnd::kCreateHeight)) {
        std::fprintf(stderr, "halvex: cannot build the main window from the skin in %s/skin\n",
                     qPrintable(folder));
        return 1;
    }
    if (ProgramBus* bus = instance.bus()) {
        bus->setTarget(window.get());
    }
    if (DeviceBus* devices = instance.deviceBus()) {
        devices->setControl(window->deviceControl());
    }
    window->CenterWindow();

    std::unique_ptr<ScreenshotTaker> taker;
    if (screenshot) {
        taker = std::make_unique<ScreenshotTaker>(window.get(),
                                                  QString::fromStdString(options.screenshot));
        taker->start();
    }
    ui::CPaintManagerUI::MessageLoop();
    window.reset();
    return taker && !taker->saved() ? 1 : 0;
}

}  // namespace halvex::app
