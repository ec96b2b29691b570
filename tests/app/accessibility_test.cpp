// What a screen reader and a keyboard-only user get: every control of every window has an
// accessible name (and an icon-only button a tool tip) in both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "app/music_lighting.h"
#include "app/shell_router.h"
#include "audio/music_wnd.h"
#include "devices/tervalin_usb_device.h"
#include "support/window_fixture.h"
#include "ui/dialogs/about_wnd.h"
#include "ui/dialogs/color_select_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/skin_frame.h"

namespace halvex::app {
namespace {

bool isControl(const QWidget* w) {
    // Qt's own parts of a control (a combo box's list, a view's scroll bars) are named by
    // the control they belong to.
    if (qobject_cast<const QScrollBar*>(w) || w->objectName().startsWith(QLatin1String("qt_"))) {
        return false;
    }
    for (const QObject* p = w->parent(); p; p = p->parent()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) {
            return false;
        }
    }
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The controls under `root` a screen reader would announce without a name, and icon-only
// buttons without a tool tip, one line each.
std::vector<std::string> unnamed(QWidget* root) {
    std::vector<std::string> found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!isControl(w)) {
            continue;
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        const std::string what =
            w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
        if (name.isEmpty()) {
            found.push_back(what + ": no accessible name");
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w);
            button && button->text().trimmed().isEmpty() && button->toolTip().trimmed().isEmpty()) {
            found.push_back(what + ": icon only, no tool tip");
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += "  " + line + "\n";
    }
    return out;
}

class AccessibilityTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        for (const char* name : {"keyboard", "mouse", "mousepad", "headset"}) {
            ASSERT_TRUE(emu_->plug(name)) << name;
        }
        settle();
    }
    // Every window the user can open, each walked in both languages.
    void walkEveryWindow(const char* language) {
        SCOPED_TRACE(language);
        // Every page of every device, and every function page of each.
        for (int kind = 0; kind < 4; ++kind) {
            if (auto* page = window_->devicePage(kind)) {
                for (int tab = 1; tab <= 8; ++tab) {
                    page->showFunctionPage(tab);
                }
            }
        }
        EXPECT_TRUE(unnamed(window_.get()).empty()) << "main window:\n"
                                                    << joined(unnamed(window_.get()));

        qobject_cast<QAbstractButton*>(find("setbtn"))->click();
        ui::CSetWnd* settings = window_->settingsWindow();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(unnamed(settings).empty()) << "settings window:\n" << joined(unnamed(settings));
        settings->ForceClose();

        window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
        ui::CAboutWnd* about = window_->shell()->aboutWindow();
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(unnamed(about).empty()) << "about window:\n" << joined(unnamed(about));
        about->Close(0);

        qobject_cast<QAbstractButton*>(find("skinbtn"))->click();
        ui::CSkinFrame* frame = window_->shell()->skinFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(unnamed(frame).empty()) << "skin frame:\n" << joined(unnamed(frame));
        frame->close();

        window_->deviceList()->show(0, true, true);  // the mouse, whose stages have colours
        if (auto* stage = window_->devicePage(0)->findChild<QAbstractButton*>(
                QStringLiteral("DPI_color_option_1"))) {
            stage->click();
        }
        ui::CColorSelectWnd* picker = window_->shell()->colourPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(unnamed(picker).empty()) << "colour picker:\n" << joined(unnamed(picker));
        picker->Close(0);

        QWidget* panel = window_->devicePage(1)->lightPanel();
        auto* music = panel->findChild<QAbstractButton*>(QStringLiteral("music_setting_btn"));
        ASSERT_NE(music, nullptr);
        music->click();
        QTest::qWait(20);
        audio::CMusicWnd* musicWindow = window_->musicLighting()->window();
        ASSERT_NE(musicWindow, nullptr);
        EXPECT_TRUE(unnamed(musicWindow).empty()) << "music window:\n"
                                                  << joined(unnamed(musicWindow));
        musicWindow->Close(0);
        QTest::qWait(20);
    }
};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasANameInBothLanguages) {
    walkEveryWindow("English");
    window_->shell()->applyLanguage(1);
    walkEveryWindow("Chinese");
}

}  // namespace
}  // namespace halvex::app
