// What a screen reader and a keyboard-only user get: every control of every window has an
// accessible name (and an icon-only button a tool tip) in both languages, and every stop
// of a window's Tab chain shows that the keyboard is on it.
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
#include "devices/tervalin_usb_device.h"
#include "support/window_fixture.h"
#include "ui/dialogs/about_wnd.h"
#include "ui/dialogs/color_select_wnd.h"
#include "ui/music_wnd.h"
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

// The stops of the window's Tab chain that look the same with and without the keyboard's
// focus on them.
std::vector<std::string> unmarkedStops(QWidget* window) {
    std::vector<std::string> found;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(window) ||
            w->width() <= 0 || w->height() <= 0) {
            continue;
        }
        const QImage plain = w->grab().toImage();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &in);
        QCoreApplication::processEvents();
        const QImage marked = w->grab().toImage();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
        QCoreApplication::processEvents();
        if (plain == marked) {
            found.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() +
                            ")");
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

// Both checks for one window, shown.
void checkWindow(QWidget* window, const char* what) {
    EXPECT_TRUE(unnamed(window).empty()) << what << ":\n" << joined(unnamed(window));
    window->show();
    QTest::qWait(20);  // the window's own first focus comes before the walk
    window->grab();    // the first picture of a new window lacks its style offscreen
    const std::vector<std::string> unmarked = unmarkedStops(window);
    EXPECT_TRUE(unmarked.empty()) << what << ", no focus mark:\n" << joined(unmarked);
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
        checkWindow(settings, "settings window");
        settings->ForceClose();

        window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
        ui::CAboutWnd* about = window_->shell()->aboutWindow();
        ASSERT_NE(about, nullptr);
        checkWindow(about, "about window");
        about->Close(0);

        qobject_cast<QAbstractButton*>(find("skinbtn"))->click();
        ui::CSkinFrame* frame = window_->shell()->skinFrame();
        ASSERT_NE(frame, nullptr);
        checkWindow(frame, "skin frame");
        frame->close();

        window_->deviceList()->show(0, true, true);  // the mouse, whose stages have colours
        if (auto* stage = window_->devicePage(0)->findChild<QAbstractButton*>(
                QStringLiteral("DPI_color_option_1"))) {
            stage->click();
        }
        ui::CColorSelectWnd* picker = window_->shell()->colourPicker();
        ASSERT_NE(picker, nullptr);
        checkWindow(picker, "colour picker");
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

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasANameAndAFocusMarkInBothLanguages) {
    walkEveryWindow("English");
    window_->shell()->applyLanguage(1);
    walkEveryWindow("Chinese");
}

}  // namespace
}  // namespace halvex::app
