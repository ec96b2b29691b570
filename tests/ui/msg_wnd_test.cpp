// The skinned message box: its buttons and what each answers, its texts as language ids
// or plain text, and a DPI the skins are not drawn for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "ui/dialogs/msg_wnd.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {
namespace {

// Runs the message box on the shipped skin and English texts, and keeps the trace lines so that a
// test can look for one.
class MsgWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = CResourceManager::GetInstance();
        // The resource manager is shared by the whole process, so anything loaded earlier is
        // dropped before the path and files of this test are set.
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        trace::setEnabled(trace::Category::Ui, true);
        trace::setSink([this](trace::Category, std::string_view line) {
            const std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
        owner_.resize(600, 400);
        manager_.Init(&owner_);
    }
    void TearDown() override {
        // The sink captures this fixture, so it is taken out before the fixture goes away.
        trace::setSink({});
        trace::setEnabled(trace::Category::Ui, false);
        CResourceManager::GetInstance().Release();
    }

    struct Seen {
        bool cancelVisible = false;
        QString text;
        int dpi = 0;
    };
    // Shows a box and, once it is up, notes what it shows and clicks `button` in it.
    int answer(const QString& text, bool textIsId, MessageButtons buttons, const char* button,
               int dpi = 96) {
        // showMessage() returns the answer itself, so the click has to be queued beforehand; the
        // zero timer fires when the box runs its event loop. The values are copied into seen_
        // before the click, while the box is still up.
        QTimer::singleShot(0, [this, button] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The box is created inside showMessage(), so it is looked up among the top-level
                // widgets.
                auto* box = qobject_cast<CMsgWnd*>(top);
                if (!box || !box->isVisible()) {
                    continue;
                }
                seen_.cancelVisible =
                    box->FindControl(QStringLiteral("cancel_btn"))->isVisibleTo(box);
                seen_.text = GetText(box->FindControl(QStringLiteral("MessageText")));
                seen_.dpi = box->GetPaintManager().GetDPI();
                qobject_cast<QAbstractButton*>(box->FindControl(QString::fromLatin1(button)))
                    ->click();
            }
        });
        return CMsgWnd::showMessage(&owner_, QString(), text, dpi, textIsId, buttons);
    }
    bool traced(const std::string& text) {
        // Guards lines_ against the sink, which takes the same lock when it adds a line. The text
        // has to match a whole line.
        const std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
    }

    QWidget owner_;
    CPaintManagerUI manager_;
    Seen seen_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(MsgWndTest, ConfirmAnswersOneAndCancelOrCloseZero) {
    struct Case {
        MessageButtons buttons;
        const char* button;
        int result;
        bool cancelShown;
    };
    for (const Case& row : {Case{MessageButtons::OkCancel, "confirm_btn", 1, true},
                            Case{MessageButtons::OkCancel, "cancel_btn", 0, true},
                            Case{MessageButtons::OkCancel, "closebtn", 0, true},
                            Case{MessageButtons::Ok, "confirm_btn", 1, false},
                            Case{MessageButtons::Ok, "closebtn", 0, false}}) {
        SCOPED_TRACE(row.button);
        // Clears what the previous row saw, so a box that never appeared cannot pass on old
        // values.
        seen_ = {};
        EXPECT_EQ(answer(QStringLiteral("message_text_22"), true, row.buttons, row.button),
                  row.result);
        EXPECT_EQ(seen_.cancelVisible, row.cancelShown);
        EXPECT_EQ(seen_.text,
                  CResourceManager::GetInstance().GetText(QStringLiteral("message_text_22")));
        // Proves that the id was really translated: if GetText() gave back the id itself, the
        // comparison above would pass with the raw id on both sides.
        EXPECT_NE(seen_.text, QStringLiteral("message_text_22"));
    }
}

TEST_F(MsgWndTest, PlainTextIsShownAsItIsAndAnUnknownDpiBecomes96) {
    // The text begins with a real id but is passed as plain text, so it must stay unchanged. The
    // DPI of 100 falls back to 96 and leaves a trace line.
    EXPECT_EQ(answer(QStringLiteral("message_text_22 as it is"), false, MessageButtons::Ok,
                     "confirm_btn", 100),
              1);
    EXPECT_EQ(seen_.text, QStringLiteral("message_text_22 as it is"));
    EXPECT_EQ(seen_.dpi, 96);
    EXPECT_TRUE(traced("MSG_WND DPI SET ERROR"));

    EXPECT_EQ(
        answer(QStringLiteral("message_text_4"), true, MessageButtons::Ok, "confirm_btn", 144), 1);
    EXPECT_EQ(seen_.dpi, 144);
    EXPECT_EQ(manager_.GetDPI(), 144);  // every manager of the program follows
    // The DPI set by the box outlives it, so it is put back to 96 for the tests that follow.
    CPaintManagerUI::SetAllDPI(96);
}

}  // namespace
}  // namespace halvex::ui
