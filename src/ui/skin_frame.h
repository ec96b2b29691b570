// The skin frame: the small panel under the main window's "skinbtn" offering background
// pictures and colours. A choice goes out through the skin-change broadcast; picture
// choices are also kept in "main.ini" of the user data folder. The frame closes as soon as
// the user clicks or types elsewhere (Escape closes it too) and deletes itself.
#pragma once

#include <QString>

#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

// "main.ini": section "SKINIMAGE", "FLAGS" 1 for a chosen picture, 0 after a reset, and
// "IMAGE" the picture's skin-relative name.
inline constexpr char kMainIni[] = "main.ini";
inline constexpr char kDefaultBackground[] = "common/background.png";

struct StoredBackground {
    int flags = 0;
    QString image;
};
// What "main.ini" holds; flags 0 and no image when it is missing.
StoredBackground readStoredBackground();

class CSkinFrame : public WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = style::kPopup | style::kVisible;  // 0x90000000
    static constexpr uint32_t kExStyle =
        exstyle::kNoActivate | exstyle::kToolWindow | exstyle::kTopmost;  // 0x08000088
    static constexpr int kWidth = 336;
    static constexpr int kHeight = 268;
    // The file dialog's filter for a picture of the user's own.
    static constexpr char kCustomFilter[] = "(*.png);;(*)";

    QString GetWindowClassName() const override { return QStringLiteral("UISkinFrame"); }
    QString GetSkinFile() const override { return QStringLiteral("skin.xml"); }

    // A new frame under `skinButton` (its right edge under the button's, its top at the
    // button's bottom). `mainWindow` owns the file dialog and the message box of a picture
    // of the user's own. Null when the skin does not build.
    static CSkinFrame* open(QWidget* mainWindow, QWidget* skinButton);

    void Notify(Notification& msg) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseOwnPicture();

    QPointer<QWidget> mainWindow_;
};

}  // namespace halvex::ui
