// The music window opened from the lighting panel: styles chosen, coloured and named, saved
// on OK and left alone on cancel; the audio style file at start-up and with a profile reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_wnd.h"
#include "app/music_lighting.h"
#include "profile/data_paths.h"
#include "profile/json_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/dialogs/message_box.h"
#include "ui/music_wnd.h"
#include "ui/skin/controls.h"

namespace fs = std::filesystem;

namespace halvex::app {
namespace {

// Drives the music window from the lighting panel's button through its controls to OK or cancel,
// then compares three results: the user's AudioFile.json, the record held by musicLighting(), and
// the values handed to a receiver. The fixture plugs a keyboard first, because the button sits on
// that device's panel, and its receiver collects what is offered. Files are read in binary and
// compared whole, so a rewrite that alters even the formatting counts as a change.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MusicWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // A language switch is stored: in a settings file of the test's own.
        env_.set("XDG_CONFIG_HOME", config_.path().string());
        MainWindowFixture::SetUp();
        emu_->plug("keyboard");
        settle();
        ASSERT_NE(window_->musicLighting(), nullptr);
        window_->musicLighting()->setReceiver([this](const std::array<int32_t, 10>& values) {
            offered.push_back(values);
            return true;
        });
    }
    fs::path userFile() const { return fs::path(profile::UserDataDir()) / "AudioFile.json"; }
    fs::path defaultFile() const { return fs::path(profile::DefaultDataDir()) / "AudioFile.json"; }
    audio::CMusicWnd* open() {
        QWidget* panel = window_->devicePage(1)->lightPanel();
        auto* button = panel->findChild<QAbstractButton*>(QStringLiteral("music_setting_btn"));
        EXPECT_NE(button, nullptr);
        if (button) {
            button->click();
        }
        QTest::qWait(20);  // the window fills itself once it is up
        return window_->musicLighting()->window();
    }
    template <typename T = QWidget>
    static T* control(audio::CMusicWnd* window, const char* name) {
        auto* found = qobject_cast<T*>(window->FindControl(QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void drag(audio::CMusicWnd* window, const char* name, int value) {
        auto* slider = control<QAbstractSlider>(window, name);
        ASSERT_NE(slider, nullptr);
        slider->setValue(value);
        emit slider->sliderReleased();
    }
    static void rename(audio::CMusicWnd* window, const char* name, const QString& text) {
        auto* edit = control<QLineEdit>(window, name);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }
    static void closeWith(audio::CMusicWnd* window, const char* button) {
        QPointer<audio::CMusicWnd> alive(window);
        control<QAbstractButton>(window, button)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 2000));
    }

    test::ScopedEnv env_;
    testing::TempDir config_;
    // Values passed to the receiver, in order of arrival. Tests clear it just before closing the
    // window, so that what is left comes from the closing itself.
    std::vector<std::array<int32_t, 10>> offered;
};

TEST_F(MusicWindowTest, AtStartTheUserFileIsACopyOfTheDefault) {
    EXPECT_EQ(readAll(userFile()), readAll(defaultFile()));
    // Equal files alone would not show that the content was loaded; a non-empty first name does.
    EXPECT_FALSE(window_->musicLighting()->record().names[0].empty());
}

TEST_F(MusicWindowTest, ConfirmedChangesAreOfferedAndSaved) {
    audio::CMusicWnd* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(open(), window);  // one window at a time
    EXPECT_EQ(window->size(), QSize(369, 276));
    const auto& before = window_->musicLighting()->record();
    EXPECT_EQ(control<QLineEdit>(window, "audio_edit_name1")->text().toStdString(),
              before.names[0]);
    // The colour sliders run in steps up to 9, not up to 255.
    EXPECT_EQ(control<QAbstractSlider>(window, "audio_r_slider")->maximum(), 9);

    control<QAbstractButton>(window, "audio_select_tab2")->click();
    // The tabs count from 1 and the record from 0, so tab 2 shows colours[1], whose element 2 is
    // blue.
    EXPECT_EQ(control<QAbstractSlider>(window, "audio_b_slider")->value(), before.colours[1][2]);
    drag(window, "audio_r_slider", 0);
    drag(window, "audio_g_slider", 0);
    drag(window, "audio_b_slider", 9);
    // An empty name is not kept: the edit falls back to a stock name for that slot.
    rename(window, "audio_edit_name3", QString());
    EXPECT_EQ(control<QLineEdit>(window, "audio_edit_name3")->text(), "第三组");

    // The picture for the note, next to the build's other pictures.
    QTest::qWait(50);
    EXPECT_TRUE(
        window->grab().toImage().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/music-window.png")));

    offered.clear();
    closeWith(window, "okbtn");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], (std::array<int32_t, 10>{0, 1, 9, 0, 0, 0, 0, 0, 0, 0}));
    const Json::Value info = profile::ReadJsonFile(userFile())["Device"]["AudioLightInfo"];
    EXPECT_EQ(info["nAudioStyle"].asInt(), 1);
    // The colour keys count from 0, so tab 2 is stored under R1, G1 and B1, while the name keys
    // count from 1 and the third edit is stored as nStyleName3.
    EXPECT_EQ(info["nStyleR1"].asInt(), 0);
    EXPECT_EQ(info["nStyleG1"].asInt(), 0);
    EXPECT_EQ(info["nStyleB1"].asInt(), 9);
    EXPECT_EQ(info["nStyleName3"].asString(), "第三组");
    EXPECT_EQ(window_->musicLighting()->record().style, 1);
}

TEST_F(MusicWindowTest, TheChosenStyleShowsAndEscapeCloses) {
    audio::CMusicWnd* window = open();
    ASSERT_NE(window, nullptr);
    control<QAbstractButton>(window, "audio_select_tab3")->click();
    closeWith(window, "okbtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->musicLighting()->window() == nullptr; }));
    ASSERT_EQ(window_->musicLighting()->record().style, 2);

    window = open();
    ASSERT_NE(window, nullptr);
    QTest::qWait(50);
    // Only style 3's swatch wears the bright frame, and the focus is on it, not in the
    // first name box.
    const auto frame = [&](int style) {
        QWidget* swatch = control(window, ("audio_select_tab" + std::to_string(style)).c_str());
        return swatch->grab().toImage().pixelColor(1, swatch->height() / 2);
    };
    for (int style = 1; style <= 4; ++style) {
        SCOPED_TRACE(style);
        const QColor edge = frame(style);
        if (style == 3) {
            EXPECT_GT(edge.lightness(), 200) << edge.name().toStdString();
        } else {
            EXPECT_LT(edge.lightness(), 100) << edge.name().toStdString();
        }
    }
    EXPECT_EQ(window->focusWidget(), control(window, "audio_select_tab3"));
    // The title bar's close button and the accent line are drawn by the sheet.
    const QColor accent = control(window, "music_accent_line")->grab().toImage().pixelColor(4, 0);
    EXPECT_TRUE(accent.red() > 200 && accent.green() < 100) << accent.name().toStdString();
    QWidget* close = control(window, "closebtn");
    const QColor closeBack = close->grab().toImage().pixelColor(2, 2);
    EXPECT_LT(closeBack.lightness(), 60) << closeBack.name().toStdString();
    EXPECT_TRUE(window->grab().toImage().save(
        QStringLiteral(HALVEX_SCREENSHOT_DIR "/music-window-style3-en.png")));
    window_->SendMessage(ui::kMsgLanguageChanged, 1);  // Chinese, with the window open
    QTest::qWait(20);
    EXPECT_GT(frame(3).lightness(), 200);
    EXPECT_TRUE(window->grab().toImage().save(
        QStringLiteral(HALVEX_SCREENSHOT_DIR "/music-window-style3-cn.png")));

    offered.clear();
    QPointer<audio::CMusicWnd> alive(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 2000));
    EXPECT_TRUE(offered.empty());  // as the close button: nothing taken
}

TEST_F(MusicWindowTest, CancellingLeavesTheRecordAndTheFile) {
    const std::string file = readAll(userFile());
    // Held by value and taken before the window opens, so the later comparison has the old state
    // to go by.
    const audio::AudioStyleRecord record = window_->musicLighting()->record();
    audio::CMusicWnd* window = open();
    ASSERT_NE(window, nullptr);
    // A different tab, a colour and a name are all touched, so that cancelling has something of
    // each to discard.
    control<QAbstractButton>(window, "audio_select_tab4")->click();
    drag(window, "audio_g_slider", 5);
    rename(window, "audio_edit_name1", QStringLiteral("Changed"));
    offered.clear();
    closeWith(window, "closebtn");
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(readAll(userFile()), file);
    EXPECT_EQ(window_->musicLighting()->record(), record);
    // A new window opens once the old one is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->musicLighting()->window() == nullptr; }));
    audio::CMusicWnd* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(control<QLineEdit>(again, "audio_edit_name1")->text().toStdString(), record.names[0]);
    closeWith(again, "closebtn");
}

TEST_F(MusicWindowTest, AProfileResetRestoresTheDefaultStyles) {
    audio::AudioStyleRecord changed = window_->musicLighting()->record();
    changed.names[0] = "Mine";
    audio::AudioStyleFile file(userFile(), defaultFile());
    // The changed record is written through a separate AudioStyleFile, so the window's own record
    // does not know of it until load() is called below.
    file.Load();
    ASSERT_TRUE(file.Save(changed));
    window_->musicLighting()->load();
    // Without this the last check could pass although the changed name had never been in place.
    ASSERT_EQ(window_->musicLighting()->record().names[0], "Mine");

    // Answers yes to the question of the reset without opening a dialog. It is removed right after
    // the click so that it does not reach into other tests.
    ui::SetMessageHandler([](QWidget*, const QString&, ui::MessageButtons) { return true; });
    QWidget* reset = find("device_reset_btn");
    ASSERT_NE(reset, nullptr);
    window_->GetPaintManager().SendNotify(reset, QStringLiteral("click"));
    ui::SetMessageHandler({});
    EXPECT_EQ(readAll(userFile()), readAll(defaultFile()));
    EXPECT_NE(window_->musicLighting()->record().names[0], "Mine");
}

}  // namespace
}  // namespace halvex::app
