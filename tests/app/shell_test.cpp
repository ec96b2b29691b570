// The main window's language, background and dialog windows over the emulated devices:
// switching the language re-texts every open window and survives a restart, damaged
// language data falls back to the built-in English texts, the skin frame's choices repaint
// "root" and persist, and the colour picker changes a mouse's DPI-stage colour only on OK.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "app/main_wnd.h"
#include "app/music_lighting.h"
#include "app/registered_messages.h"
#include "app/shell_router.h"
#include "cloud/cloud_api.h"
#include "devices/key_table_page.h"
#include "devices/tervalin_mouse_device.h"
#include "panels/key_set_control_ui.h"
#include "platform/settings_file.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/controls/device_key_button.h"
#include "ui/dialogs/color_select_wnd.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/language_settings.h"
#include "ui/settings_wnd.h"
#include "ui/skin/color_palette.h"
#include "ui/skin/controls.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/window_message.h"
#include "ui/skin_frame.h"

namespace halvex::app {
namespace {

namespace fs = std::filesystem;

class ShellTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp runs, so settings looked up under this folder come from the
        // empty temporary one and a test starts without a stored language or background.
        env_.set("XDG_CONFIG_HOME", config_.path().string());
        trace::setEnabled(trace::Category::Ui, true);
        // The sink gets a view that does not own its text, so the line is copied. The lock lets
        // lines arrive from another thread while a test searches them.
        trace::setSink([this](trace::Category, std::string_view line) {
            const std::lock_guard lock(linesMutex_);
            lines_.emplace_back(line);
        });
        // Answering true stands for an accepted box, so no modal window can block the test run.
        ui::SetMessageHandler([this](QWidget*, const QString& text, ui::MessageButtons) {
            shownMessages_.push_back(text);
            return true;
        });
        MainWindowFixture::SetUp();
    }
    // The base TearDown goes first, so that messages and trace lines raised while it runs still
    // find live handlers. Only then are the handlers that capture this fixture removed, before its
    // members are destroyed.
    void TearDown() override {
        MainWindowFixture::TearDown();
        ui::SetMessageHandler({});
        ui::SetFileDialogHandler({});
        profile::SetProgramDataDir({});
        trace::setSink({});
        trace::setEnabled(trace::Category::Ui, false);
    }

    // The program closed and started again over the same settings and user data.
    void restart() {
        // The old window is destroyed before the new one is constructed. Assigning the new one
        // directly would build it while the old one still existed. Pointers taken from the old
        // window, such as its background or pages, must be fetched again afterwards.
        window_.reset();
        window_ = std::make_unique<app::CMainWnd>();
        // A failed ASSERT leaves only this helper: settle() is skipped, but the calling test goes
        // on to its next line.
        ASSERT_TRUE(window_->Create(nullptr, QString::fromLatin1(app::kProductTitle),
                                    app::CMainWnd::kStyle, 0, 0, 0, app::CMainWnd::kCreateWidth,
                                    app::CMainWnd::kCreateHeight));
        settle();
    }
    // The tray menu as the tray icon opens it.
    QMenu* openTrayMenu() {
        // The timer message is sent directly, so no tray icon has to be clicked. The last menu
        // window in the child list is taken, and null is returned when there is none, which
        // callers check.
        window_->SendMessage(ui::kWmTimer, CMainWnd::kTimerTrayMenu);
        const auto menus = window_->findChildren<ui::CMenuWnd*>();
        return menus.isEmpty() ? nullptr : menus.back()->GetMenu();
    }
    static QString actionText(QMenu* menu, const char* name) {
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        return action ? action->text() : QStringLiteral("<none>");
    }
    // Called just before the step under test, so that lines from start-up cannot satisfy a later
    // traced() check.
    void clearTrace() {
        const std::lock_guard lock(linesMutex_);
        lines_.clear();
    }
    QString text(const char* name) const { return ui::GetText(find(name)); }
    // Matches a part of any line kept since the last clearTrace(), or since SetUp if the test
    // never cleared it.
    bool traced(const std::string& part) {
        const std::lock_guard lock(linesMutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&part](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    // A data folder with the shipped defaults and `languageConfig` as "Language.config".
    void useLanguageConfig(const std::string& languageConfig) {
        // Without an overwrite option the copy throws when a target file already exists, so this
        // can run once per test. A test that needs further variants rewrites only
        // "Language.config" in the copied folder.
        fs::copy(HALVEX_DATA_DIR "/DefaultData", data_.path() / "DefaultData",
                 fs::copy_options::recursive);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the program is pointed at the folder.
        std::ofstream(data_.path() / "DefaultData" / "Language.config") << languageConfig;
        profile::SetProgramDataDir(data_.path().string());
    }
    // Settling after the plug gives the window time to find the mouse before item 0 is shown. The
    // cast gives null if the selected page is not the mouse's, so callers assert the result first.
    devices::CTervalinMouseDevice* showMouse() {
        emu_->plug("mouse");
        settle();
        window_->deviceList()->show(0, true, true);
        return qobject_cast<devices::CTervalinMouseDevice*>(window_->selectedPage());
    }
    // Searches all levels below the parent by object name. A null parent gives null, as does a
    // name that is not found or belongs to another type.
    template <typename T = QAbstractButton>
    static T* child(QWidget* parent, const QString& name) {
        return parent ? parent->findChild<T*>(name) : nullptr;
    }

    // The controls a user works with that Tab does not reach in `window`.
    static std::string outOfTabReach(QWidget* window) {
        // The focus chain is a ring over the widgets of the window, so the walk ends when it comes
        // back to its start. It contains widgets that Tab skips too, hence the filter on policy
        // and enabled state.
        std::set<QWidget*> chain;
        for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
            // A bit test, because Qt's StrongFocus and WheelFocus contain the TabFocus bit, while
            // ClickFocus does not and is left out.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
                chain.insert(w);
            }
        }
        QStringList missing;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Only these types count as controls, so labels and containers without Tab focus are
            // not reported. Visibility is asked relative to the window, which leaves out controls
            // on hidden pages but does not depend on the window itself being on screen.
            const bool control = qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<ui::ColorPalette*>(w);
            // The keys of a device picture are chosen inside the picture.
            if (control && !ui::CDeviceKeyButtonUI::isDeviceKeyButton(w) &&
                w->isVisibleTo(window) && w->isEnabled() && !chain.contains(w)) {
                missing << w->objectName();
            }
        }
        // The names are joined so that a failed comparison with "" lists the controls that were
        // missed.
        return missing.join(QLatin1Char(' ')).toStdString();
    }

    // Every text `root` shows, widget by widget in tree order: button, label, edit and
    // group texts, tool tips, prompts and every item of every list.
    static std::vector<std::string> textsOf(QWidget* root) {
        std::vector<std::string> texts;
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            // The pages' hidden helper that turns ids into text shows nothing.
            if (w->objectName() == QLatin1String("text_test")) {
                continue;
            }
            const std::string where = w->metaObject()->className() + std::string(" ") +
                                      w->objectName().toStdString() + ": ";
            const auto add = [&](const char* what, const QString& text) {
                if (!text.isEmpty()) {
                    texts.push_back(where + what + " " + text.toStdString());
                }
            };
            add("tip", w->toolTip());
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i) {
                    add("item", combo->itemText(i));
                }
            } else if (auto* list = qobject_cast<QListWidget*>(w)) {
                for (int i = 0; i < list->count(); ++i) {
                    add("row", list->item(i)->text());
                }
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                add("text", edit->text());
                add("prompt", edit->placeholderText());
            } else {
                add("text", ui::GetText(w));
            }
        }
        return texts;
    }
    // The lines of `a` that `b` lacks.
    static std::string missing(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
        std::multiset<std::string> rest(b.begin(), b.end());
        std::string out;
        for (const std::string& line : a) {
            if (const auto it = rest.find(line); it != rest.end()) {
                rest.erase(it);
            } else {
                out += "  " + line + "\n";
            }
        }
        return out;
    }
    // The mouse's battery, which its status reads show some time after it is plugged.
    bool waitForTheBattery() {
        return QTest::qWaitFor(
            [this] {
                QWidget* page = window_->devicePage(0);
                QWidget* battery =
                    page ? child<QWidget>(page, QStringLiteral("mouse_battery_label")) : nullptr;
                const auto powers =
                    window_->findChildren<QWidget*>(QStringLiteral("device_power_value"));
                return battery && !ui::GetText(battery).isEmpty() &&
                       std::any_of(powers.begin(), powers.end(),
                                   [](QWidget* p) { return !ui::GetText(p).isEmpty(); });
            },
            5000);
    }
    audio::CMusicWnd* openMusicWindow() {
        QWidget* panel = window_->devicePage(1)->lightPanel();
        auto* button = child(panel, QStringLiteral("music_setting_btn"));
        if (!button) {
            return nullptr;
        }
        button->click();
        QTest::qWait(20);
        return window_->musicLighting()->window();
    }

    // How well the text of `image` stands out: the contrast ratio (1-21) between its
    // commonest colour, the background, and the pixel farthest from it in luminance.
    static double textContrast(const QImage& picture) {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        const auto luminance = [](QRgb rgb) {
            const auto channel = [](int c) {
                const double v = c / 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
                   0.0722 * channel(qBlue(rgb));
        };
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        if (counts.empty()) {
            return 1.0;
        }
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                return a.second < b.second;
            })->first;
        const double back = luminance(background);
        double best = 1.0;
        for (const auto& [rgb, count] : counts) {
            const double l = luminance(rgb);
            best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
        }
        return best;
    }

    // The main window as the screen shows it, with `popup` open over it. On a real display
    // the screen itself; offscreen the window with the pop-up drawn in.
    QImage screenPicture(QWidget* popup) {
        const QRect frame = window_->frameGeometry();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .toImage();
        }
        popup->grab();  // the first picture of a new pop-up lacks its style offscreen
        const QImage list = popup->grab().toImage();
        QImage picture = window_->grab().toImage();
        QPainter painter(&picture);
        painter.drawImage(window_->mapFromGlobal(popup->geometry().topLeft()), list);
        return picture;
    }

    test::ScopedEnv env_;
    testing::TempDir config_;
    // Holds the copied data folder of the language tests and the picture files of the background
    // tests.
    testing::TempDir data_;
    // Guards lines_ alone; each access to that vector takes it.
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
    // Collects over the whole test and is never cleared, so a count checked in a loop is a running
    // total.
    std::vector<QString> shownMessages_;
};

// The page, the tray menu and the about window are opened before the switch, and the same pointers
// are read after it. That shows the texts change in place, not through windows being created anew.
TEST_F(ShellTest, SwitchingTheLanguageRetextsEveryOpenWindowAndSurvivesARestart) {
    auto* mouse = showMouse();
    ASSERT_NE(mouse, nullptr);
    QMenu* tray = openTrayMenu();
    ASSERT_NE(tray, nullptr);
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    ui::CAboutWnd* about = window_->shell()->aboutWindow();
    ASSERT_NE(about, nullptr);
    // The label is kept across the switch, since its text mixes a translated word with the version
    // name, and only the word may change.
    QWidget* version = about->FindControl(QStringLiteral("software_ver_label"));
    const QString built = QString::fromStdString(cloud::applicationVersionName());
    // With an empty name the label checks would compare no more than the translated prefix.
    ASSERT_FALSE(built.isEmpty());
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    EXPECT_EQ(window_->shell()->aboutWindow(), about);  // one at a time
    EXPECT_EQ(window_->findChildren<ui::CAboutWnd*>().size(), 1);

    EXPECT_EQ(window_->shell()->languageIndex(), 0);
    EXPECT_EQ(text("device_list_title"), QStringLiteral("DEVICES"));
    EXPECT_EQ(ui::GetText(child<QWidget>(mouse, QStringLiteral("ms_dpi_title"))),
              QStringLiteral("DPI stages"));
    EXPECT_EQ(actionText(tray, "about_menu"), QStringLiteral("About"));
    EXPECT_EQ(ui::GetText(version), QStringLiteral("Version ") + built);

    // Gives the event loop 50 ms to finish layout and painting before the picture is taken.
    QTest::qWait(50);
    EXPECT_TRUE(
        about->grab().toImage().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/about-window.png")));

    // The settings window's language list sends the index of the choice.
    window_->SendMessage(ui::kMsgLanguageChanged, 1);
    EXPECT_EQ(window_->shell()->languageIndex(), 1);
    EXPECT_EQ(text("device_list_title"), QStringLiteral("设备"));
    EXPECT_EQ(ui::GetText(child<QWidget>(mouse, QStringLiteral("ms_dpi_title"))),
              QStringLiteral("DPI 档位"));
    EXPECT_EQ(actionText(tray, "about_menu"), QStringLiteral("关于"));
    EXPECT_EQ(ui::GetText(version), QStringLiteral("版本 ") + built);
    // The saved choice reads back as 1, the index just sent, so the switch was stored at once and
    // not left for the closing of the window.
    EXPECT_EQ(ui::readSavedLanguage(), 1);
    // This trace line marks a successful write. The next test relies on its absence to show that
    // nothing was stored.
    EXPECT_TRUE(traced("写成功！"));
    // Both windows are closed while their pointers are still good. After the restart neither they
    // nor the mouse page may be used.
    tray->close();
    about->Close(0);

    restart();
    EXPECT_EQ(window_->shell()->languageIndex(), 1);
    EXPECT_EQ(text("device_list_title"), QStringLiteral("设备"));
    // The picture for the issue's note.
    const QImage picture = window_->grab().toImage();
    EXPECT_TRUE(picture.save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/main-window-cn.png")));
}

TEST_F(ShellTest, ASwitchShowsEveryTextAsAStartInThatLanguageWould) {
    emu_->plug("keyboard");
    emu_->plug("mouse");
    settle();
    ASSERT_EQ(window_->shell()->languageIndex(), 0);
    ASSERT_TRUE(waitForTheBattery());
    audio::CMusicWnd* music = openMusicWindow();
    ASSERT_NE(music, nullptr);
    const std::vector<std::string> english = textsOf(window_.get());

    window_->SendMessage(ui::kMsgLanguageChanged, 1);  // Chinese, as the settings window asks
    std::vector<std::string> switched = textsOf(window_.get());
    const std::vector<std::string> switchedMusic = textsOf(music);
    // The lists the panels fill themselves changed with the rest.
    for (const char* list : {"light_combo_audiomodeSelect", "light_combo_custommodeSelect",
                             "light_combo_ZZCCmodeSelect", "light_combo_modeSelect",
                             "keyset_function_combo", "keyset_media_combo"}) {
        const std::string prefix = std::string(" ") + list + ": item ";
        const auto items = [&prefix](const std::vector<std::string>& texts) {
            std::vector<std::string> found;
            std::copy_if(texts.begin(), texts.end(), std::back_inserter(found),
                         [&](const std::string& t) { return t.find(prefix) != std::string::npos; });
            return found;
        };
        EXPECT_FALSE(items(switched).empty()) << list;
        EXPECT_NE(items(switched), items(english)) << list;
    }
    music->Close(0);

    // The same window started in Chinese.
    restart();
    ASSERT_EQ(window_->shell()->languageIndex(), 1);
    ASSERT_TRUE(waitForTheBattery());
    music = openMusicWindow();
    ASSERT_NE(music, nullptr);
    // The status reads of the new start fill their labels a little later.
    const bool settled = QTest::qWaitFor([&] { return textsOf(window_.get()) == switched; }, 3000);
    const std::vector<std::string> started = textsOf(window_.get());
    EXPECT_TRUE(settled && switched == started)
        << "after the switch only:\n"
        << missing(switched, started) << "started so only:\n"
        << missing(started, switched);
    EXPECT_TRUE(switchedMusic == textsOf(music)) << "music window after the switch only:\n"
                                                 << missing(switchedMusic, textsOf(music));
    music->Close(0);
}

TEST_F(ShellTest, EveryDropDownListOpensReadableInEitherLanguage) {
    emu_->plug("keyboard");
    emu_->plug("mouse");
    emu_->plug("headset");
    settle();
    for (const int language : {0, 1}) {
        window_->SendMessage(ui::kMsgLanguageChanged, language);
        int opened = 0;
        for (QComboBox* combo : window_->findChildren<QComboBox*>()) {
            if (combo->count() == 0) {
                continue;
            }
            SCOPED_TRACE(combo->objectName().toStdString() + " in language " +
                         std::to_string(language));
            combo->showPopup();
            QCoreApplication::processEvents();
            QAbstractItemView* view = combo->view();
            ASSERT_TRUE(view->isVisible());
            const QImage picture = view->viewport()->grab().toImage();
            combo->hidePopup();
            EXPECT_GE(textContrast(picture), 4.5);
            ++opened;
        }
        EXPECT_GT(opened, 20);
        // The keyboard's key panel with its category list open, for the issue's note.
        window_->deviceList()->show(1, true, true);
        auto* keyboard = qobject_cast<devices::KeyTablePage*>(window_->selectedPage());
        ASSERT_NE(keyboard, nullptr);
        keyboard->selectKey(43);
        QTest::qWait(20);
        QComboBox* categories =
            keyboard->keySetPanel()->findChild<QComboBox*>(QStringLiteral("keyset_function_combo"));
        ASSERT_NE(categories, nullptr);
        categories->showPopup();
        QTest::qWait(20);  // drawn as the user sees it
        EXPECT_TRUE(screenPicture(categories->view()->window())
                        .save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/key-panel-list-%1.png")
                                  .arg(language == 0 ? "en" : "cn")));
        categories->hidePopup();
    }
}

TEST_F(ShellTest, QtsOwnFileDialogIsReadableAndSpeaksTheChosenLanguage) {
    settle();
    const auto fileNameLabel = [](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QTest::qWait(20);
        return dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    };
    // A child of the program's window takes its style sheet: near-white on light grey.
    {
        QFileDialog child(window_.get(), QString(), QString(), QStringLiteral("(*.json)"));
        QLabel* label = fileNameLabel(child);
        ASSERT_NE(label, nullptr);
        EXPECT_LT(textContrast(label->grab().toImage()), 3.0);
    }
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        window_->SendMessage(ui::kMsgLanguageChanged, language);
        const std::unique_ptr<QFileDialog> dialog =
            ui::MakeFileDialog(find("device_import_btn"), ui::FileDialogKind::Open,
                               QStringLiteral("Profile Files(*.json)"));
        EXPECT_EQ(dialog->parent(), nullptr);
        EXPECT_TRUE(dialog->isModal() || dialog->windowModality() == Qt::ApplicationModal);
        QLabel* label = fileNameLabel(*dialog);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(textContrast(label->grab().toImage()), 4.5);
        EXPECT_TRUE(dialog->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/file-dialog-%1.png")
                                            .arg(language == 0 ? "en" : "cn")));
        const QString english = QStringLiteral("File &name:");
        const QString translated = QCoreApplication::translate("QFileDialog", "File &name:");
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (language == 0) {
            EXPECT_EQ(label->text(), english);
        } else if (!QFile::exists(folder + QStringLiteral("/qtbase_zh_CN.qm"))) {
            std::printf("no Qt translation for Chinese in %s: Qt's dialog stays English\n",
                        folder.toUtf8().constData());
        } else {
            EXPECT_NE(translated, english);
            EXPECT_EQ(label->text(), translated);
        }
        dialog->reject();
    }
}

TEST_F(ShellTest, TheHeadsetsPagesAreStyledAndUseTheWindowsWidth) {
    emu_->plug("headset");
    settle();
    constexpr int kHeadset = 3;
    devices::CTervalinUSBDevice* headset = window_->devicePage(kHeadset);
    ASSERT_NE(headset, nullptr);
    window_->deviceList()->show(kHeadset, true, true);
    struct Page {
        int tab;  // the function tab: sound, magic light, Virtual 7.1
        const char* name;
        const char* card;  // the part that should fill the page's width
    };
    const Page pages[] = {{6, "sound", "Voice6533ControlItem"},
                          {7, "magic", "hs_magic_card"},
                          {8, "surround", "hs6533_surround_page"}};
    for (const int language : {0, 1}) {
        window_->SendMessage(ui::kMsgLanguageChanged, language);
        for (const Page& page : pages) {
            SCOPED_TRACE(std::string(page.name) + " in language " + std::to_string(language));
            headset->showFunctionPage(page.tab);
            QTest::qWait(20);
            QWidget* card = child<QWidget>(headset, QString::fromLatin1(page.card));
            ASSERT_NE(card, nullptr);
            ASSERT_TRUE(card->isVisible());
            EXPECT_GE(card->width(), window_->width() * 9 / 10);
            // Every button on the page is drawn by the sheet, dark like the window.
            for (QPushButton* button : headset->findChildren<QPushButton*>()) {
                if (!button->isVisible() || !card->isAncestorOf(button)) {
                    continue;
                }
                const QColor face = button->grab().toImage().pixelColor(
                    button->width() / 2, std::min(3, button->height() - 1));
                EXPECT_LT(face.lightness(), 90)
                    << button->objectName().toStdString() << " " << face.name().toStdString();
            }
            EXPECT_TRUE(window_->grab().toImage().save(
                QStringLiteral(HALVEX_SCREENSHOT_DIR "/headset-%1-%2.png")
                    .arg(QString::fromLatin1(page.name), language == 0 ? "en" : "cn")));
        }
    }
}

// Two signs are watched: the settings file shows whether the choice was written, and an extra font
// shows whether the table was filled again.
TEST_F(ShellTest, TheLanguageAlreadyShownChangesNothingAndOnlySomeSwitchesRebuildTheFonts) {
    settle();
    ui::CPaintManagerUI& manager = window_->GetPaintManager();
    // Built at start-up, from no language to the first.
    EXPECT_EQ(manager.GetDefaultFont().pixelSize(), 14);
    EXPECT_EQ(manager.GetFont(3).pixelSize(), 30);
    EXPECT_TRUE(manager.GetFont(50).bold());
    EXPECT_TRUE(manager.GetFont(1).underline());
    // A font outside the table shows whether the table was built again.
    manager.AddFont(77, QStringLiteral("Sans"), 77, false, false, false, false);
    const fs::path settingsFile = platform::settingsFilePath();
    // Start-up may already have traced a write, so the lines are dropped before the absence of one
    // is checked.
    clearTrace();
    // With the file deleted, its mere existence tells whether a switch wrote the settings, without
    // reading its content.
    fs::remove(settingsFile);
    window_->SendMessage(ui::kMsgLanguageChanged, 0);  // already shown
    EXPECT_FALSE(fs::exists(settingsFile));
    EXPECT_FALSE(traced("写成功！"));
    // Font 77 is still there, so the table was left alone. After the real switch below, the same
    // lookup no longer gives 77 pixels.
    EXPECT_EQ(manager.GetFont(77).pixelSize(), 77);
    window_->SendMessage(ui::kMsgLanguageChanged, 1);  // away from index 0: rebuilt
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_NE(manager.GetFont(77).pixelSize(), 77);
    EXPECT_EQ(manager.GetFont(11).pixelSize(), 28);

    struct Switch {
        int from;
        int to;
        bool rebuilds;
    };
    // The result depends on the pair of indexes: 1 and 3 swap without a rebuild in either
    // direction, while 1 to 2 needs one. Index -1 stands for no language yet, as at start-up.
    // Listing 4 and 15 both ways shows that direction does not matter for that pair either.
    for (const Switch& row :
         {Switch{-1, 1, true}, Switch{1, 3, false}, Switch{1, 2, true}, Switch{0, 3, true},
          Switch{15, 4, true}, Switch{4, 15, true}, Switch{3, 1, false}}) {
        EXPECT_EQ(ui::fontRebuildNeeded(row.from, row.to), row.rebuilds)
            << row.from << " -> " << row.to;
    }
}

// All three kinds of damage must end the same way: English texts on the window and a trace line
// that names the file concerned.
TEST_F(ShellTest, DamagedLanguageDataFallsBackToTheBuiltInEnglishTexts) {
    struct Case {
        const char* what;
        std::string config;
        const char* trace;
    };
    // Holds only the start of the list with its good English entry. A case appends the second
    // entry, at index 1, and the closing brackets, so in those cases index 0 still loads and just
    // the switch to index 1 meets the damage.
    const std::string chinese =
        R"({"Language":[{"Language_ID":1033,"Language_file":"lan_en.xml","Language_name":"English"},)";
    const std::vector<Case> cases = {
        {"a list that is not JSON", "{\"Language\": [", "Language.config"},
        {"a language file that is missing",
         chinese +
             R"({"Language_ID":2052,"Language_file":"lan_gone.xml","Language_name":"Chinese"}]})",
         "lan_gone.xml cannot be read"},
        {"a file that is not a language file",
         chinese + R"({"Language_ID":2052,"Language_file":"main.xml","Language_name":"Chinese"}]})",
         "main.xml cannot be read"},
    };
    // Confirms that the fallback file is present before the test depends on it.
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(ui::kBuiltInLanguageFile)));
    // Copies the data folder once with a placeholder config, which each case then overwrites.
    useLanguageConfig("{}");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Opening the stream truncates the previous case's text, and the temporary closes it
        // before the messages are sent.
        std::ofstream(data_.path() / "DefaultData" / "Language.config") << row.config;
        // Sending the index already shown does nothing, so after the first case a bare switch to 1
        // would be ignored and the new config never read. In the first case the window is still at
        // 0 and this line has no effect.
        window_->SendMessage(ui::kMsgLanguageChanged, 0);  // away from the index it shows
        window_->SendMessage(ui::kMsgLanguageChanged, 1);
        EXPECT_EQ(text("device_list_title"), QStringLiteral("DEVICES"));
        // The trace is not cleared between rows, so the later rows each look for the name of their
        // own damaged file.
        EXPECT_TRUE(traced(row.trace));
    }
}

// The choice is saved as a language ID, not as an index: 2052 starts the program at index 1. That
// first half shows that the stored ID is really used, so the return to 0 for 3082, which is not in
// the list, means a fallback and not an ignored setting.
TEST_F(ShellTest, AStoredChoiceTheListNoLongerHasStartsInTheFirstLanguage) {
    ASSERT_TRUE(ui::saveLanguage(2052));
    restart();
    EXPECT_EQ(window_->shell()->languageIndex(), 1);
    ASSERT_TRUE(ui::saveLanguage(3082));
    restart();
    EXPECT_EQ(window_->shell()->languageIndex(), 0);
    EXPECT_EQ(text("device_list_title"), QStringLiteral("DEVICES"));
}

TEST_F(ShellTest, SkinFrameChoicesRepaintTheRootAndPictureChoicesPersist) {
    settle();
    QWidget* root = find("root");
    ASSERT_NE(root, nullptr);
    // The same object is asked after each click, so it has to reflect the new choice without being
    // fetched again. It belongs to the current window and is fetched anew after the restart.
    const ui::SkinBackground* background = window_->shell()->background();
    ASSERT_NE(background, nullptr);
    // The click is handled before it returns, so the shell can be asked for the frame right away.
    const auto openFrame = [this] {
        qobject_cast<QAbstractButton*>(find("skinbtn"))->click();
        return window_->shell()->skinFrame();
    };

    ui::CSkinFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    // Under the button: right edges aligned, top at the button's bottom.
    QWidget* button = find("skinbtn");
    // Width and height point one pixel past the button's last column and row, which makes this the
    // outer corner.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    // QRect counts its right edge inclusively: a frame at x 100 with width 200 has topRight at
    // 299, so one pixel is added to compare with the outer edge at 300.
    EXPECT_EQ(frame->geometry().topRight() + QPoint(1, 0), corner);
    EXPECT_TRUE(
        frame->grab().toImage().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/skin-frame.png")));

    // The root is grabbed before and after each choice, because the background object could change
    // without the widget being repainted.
    const QImage before = root->grab().toImage();
    const auto pictures = frame->findChildren<QAbstractButton*>(QStringLiteral("skin_image_btn"));
    // The second picture is used below, so at least two buttons must exist.
    ASSERT_GE(pictures.size(), 2);
    pictures[1]->click();
    EXPECT_EQ(background->image(), QStringLiteral("common/skin/ocean.png"));
    EXPECT_TRUE(background->hasPicture());
    const QImage withPicture = root->grab().toImage();
    EXPECT_NE(withPicture, before);
    ui::StoredBackground stored = ui::readStoredBackground();
    // Flags are 1 for a picture chosen from the frame and 0 for the default background, as the
    // reset below shows.
    EXPECT_EQ(stored.flags, 1);
    EXPECT_EQ(stored.image, QStringLiteral("common/skin/ocean.png"));

    // A colour repaints but is not stored.
    auto* colour = frame->findChild<QAbstractButton*>(QStringLiteral("skin_color_btn"));
    ASSERT_NE(colour, nullptr);
    colour->click();
    EXPECT_TRUE(background->isColour());
    EXPECT_NE(root->grab().toImage(), withPicture);
    EXPECT_EQ(ui::readStoredBackground().image, QStringLiteral("common/skin/ocean.png"));

    // The next start shows the stored picture again.
    frame->close();
    restart();
    EXPECT_EQ(window_->shell()->background()->image(), QStringLiteral("common/skin/ocean.png"));

    // The restart created a new shell, so the frame is opened and fetched again.
    frame = openFrame();
    ASSERT_NE(frame, nullptr);
    child(frame, QStringLiteral("skin_reset"))->click();
    stored = ui::readStoredBackground();
    // The reset is stored too: it replaces the saved picture with the default one, so a later
    // start would not bring "ocean.png" back.
    EXPECT_EQ(stored.flags, 0);
    EXPECT_EQ(stored.image, QStringLiteral("common/background.png"));
    EXPECT_EQ(window_->shell()->background()->image(), QStringLiteral("common/background.png"));

    // Escape closes it, as a click elsewhere does.
    QTest::keyClick(frame, Qt::Key_Escape);
    // The frame does not have to vanish within the key event, so the test waits up to two seconds
    // for the shell to let go of it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->shell()->skinFrame() == nullptr; }, 2000));
}

TEST_F(ShellTest, AnOwnPictureIsShownForTheRunAndAFileThatIsNoPictureIsRefused) {
    settle();
    const ui::SkinBackground* background = window_->shell()->background();
    ASSERT_NE(background, nullptr);
    const std::string picture = data_.file("mine.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    // The name ends in ".png" although the content is text, so a check of the extension alone
    // would wrongly accept it.
    const std::string notPicture = data_.file("notes.png");
    std::ofstream(notPicture) << "not a picture";

    struct Case {
        std::string chosen;  // empty: the dialog is cancelled
        QString shownAfter;
        // The total so far, not the number for this row: the refused file adds one message, and
        // the good picture after it still expects 1.
        size_t messages;
    };
    const QString start = background->image();
    for (const Case& row : {Case{"", start, 0}, Case{notPicture, start, 1},
                            Case{picture, QString::fromStdString(picture), 1}}) {
        SCOPED_TRACE(row.chosen);
        // The handler holds the row by reference, so it is replaced on every pass and the last one
        // is removed in TearDown.
        ui::SetFileDialogHandler([&row](QWidget*, ui::FileDialogKind, const QString&) {
            return QString::fromStdString(row.chosen);
        });
        qobject_cast<QAbstractButton*>(find("skinbtn"))->click();
        ui::CSkinFrame* frame = window_->shell()->skinFrame();
        ASSERT_NE(frame, nullptr);
        child(frame, QStringLiteral("skin_Custom"))->click();
        EXPECT_EQ(background->image(), row.shownAfter);
        EXPECT_EQ(shownMessages_.size(), row.messages);
    }
    // Stops the test before the first element is read from an empty list.
    ASSERT_FALSE(shownMessages_.empty());
    EXPECT_TRUE(shownMessages_[0].startsWith(QStringLiteral("The chosen file is not a picture")));
    // An own picture is not stored.
    EXPECT_EQ(ui::readStoredBackground().flags, 0);
}

TEST_F(ShellTest, TheColourPickerChangesADpiStageColourOnlyOnOk) {
    auto* mouse = showMouse();
    ASSERT_NE(mouse, nullptr);
    // A copy of the stages, so later changes on the page cannot alter the values they are compared
    // with.
    const auto stagesBefore = mouse->profileData().DpiStages();
    ASSERT_GE(stagesBefore.size(), 2u);
    // The number in the button's name counts from zero and matches the stage index, so this opens
    // the picker for stagesBefore[1].
    const auto openPicker = [this, mouse] {
        child(mouse, QStringLiteral("DPI_color_option_1"))->click();
        return window_->shell()->colourPicker();
    };

    // "closebtn" changes nothing.
    ui::CColorSelectWnd* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // For a DPI stage the seven-colour choice is neither selected nor offered.
    EXPECT_FALSE(picker->sevenColourSelected());
    EXPECT_FALSE(child<QWidget>(picker, QStringLiteral("7color"))->isVisibleTo(picker));
    const QColor initial(stagesBefore[1].stageColorR, stagesBefore[1].stageColorG,
                         stagesBefore[1].stageColorB);
    EXPECT_EQ(picker->colour(), initial);
    EXPECT_EQ(openPicker(), picker);  // one at a time
    child(picker, QStringLiteral("color_option_3"))->click();
    const QColor chosen = picker->colour();
    // If the option had the stage's own colour, the checks for an unchanged stage would prove
    // nothing.
    ASSERT_NE(chosen, initial);
    const std::vector<uint8_t> blockBefore = emu_->mouse().settingsBlock(0);
    child(picker, QStringLiteral("closebtn"))->click();
    // Closing may finish later in the event loop. Waiting for null also ensures that the next
    // openPicker() yields a new window.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->shell()->colourPicker() == nullptr; }, 2000));
    EXPECT_EQ(mouse->profileData().DpiStages(), stagesBefore);
    EXPECT_EQ(emu_->mouse().settingsBlock(0), blockBefore);

    // "okbtn" gives the stage the colour, on the mouse and in the saved profile.
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(
        picker->grab().toImage().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/colour-picker.png")));
    // The same option as before, so the colour noted in the first round is the one expected on the
    // stage now.
    child(picker, QStringLiteral("color_option_3"))->click();
    child(picker, QStringLiteral("okbtn"))->click();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->shell()->colourPicker() == nullptr; }, 2000));
    auto stagesAfter = mouse->profileData().DpiStages();
    // Starts from the old stage and replaces only the three colour values, so the comparison also
    // fails if OK changes another field.
    profile::DpiStage expected = stagesBefore[1];
    expected.stageColorR = static_cast<uint8_t>(chosen.red());
    expected.stageColorG = static_cast<uint8_t>(chosen.green());
    expected.stageColorB = static_cast<uint8_t>(chosen.blue());
    EXPECT_EQ(stagesAfter[1], expected);
    EXPECT_EQ(stagesAfter[0], stagesBefore[0]);
    const std::vector<uint8_t> block = emu_->mouse().settingsBlock(0);
    const auto bytes = expected.Bytes();
    // The stage's bytes are searched for in the whole block, so the test does not depend on their
    // offset. std::search returns the end when they are not found.
    EXPECT_NE(std::search(block.begin(), block.end(), bytes.begin(), bytes.end()), block.end());

    // The user's colour file was started from the default copy.
    EXPECT_TRUE(fs::exists(fs::path(profile::UserDataDir()) / ui::CColorSelectWnd::kColourFile));
}

TEST_F(ShellTest, TheTabKeyReachesEveryControlOfTheWindowsAndThePaletteTakesArrowKeys) {
    auto* mouse = showMouse();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(outOfTabReach(window_.get()), "");
    // Only focus the keyboard moved is marked.
    QWidget* skin = find("skinbtn");
    // Sending the event by hand lets the test choose the reason without depending on which window
    // is active. sendEvent handles it before returning and does not take ownership, so a local
    // event will do and the property can be read at once.
    const auto focus = [skin](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QCoreApplication::sendEvent(skin, &event);
        return skin->property("keyfocus").toBool();
    };
    EXPECT_TRUE(focus(QEvent::FocusIn, Qt::TabFocusReason));
    EXPECT_FALSE(focus(QEvent::FocusOut, Qt::TabFocusReason));
    EXPECT_TRUE(focus(QEvent::FocusIn, Qt::BacktabFocusReason));
    // The previous call left the mark set, so this shows that focus from the mouse also clears an
    // existing mark.
    EXPECT_FALSE(focus(QEvent::FocusIn, Qt::MouseFocusReason));
    EXPECT_FALSE(focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
    qobject_cast<QAbstractButton*>(find("skinbtn"))->click();
    ASSERT_NE(window_->shell()->skinFrame(), nullptr);
    // The window check does not cover the dialogs, so each one is opened and walked on its own.
    EXPECT_EQ(outOfTabReach(window_->shell()->skinFrame()), "");
    window_->shell()->skinFrame()->close();
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    ASSERT_NE(window_->shell()->aboutWindow(), nullptr);
    EXPECT_EQ(outOfTabReach(window_->shell()->aboutWindow()), "");
    window_->shell()->aboutWindow()->Close(0);

    child(mouse, QStringLiteral("DPI_color_option_0"))->click();
    ui::CColorSelectWnd* picker = window_->shell()->colourPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(outOfTabReach(picker), "");
    auto* palette = child<ui::ColorPalette>(picker, QStringLiteral("Pallet"));
    ASSERT_NE(palette, nullptr);
    const QColor before = picker->colour();
    // With Shift held, Page Down lowers the brightness and the right arrow moves the hue. The
    // steps are checked through the picker, which shows that the palette passes its changes on.
    QTest::keyClick(palette, Qt::Key_PageDown, Qt::ShiftModifier);
    const QColor darker = picker->colour();
    EXPECT_LT(darker.valueF(), before.valueF());
    QTest::keyClick(palette, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NE(picker->colour().hueF(), darker.hueF());
    // The red field must follow the palette, so both ways of entering a colour show the same
    // value.
    EXPECT_EQ(ui::GetText(child<QWidget>(picker, QStringLiteral("color_edit_r"))),
              QString::number(picker->colour().red()));
    // Escape leaves the stage as it was.
    const auto stages = mouse->profileData().DpiStages();
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->shell()->colourPicker() == nullptr; }, 2000));
    EXPECT_EQ(mouse->profileData().DpiStages(), stages);
}

}  // namespace
}  // namespace halvex::app
