// The program on a Wayland desktop without X11: a headless Weston of the program's own,
// no DISPLAY, a session bus of its own with a stand-in screen-sharing portal that hands
// out a private PipeWire server. The window comes up on the compositor, the screen mode
// reads the screen through the portal, and recording says that it takes the window's own
// keys. The compositor, bus and media server are started once for the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>
#include <memory>

#include "app/audio_router.h"
#include "app/keyboard_screen.h"
#include "devices/tervalin_keyboard_device.h"
#include "lighting/keyboard_effects.h"
#include "panels/light_control_ui.h"
#include "panels/macro_control_ui.h"
#include "support/private_bus.h"
#include "support/private_pipewire.h"
#include "support/private_weston.h"
#include "support/stand_in_portal.h"
#include "support/user_folders.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {
namespace {

// Set up by main() before the application exists.
test::PrivateBus* g_bus = nullptr;
test::PrivateWeston* g_weston = nullptr;
std::string g_missing;  // why the desktop cannot be had here (the cases skip)
std::string g_failure;  // why it did not come up though installed (the cases fail)

class WaylandSessionTest : public test::MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        if (!g_missing.empty() || !g_failure.empty()) {
            return;
        }
        pipewire_ = new test::PrivatePipeWire();
        if (pipewire_->available()) {
            node_ = pipewire_->startVideoSource(HALVEX_TEST_VIDEO_SOURCE, test::kPictureWidth,
                                                test::kPictureHeight, test::kPictureSplit,
                                                test::kPictureLeft, test::kPictureRight);
        }
    }
    static void TearDownTestSuite() {
        delete pipewire_;
        pipewire_ = nullptr;
    }
    void SetUp() override {
        if (!g_missing.empty()) {
            GTEST_SKIP() << g_missing;
        }
        ASSERT_TRUE(g_failure.empty()) << g_failure;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        MainWindowFixture::SetUp();
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
    }
    void applyLighting(int mode) { ASSERT_TRUE(test::applyKeyboardLighting(*kb_, mode, 4)); }
    std::vector<uint8_t> frameAt(int key) { return test::liveFrameAt(*emu_, *kb_, key); }

    static test::PrivatePipeWire* pipewire_;
    static uint32_t node_;
    devices::CTervalinKeyboardDevice* kb_ = nullptr;
};

test::PrivatePipeWire* WaylandSessionTest::pipewire_ = nullptr;
uint32_t WaylandSessionTest::node_ = 0;

TEST_F(WaylandSessionTest, TheWindowComesUpOnTheCompositor) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), 5000));
    QTest::qWait(300);  // drawn and composited
    const std::string shot = HALVEX_SCREENSHOT_DIR "/wayland-window.png";
    ASSERT_TRUE(g_weston->screenshot(shot));
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    // The dark window with its red accent line stands out from Weston's grey backdrop.
    int dark = 0;
    int accent = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            dark += c.lightness() < 40 ? 1 : 0;
            accent += c.red() > 180 && c.green() < 90 && c.blue() < 110 ? 1 : 0;
        }
    }
    const int samples = (image.width() / 2) * (image.height() / 2);
    EXPECT_GT(dark, samples / 4) << dark << " of " << samples;
    EXPECT_GT(accent, 100);
}

TEST_F(WaylandSessionTest, TheScreenModeReadsTheScreenThroughThePortal) {
    ASSERT_TRUE(pipewire_->available()) << pipewire_->reason();
    ASSERT_NE(node_, 0u) << pipewire_->reason();
    test::StandInPortal portal(
        g_bus->address(), [] { return pipewire_->connect(); }, node_);
    ASSERT_TRUE(portal.registered());
    // Chosen by the session, not by the test: the window's own router on the session bus.
    ASSERT_NE(window_->audioRouter()->portal(), nullptr);
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frameAt(44) == test::kPictureMeansAtFullBrightness; }, 8000))
        << int(frameAt(44)[0]) << " " << int(frameAt(44)[1]) << " " << int(frameAt(44)[2]);
    EXPECT_EQ(portal.asked(), 1);
    EXPECT_TRUE(kb_->lightPanel()->ScreenNote().isEmpty());
    applyLighting(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->audioRouter()->sampling(); }, 3000));
}

TEST_F(WaylandSessionTest, TheMacroEditorSaysItRecordsTheWindowsOwnKeys) {
    window_->show();
    // Nobody answers a message box here.
    ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
    macro::CMacroControlUI* editor = kb_->macroEditor();
    ASSERT_NE(editor, nullptr);
    auto* note = editor->findChild<QLabel*>(QStringLiteral("macro_focus_note"));
    ASSERT_NE(note, nullptr);
    editor->findChild<QAbstractButton*>(QStringLiteral("macro_btn_name_add"))->click();
    editor->findChild<QAbstractButton*>(QStringLiteral("macro_btn_starredio"))->click();
    ASSERT_TRUE(editor->recording());
    EXPECT_TRUE(window_->deviceHook().ownWindowsOnly());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
              ui::CResourceManager::GetInstance().GetText(QStringLiteral("input_focus_note_text")));
    kb_->showFunctionPage(devices::page::kMacros);
    QTest::qWait(50);
    EXPECT_TRUE(
        window_->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/wayland-macro-editor.png")));
    editor->findChild<QAbstractButton*>(QStringLiteral("macro_btn_stopredio"))->click();
    EXPECT_TRUE(note->isHidden());
    ui::SetMessageHandler({});
}

}  // namespace
}  // namespace halvex::app

#if defined(__SANITIZE_ADDRESS__)
// Qt's Wayland plug-in and the graphics driver below it keep a few objects of theirs until
// the process ends; the driver has no frame pointers, so their allocations are traced
// with the slow unwinder to be recognised.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libwayland-client.so.0\nleak:libQt6WaylandClient.so.6\nleak:libEGL_mesa.so.0\n";
}
#endif

int main(int argc, char** argv) {
    using namespace halvex;
    const test::PrivateUserFolders folders;
    // Listing the cases (at build time) needs no desktop.
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::string_view(argv[i]) == "--gtest_list_tests";
    }
    // The desktop: a session bus and a compositor of the program's own, no X11.
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<test::PrivateWeston> weston;
    if (!listing) {
        bus = std::make_unique<test::PrivateBus>();
        weston = std::make_unique<test::PrivateWeston>(1280, 800);
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platforms/libqwayland-generic.so");
        if (!bus->available()) {
            app::g_missing = bus->reason().toStdString();
        } else if (!weston->installed()) {
            app::g_missing = weston->reason();
        } else if (!weston->available()) {
            app::g_failure = "weston did not start: " + weston->reason();
        } else if (!QFile::exists(plugin)) {
            app::g_missing = "Qt's Wayland platform plug-in is not installed (qt6-wayland)";
        }
        app::g_bus = bus.get();
        app::g_weston = weston.get();
    }
    if (!listing && app::g_missing.empty() && app::g_failure.empty()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8().constData(), 1);
        ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
