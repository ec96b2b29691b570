// One line of the update list, built from the shipped skin: what each state shows, its
// texts, its check box and the frame drawn while the pointer is over it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "skin_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/update_info_list_item.h"
#include "ui/skin/controls.h"

namespace halvex::ui {
namespace {

// Builds one update line from the real skin files inside a shown host window, then drives it
// through its setters and through synthetic events. Results are read back from the line's getters,
// from its child widgets found by object name, from recorded notifications and from a rendered
// pixel. SetUp loads the resources and registers the control classes before the builder runs, and
// a failed assertion there skips the test body. The resource manager and control factory are
// shared singletons, so TearDown empties them for the next test, after the widgets are gone.
class UpdateLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = CResourceManager::GetInstance();
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        registerControlClasses();
        host_ = std::make_unique<QWidget>();
        host_->setStyleSheet(resources.GetStyleSheet());
        // Magenta is the colour the frame test looks for in the line's corner pixel.
        host_->setProperty(CUpdateInfoListItemUI::kHotLineColour, QStringLiteral("#ff00ff"));
        manager_.Init(host_.get());
        manager_.AddNotifier(&recorder_);
        CDialogBuilder builder;
        QWidget* root = builder.Create(QString::fromLatin1(CUpdateInfoListItemUI::kSkinFile),
                                       nullptr, &manager_, host_.get());
        line_ = qobject_cast<CUpdateInfoListItemUI*>(root);
        ASSERT_NE(line_, nullptr) << builder.GetLastErrorMessage().toStdString();
        auto* layout = new QVBoxLayout(host_.get());  // owned by the host
        // With no margins the line fills the 580 by 40 host, so the double click at (400, 20) in a
        // later test lands inside it.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(line_);
        line_->setFixedHeight(40);
        host_->resize(580, 40);
        host_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    }
    void TearDown() override {
        manager_.RemoveNotifier(&recorder_);
        host_.reset();
        CResourceManager::GetInstance().Release();
        CControlFactory::GetInstance().Clear();
    }

    QWidget* part(const char* name) const {
        return line_->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // isVisibleTo asks whether the part would show if the line did, so the answer does not depend
    // on the host window. The name must exist in the skin, because findChild returns null for an
    // unknown one.
    bool shown(const char* name) const { return part(name)->isVisibleTo(line_); }
    // grab() renders the widget itself, so windows lying over it on the screen do not affect the
    // pixel.
    QRgb cornerPixel() const { return line_->grab().toImage().pixel(0, 0); }

    std::unique_ptr<QWidget> host_;
    CPaintManagerUI manager_;
    test::Recorder recorder_;
    CUpdateInfoListItemUI* line_ = nullptr;
};

TEST_F(UpdateLineTest, EachStateShowsItsTextProgressAndMark) {
    struct Row {
        int state;
        const char* text;
        bool progress;
        bool done;
        bool checkable;
    };
    const Row rows[] = {
        {0, "No information", false, false, false},
        {1, "Update available", false, false, true},
        {2, "Update available", false, false, true},
        {3, "Waiting to download", false, false, false},
        {4, "Downloading", true, false, false},
        {5, "Downloaded", false, true, false},
        {6, "Updating", true, false, false},
        {7, "Up to date", false, false, false},
        {8, "Update failed", false, false, true},
    };
    for (const Row& r : rows) {
        // The same line walks through all the states, so each row also checks that the previous
        // one was undone. After state 4 has shown the progress parts, state 5 must hide them and
        // show the done mark instead.
        line_->setState(r.state);
        EXPECT_EQ(line_->state(), r.state);
        EXPECT_EQ(GetText(part("update_status_text")), QString::fromUtf8(r.text)) << r.state;
        EXPECT_EQ(shown("update_status_ing"), r.progress) << r.state;
        EXPECT_EQ(shown("update_progress_value"), r.progress) << r.state;
        EXPECT_EQ(shown("update_status_ok"), r.done) << r.state;
        EXPECT_EQ(line_->isCheckable(), r.checkable) << r.state;
        EXPECT_EQ(line_->nameColour(), cloud::stateLook(r.state).nameColour);
    }
}

TEST_F(UpdateLineTest, DownloadingShowsZeroPercentUntilTheFirstReport) {
    line_->setState(cloud::linestate::kDownloading);
    EXPECT_EQ(GetText(part("update_progress_value")), QStringLiteral("0%"));
    line_->setProgress(37);
    EXPECT_EQ(GetText(part("update_progress_value")), QStringLiteral("37%"));
    EXPECT_EQ(line_->progress(), 37);
    // Setting the state it has changes nothing, not even the enabled check box.
    line_->setCheckable(true);
    // The table above has a downloading line uncheckable, so the box stays enabled only if this
    // repeated call does not apply the state's look again.
    line_->setState(cloud::linestate::kDownloading);
    EXPECT_TRUE(line_->isCheckable());
}

TEST_F(UpdateLineTest, TextsAndTheOfferedVersion) {
    line_->setName("Gaming device");
    line_->setInstalledText("V0102");
    line_->setOfferedText("V0103");
    line_->setPath("https://x/kb.bin");
    EXPECT_EQ(GetText(part("check_name_select")), QStringLiteral("Gaming device"));
    EXPECT_EQ(line_->installedText(), "V0102");
    EXPECT_EQ(line_->offeredText(), "V0103");
    EXPECT_TRUE(shown("updateRev"));
    EXPECT_EQ(GetUserData(line_), QStringLiteral("https://x/kb.bin"));
    // An empty offered version hides the part that was visible a moment ago.
    line_->setOfferedText("");
    EXPECT_FALSE(shown("updateRev"));
}

TEST_F(UpdateLineTest, CheckingNotifiesLikeAClick) {
    // Set before checking, because the state decides whether the line is checkable.
    line_->setState(cloud::linestate::kNeedUpdate);
    line_->setChecked(true);
    EXPECT_TRUE(line_->isChecked());
    const auto changes = recorder_.ofType(QStringLiteral("selectchanged"));
    // Fatal on a mismatch, since the next lines index the first entry. The sender is the check box
    // inside the line, not the line itself.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].sender, QStringLiteral("check_name_select"));
    EXPECT_EQ(changes[0].wParam, 1);
    QTest::mouseDClick(line_, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(recorder_.ofType(QStringLiteral("itemactivate")).size(), 1u);
}

TEST_F(UpdateLineTest, AnUncheckedLineUnderThePointerIsFramedACheckedOneNever) {
    const QRgb magenta = qRgb(255, 0, 255);
    // Wherever the pointer was when the line came up, it is not over the line now.
    QEvent away(QEvent::Leave);
    QCoreApplication::sendEvent(line_, &away);
    EXPECT_FALSE(line_->isHot());
    EXPECT_NE(cornerPixel(), magenta);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(line_, &enter);
    EXPECT_TRUE(line_->isHot());
    EXPECT_EQ(cornerPixel(), magenta);
    // The pointer still counts as over the line from here on, so checking alone must remove the
    // frame and unchecking must bring it back without a new enter event.
    line_->setState(cloud::linestate::kNeedUpdate);
    line_->setChecked(true);
    EXPECT_NE(cornerPixel(), magenta);
    line_->setChecked(false);
    EXPECT_EQ(cornerPixel(), magenta);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(line_, &leave);
    EXPECT_FALSE(line_->isHot());
    EXPECT_NE(cornerPixel(), magenta);
}

}  // namespace
}  // namespace halvex::ui
