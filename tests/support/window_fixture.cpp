#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>

#include "app/registered_messages.h"
#include "devices/tervalin_usb_device.h"
#include "link/catalogue.h"
#include "panels/panel_registry.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/resource_manager.h"

namespace halvex::test {

void MainWindowFixture::SetUp() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        // Kept as a copy, since setenv may invalidate the pointer getenv returned. An empty
        // optional means the variable was unset.
        oldDataHome_ = old;
    }
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    // Only the peripherals a test plugs in, never the machine's own.
    emu_ = std::make_shared<emulator::Emulator>();
    platform::setHidBackend(emu_->backend());
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
    ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
    ui::registerControlClasses();
    panels::registerPanelClasses();
    app::registerActivateMessage();
    app::registerProgramMessages();
    window_ = std::make_unique<app::CMainWnd>();
    ASSERT_TRUE(window_->Create(nullptr, QString::fromLatin1(app::kProductTitle),
                                app::CMainWnd::kStyle, 0, 0, 0, app::CMainWnd::kCreateWidth,
                                app::CMainWnd::kCreateHeight));
}

void MainWindowFixture::TearDown() {
    // The window goes while the backend, skin and control classes it was built on are still in
    // place.
    window_.reset();
    platform::setHidBackend(nullptr);
    emu_.reset();
    ui::CResourceManager::GetInstance().Release();
    ui::CControlFactory::GetInstance().Clear();
    if (oldDataHome_) {
        ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

void MainWindowFixture::settle() {
    QCoreApplication::processEvents();
    QTest::qWait(150);  // the 100 ms sizing timer
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->startupSettled(); }, 5000));
    // A device plugged just before may not have been seen yet when the window was busy
    // (a slow build draws its pictures slowly): one more discovery pass, and its first
    // reading, are waited for.
    QTest::qWait(150);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->startupSettled(); }, 5000));
    QCoreApplication::processEvents();
}

void MainWindowFixture::waitForDeviceWork(int limitMs) {
    const auto idle = [this] {
        for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
            const devices::CTervalinUSBDevice* page = window_->devicePage(kind);
            if (page && !page->transfersIdle()) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(idle, limitMs)) << "device work still pending";
}

int MainWindowFixture::resultOf(const std::function<void(std::function<void(int)>)>& call) {
    // Shared: a result that comes after a failed wait finds it still there.
    auto result = std::make_shared<int>(kNotCalled);
    call([result](int r) { *result = r; });
    // The result may come without work, and work may follow the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *result != kNotCalled; }, 5000));
    waitForDeviceWork();
    return *result;
}

QWidget* MainWindowFixture::find(const char* name) const {
    return window_->FindControl(QString::fromLatin1(name));
}

std::string MainWindowFixture::dataFolder(const std::string& kind) const {
    return home_.path().string() + "/Ulvaro Control X/" + kind + "/";
}

}  // namespace halvex::test
