// Control operations: name split, language texts, edit limits, images and colours,
// fonts, window styles.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "skin_fixture.h"
#include "ui/skin/control_name.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"
#include "ui/skin/window_style.h"

namespace halvex::test {
namespace {

// Exercises the helpers that give skin controls their names, texts, limits, images, fonts and
// window flags. Two suites need no window and feed names or style bits straight to free functions.
// The rest run on a fixture that creates a window from one skin before each test and looks its
// controls up by object name, so they depend on the names in that skin. Languages, the text query
// and the DPI are set through a singleton or a static call rather than on the window, so the order
// of loading, reloading and resetting within a test matters.
TEST(ControlNameTest, TrailingDigitsGiveTheIndex) {
    const struct {
        const char* name;
        const char* prefix;
        // An empty optional means the name carries no index, which is not the same as index 0 in
        // key_0.
        std::optional<int> index;
    } cases[] = {
        {"color_option_12", "color_option_", 12},
        {"color_option_", "color_option_", std::nullopt},
        {"key_0", "key_", 0},
        {"key_007", "key_", 7},
        {"DPI_slider_3", "DPI_slider_", 3},
        {"light_15x", "light_15x", std::nullopt},
        {"6533_eq_option_2", "6533_eq_option_", 2},
        {"42", "", 42},
        {"", "", std::nullopt},
        {"key_99999999999999999999", "key_99999999999999999999", std::nullopt},
    };
    // Only digits at the very end count: 6533_eq_option_2 keeps its leading 6533 in the prefix.
    // Leading zeros are lost, so key_007 gives 7 and prefix plus index does not rebuild the name.
    // Twenty nines do not fit an int, and then the whole name stays as the prefix.
    for (const auto& c : cases) {
        const auto split = ui::splitControlName(QString::fromLatin1(c.name));
        EXPECT_EQ(split.prefix, QString::fromLatin1(c.prefix)) << c.name;
        EXPECT_EQ(split.index, c.index) << c.name;
    }
}

class ControlTest : public SkinTest {
protected:
    // The base class prepares first and the window is created after it. A failed ASSERT here keeps
    // the test body from running, so the tests can use window_ unchecked.
    void SetUp() override {
        SkinTest::SetUp();
        window_ = std::make_unique<TestWindow>(QStringLiteral("XML_CONTROLS"));
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("t"), 0, 0, 0, 0, 400, 600));
    }
    // Reverse order of SetUp: the window goes while what the base class set up is still there.
    void TearDown() override {
        window_.reset();
        SkinTest::TearDown();
    }
    // Gives a plain QWidget. Tests that need the real class use qobject_cast, which yields null
    // both for a null pointer and for a control of another class.
    QWidget* find(const char* name) { return window_->FindControl(QString::fromLatin1(name)); }
    std::unique_ptr<TestWindow> window_;
};

TEST_F(ControlTest, LanguageTextsResolveAndFollowReloadText) {
    auto& resources = ui::CResourceManager::GetInstance();
    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lang_a.xml")));
    // Loading a language does not touch the controls; ReloadText is the step that brings the new
    // texts to them.
    resources.ReloadText();
    auto* greeting = qobject_cast<QLabel*>(find("greeting"));
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->text(), QStringLiteral("Hello"));
    EXPECT_EQ(greeting->toolTip(), QStringLiteral("Says hello"));
    // An id no file knows shows as itself.
    EXPECT_EQ(ui::GetText(find("unknown_text")), QStringLiteral("no_such_text"));

    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lang_b.xml")));
    EXPECT_EQ(greeting->text(), QStringLiteral("Hello"));  // not before ReloadText
    resources.ReloadText();
    EXPECT_EQ(greeting->text(), QStringLiteral("Hallo & welkom"));
    EXPECT_EQ(greeting->toolTip(), QStringLiteral("Zegt hallo"));
    // Edits show their prompt in the language too.
    auto* prompted = qobject_cast<QPlainTextEdit*>(find("prompted_edit"));
    ASSERT_NE(prompted, nullptr);
    EXPECT_EQ(prompted->placeholderText(), QStringLiteral("Zegt hallo"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(find("prompted_line"))->placeholderText(),
              QStringLiteral("Hallo & welkom"));

    // A control given an id by the program follows the language too.
    auto* button = qobject_cast<QPushButton*>(find("plain_btn"));
    // The text appears at once, from the language loaded last, with no ReloadText between. The id
    // stays with the button, so the reload after lang_a turns Hallo & welkom into Hello.
    ui::SetTextId(button, QStringLiteral("greeting_text"));
    EXPECT_EQ(button->text(), QStringLiteral("Hallo & welkom"));
    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lang_a.xml")));
    resources.ReloadText();
    EXPECT_EQ(button->text(), QStringLiteral("Hello"));

    // A missing language file leaves no texts rather than stale ones.
    EXPECT_FALSE(resources.LoadLanguage(QStringLiteral("lang_missing.xml")));
    resources.ReloadText();
    // With no texts loaded the control falls back to showing its id, as unknown_text did above.
    EXPECT_EQ(greeting->text(), QStringLiteral("greeting_text"));
}

TEST_F(ControlTest, TextQueryAnswersIdsTheLanguageFileLacks) {
    struct Query : ui::IQueryControlText {
        // The empty answer for other ids matters: if the query were asked before the file,
        // greeting would not come out as Hello.
        QString QueryControlText(const QString& id, const QString&) override {
            return id == QLatin1String("no_such_text") ? QStringLiteral("asked") : QString();
        }
    } query;
    auto& resources = ui::CResourceManager::GetInstance();
    resources.LoadLanguage(QStringLiteral("lang_a.xml"));
    resources.SetTextQueryInterface(&query);
    resources.ReloadText();
    EXPECT_EQ(ui::GetText(find("unknown_text")), QStringLiteral("asked"));
    EXPECT_EQ(ui::GetText(find("greeting")), QStringLiteral("Hello"));  // the file comes first
    // The resource manager outlives this local object, so the pointer is taken back before query
    // goes out of scope.
    resources.SetTextQueryInterface(nullptr);
}

// The limits work in two stages. While typing, only digits and at most four of them are taken;
// when the focus is lost, the number is brought into 100 to 1600. So 99999 shows as 9999 and ends
// as 1600, while -50 loses its sign, shows as 50 and ends as 100. An empty edit also ends at the
// minimum.
TEST_F(ControlTest, EditLimitsFromTheSkin) {
    auto* edit = qobject_cast<QLineEdit*>(find("dpi_edit"));
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* typed;
        const char* shown;     // after typing
        const char* leftWith;  // after losing the focus
    } cases[] = {
        {"12ab3", "123", "123"}, {"800", "800", "800"}, {"99999", "9999", "1600"},
        {"5", "5", "100"},       {"", "", "100"},       {"-50", "50", "100"},
    };
    for (const auto& c : cases) {
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        // Sending the event directly runs the focus-out handling without the window having to be
        // active on the screen.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.leftWith)) << c.typed;
    }
}

// User data comes back exactly as given, and SetText and GetText must agree for each of these
// controls, whatever widget class lies behind the name.
TEST_F(ControlTest, UserDataAndTextOfEachKind) {
    QWidget* button = find("plain_btn");
    ui::SetUserData(button, QStringLiteral("common/background.png"));
    EXPECT_EQ(ui::GetUserData(button), QStringLiteral("common/background.png"));
    for (const char* name : {"plain_btn", "greeting", "name_edit"}) {
        ui::SetText(find(name), QStringLiteral("text of %1").arg(QLatin1String(name)));
        EXPECT_EQ(ui::GetText(find(name)), QStringLiteral("text of %1").arg(QLatin1String(name)));
    }
}

TEST_F(ControlTest, BackgroundColourAndImagesReachThePaint) {
    auto* button = qobject_cast<QPushButton*>(find("plain_btn"));
    // Without a text no letter can cover the sampled pixel, which is the centre of the 40 x 20
    // button.
    button->setText(QString());
    button->resize(40, 20);
    ui::setControlColor(button, ui::kBkColor, QColor(200, 10, 30));
    const QImage painted = button->grab().toImage();
    EXPECT_EQ(QColor(painted.pixel(20, 10)), QColor(200, 10, 30));
    EXPECT_EQ(ui::controlColor(button, ui::kBkColor), QColor(200, 10, 30));

    // Only files inside the skin folder may be used as images.
    EXPECT_TRUE(ui::setControlImage(button, ui::kHotImage, QStringLiteral("common/hot.png")));
    EXPECT_FALSE(ui::setControlImage(button, ui::kNormalImage, QStringLiteral("../../x.png")));
    EXPECT_FALSE(ui::setControlImage(button, ui::kNormalImage, QStringLiteral("/etc/x.png")));
    EXPECT_EQ(ui::controlImage(button, ui::kHotImage), QStringLiteral("common/hot.png"));
    // A refused name is not stored, so the normal image stays unset.
    EXPECT_TRUE(ui::controlImage(button, ui::kNormalImage).isEmpty());
    // Its own style does not spill over to other controls.
    const QImage other = find("greeting")->grab().toImage();
    EXPECT_NE(QColor(other.pixel(1, 1)), QColor(200, 10, 30));
}

TEST_F(ControlTest, FontsByIndexAndDefault) {
    auto& manager = window_->GetPaintManager();
    QWidget* greeting = find("greeting");
    // The id is set before font 3 exists. AddFont therefore has to reach controls that already
    // name the index, not just those that ask later.
    greeting->setProperty(ui::kFontId, 3);
    manager.AddFont(3, QStringLiteral("DejaVu Sans"), 30, true, false, false);
    EXPECT_EQ(greeting->font().pixelSize(), 30);
    EXPECT_TRUE(greeting->font().bold());
    manager.SetDefaultFont(QStringLiteral("DejaVu Sans"), 14, false, false, false);
    // This button was given no font id, so it follows the default font as soon as that is set.
    EXPECT_EQ(find("plain_btn")->font().pixelSize(), 14);
    EXPECT_EQ(manager.GetFont(99).pixelSize(), 14);  // unknown index: the default font
    manager.RemoveAllFonts();
}

TEST_F(ControlTest, DpiScalesTheProgramsLengths) {
    auto& manager = window_->GetPaintManager();
    // 144 is one and a half times 96, so 20 becomes 30 and 29 becomes 43.5, which rounds up to 44.
    // At 96 lengths come back unchanged.
    ui::CPaintManagerUI::SetAllDPI(144);
    EXPECT_EQ(manager.GetDPI(), 144);
    EXPECT_EQ(manager.ScaleValue(20), 30);
    EXPECT_EQ(manager.ScaleValue(29), 44);
    ui::CPaintManagerUI::SetAllDPI(96);
    EXPECT_EQ(manager.ScaleValue(29), 29);
}

TEST(WindowStyleTest, StyleBitsMapOntoWindowFlags) {
    using namespace ui;
    const Qt::WindowFlags main = windowFlagsFor(0x96CA0000u, 0);
    // Qt's window types share bits, and Qt::Tool contains the bit of Qt::Window. The type is
    // therefore masked out and compared whole, while the hints can be tested bit by bit.
    EXPECT_EQ(main & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(main & Qt::FramelessWindowHint);
    EXPECT_TRUE(main & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(main & Qt::WindowMaximizeButtonHint);
    // Visibility is no part of Qt's window flags, so it is asked for separately from the same
    // style value.
    EXPECT_TRUE(visibleOnCreate(0x96CA0000u));

    const Qt::WindowFlags frame = windowFlagsFor(0x90000000u, 0x08000088u);
    EXPECT_EQ(frame & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(frame & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frame & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(noActivate(0x08000088u));

    EXPECT_FALSE(visibleOnCreate(0x82000000u));
    EXPECT_EQ(windowFlagsFor(0x82000000u, 0x80) & Qt::WindowType_Mask, Qt::Tool);
}

}  // namespace
}  // namespace halvex::test
