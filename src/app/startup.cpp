#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/auto_profile.h"
#include "app/device_control.h"
#include "app/main_wnd.h"
#include "app/mem_font.h"
#include "app/registered_messages.h"
#include "app/screenshot.h"
#include "app/single_instance.h"
#include "app/stale_files.h"
#include "panels/panel_registry.h"
#include "platform/process_signals.h"
#include "platform/trace.h"
#include "ui/controls/control_classes.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_message.h"

namespace halvex::app {

// Points the skin library at the skin folder for as long as it lives.
class SkinSetup {
public:
    explicit SkinSetup(const QString& folder) {
        ui::CPaintManagerUI::SetInstance(folder);
        auto& resources = ui::CResourceManager::GetInstance();
        // Set before the load below, which names its file without a folder.
        resources.SetResourcePath(folder + QStringLiteral("/skin"));
        resources.LoadResource(QStringLiteral("res.xml"));
    }
    SkinSetup(const SkinSetup&) = delete;
    SkinSetup& operator=(const SkinSetup&) = delete;
    ~SkinSetup() { ui::CResourceManager::GetInstance().Release(); }
};

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// The main window over the skin, joined to the instance's bus objects; null (with a
// message) when the skin does not build it.
std::unique_ptr<CMainWnd> buildMainWindow(SingleInstance& instance, bool hidden,
                                          const QString& folder, const Options* options = nullptr) {
    ui::registerControlClasses();
    panels::registerPanelClasses();
    registerProgramMessages();

    auto window = std::make_unique<CMainWnd>();
    window->setBus(instance.bus());
    window->setStartHidden(hidden);
    if (options && options->sdkServer) {
        window->requestSdkServer(QString::fromStdString(options->sdkAddress), options->sdkPort);
    } else if (!options || !options->screenshot.empty()) {
        // halvexctl's run and a picture must not hold the port a Halvex started later wants.
        window->keepSdkServerOff();
    }
    if (!window->Create(nullptr, QString::fromLatin1(kProductTitle), CMainWnd::kStyle, 0, 0, 0,
                        CMainWnd::kCreateWidth, CMainWnd::kCreateHeight)) {
        std::fprintf(stderr, "halvex: cannot build the main window from the skin in %s/skin\n",
                     qPrintable(folder));
        return nullptr;
    }
    if (ProgramBus* bus = instance.bus()) {
        bus->setTarget(window.get());
    }
    if (DeviceBus* devices = instance.deviceBus()) {
        devices->setControl(window->deviceControl());
    }
    return window;
}

}  // namespace

// The program's own folder wins if it holds "skin". Otherwise a program in /usr/bin looks in
// /usr/share/halvex. When neither has a skin the own folder is returned, and the failure shows up
// later, when the window is built.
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
    if (!screenshot) {
        removeStaleTemporaryFiles();  // the one instance: nothing of ours writes now
    }

    SkinSetup skin(folder);
    auto window = buildMainWindow(instance, options.hidden && !screenshot, folder, &options);
    if (!window) {
        return 1;
    }
    window->CenterWindow();

    // A logout's SIGTERM, Ctrl-C and a closed terminal end the program as "Exit" in the
    // tray menu does: lighting handed back, threads stopped, the instance given up.
    platform::TerminationRequests requests;
    std::unique_ptr<QSocketNotifier> quitter;
    if (requests.fd() >= 0) {
        quitter = std::make_unique<QSocketNotifier>(requests.fd(), QSocketNotifier::Read);
        QObject::connect(quitter.get(), &QSocketNotifier::activated, window.get(),
                         [&requests, &window] {
                             const int signal = requests.take();
                             note("quit on signal " + std::to_string(signal));
                             window->close();
                         });
    }

    std::unique_ptr<ScreenshotTaker> taker;
    if (screenshot) {
        taker = std::make_unique<ScreenshotTaker>(window.get(),
                                                  QString::fromStdString(options.screenshot));
        taker->start();
    }
    ui::CPaintManagerUI::MessageLoop();
    quitter.reset();
    window.reset();
    return taker && !taker->saved() ? 1 : 0;
}

HiddenProgram::HiddenProgram() = default;

// The window goes first because it rests on the other two. The message handler is cleared last, so
// text raised during teardown still reaches the caller's stream; that stream is held by reference
// and must outlive this object.
HiddenProgram::~HiddenProgram() {
    window_.reset();
    skin_.reset();
    instance_.reset();
    ui::SetMessageHandler({});
}

HiddenProgram::Start HiddenProgram::start(std::ostream& err) {
    const QString folder = dataFolder();
    registerActivateMessage();
    instance_ = std::make_unique<SingleInstance>();
    if (instance_->acquire(false) == SingleInstance::Role::Second) {
        return Start::OtherInstance;
    }
    removeStaleTemporaryFiles();
    // Nobody is there to answer a message box: its text is told, and nothing confirmed.
    ui::SetMessageHandler([&err](QWidget*, const QString& text, ui::MessageButtons) {
        err << "halvex: " << text.toStdString() << '\n';
        return false;
    });
    skin_ = std::make_unique<SkinSetup>(folder);
    window_ = buildMainWindow(*instance_, true, folder);
    if (window_ && window_->autoProfile()) {
        // The one change asked for is made; no rule's switch follows it.
        window_->autoProfile()->setActive(false);
    }
    return window_ ? Start::Ready : Start::Failed;
}

bool HiddenProgram::settle(std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // Settled is tested before the clock, so a window that is ready returns true even with a
    // timeout of 0. Without a window the loop runs until the timeout and returns false.
    while (!window_ || !window_->startupSettled()) {
        if (clock.hasExpired(timeout.count())) {
            return false;
        }
        // A local loop of about 10 ms per turn lets timers and device events run between checks
        // instead of spinning.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    return true;
}

// Null before start() and whenever start() did not return Ready.
DeviceControl* HiddenProgram::control() const {
    return window_ ? window_->deviceControl() : nullptr;
}

}  // namespace halvex::app
