// The program's skinned message box: a title, a text (plain or a language id, which then
// follows a change of language while the box is open) and "confirm_btn", with
// "cancel_btn" too when asked. Shown modally, centred over its owner.
#pragma once

#include <QString>

#include "ui/dialogs/message_box.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

class CMsgWnd : public WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = style::kPopup | style::kClipChildren;  // 0x82000000
    static constexpr uint32_t kExStyle = exstyle::kToolWindow;
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 230;

    QString GetWindowClassName() const override { return QStringLiteral("MsgWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("XML_MSG"); }

    // 1 when "confirm_btn" closed the box, 0 otherwise. A DPI the skins are not drawn for
    // gives 96; the DPI goes to every skin manager of the program.
    static int showMessage(QWidget* owner, const QString& title, const QString& text, int dpi,
                           bool textIsId, MessageButtons buttons);

    // Sets the box up after Create and before it is shown.
    void SetMessage(const QString& title, const QString& text, bool textIsId,
                    MessageButtons buttons);

    void Notify(Notification& msg) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace halvex::ui
