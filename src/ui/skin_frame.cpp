/*
 * Shows the skin panel and turns clicks on its controls into skin changes. open() builds and
 * places a frame that deletes itself on closing; Notify() then picks the action by the sender's
 * name. Pictures and colours leave through the shared broadcaster, and storeBackground() also
 * writes skin pictures and resets to the settings file, which readStoredBackground() reads back.
 */
#include "ui/skin_frame.h"

#include <QKeyEvent>

#include "platform/settings_file.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"
#include "ui/skin/skin_background.h"
#include "ui/skin/skin_change.h"

namespace halvex::ui {

namespace {

constexpr char kSection[] = "SKINIMAGE";

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

std::filesystem::path mainIniPath() {
    return std::filesystem::path(profile::UserDataDir()) / kMainIni;
}

// The file is loaded before the two keys are set, so that saving starts from what it held. A
// failed save is only traced; the change already broadcast stays in effect.
void storeBackground(int flags, const QString& image) {
    platform::SettingsFile file(mainIniPath());
    file.load();
    file.setValue(kSection, "FLAGS", std::to_string(flags));
    file.setValue(kSection, "IMAGE", image.toStdString());
    if (!file.save()) {
        note("skin frame: main.ini could not be written");
    }
}

// The leading false marks a picture; a colour goes out with true, its value and an empty name.
void broadcastImage(const QString& image) {
    CSkinChangedBroadcaster::Instance().Broadcast({false, 0, image});
}

}  // namespace

StoredBackground readStoredBackground() {
    platform::SettingsFile file(mainIniPath());
    StoredBackground stored;
    if (!file.load()) {
        return stored;
    }
    // A missing or non-numeric entry gives 0, the same value a reset stores.
    stored.flags = QString::fromStdString(file.value(kSection, "FLAGS").value_or("0")).toInt();
    stored.image = QString::fromStdString(file.value(kSection, "IMAGE").value_or(""));
    return stored;
}

// The caller must not delete the frame or keep the plain pointer beyond its closing. Masking out
// the visible bit turns kStyle 0x90000000 into 0x80000000, so Create() does not show the window.
CSkinFrame* CSkinFrame::open(QWidget* mainWindow, QWidget* skinButton) {
    auto* frame = new CSkinFrame();  // deleted when it closes
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->mainWindow_ = mainWindow;
    // Built hidden: it becomes a pop-up first, so a click or key elsewhere closes it.
    if (!frame->Create(nullptr, QStringLiteral("skinframe"), kStyle & ~style::kVisible, kExStyle, 0,
                       0, kWidth, kHeight)) {
        delete frame;
        return nullptr;
    }
    // Replaces all the flags Create() derived from the styles, and must precede show() because
    // changing flags hides a window.
    frame->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    if (skinButton) {
        const QPoint corner =
            skinButton->mapToGlobal(QPoint(skinButton->width(), skinButton->height()));
        // For a 30 x 24 button at global (500, 40) the corner is (530, 64), so the 336 wide frame
        // goes to (194, 64). Without a button it keeps the (0, 0) given to Create().
        frame->move(corner.x() - frame->width(), corner.y());
    }
    frame->show();
    return frame;
}

void CSkinFrame::Notify(Notification& msg) {
    if (msg.type != QLatin1String(notify::kClick)) {
        return;
    }
    const QString name = msg.senderName();
    if (named(name, "skin_image_btn")) {
        const QString image = GetUserData(msg.sender);
        note("skin frame: picture " + image.toStdString());
        broadcastImage(image);
        storeBackground(1, image);
    } else if (named(name, "skin_color_btn")) {
        const QColor colour = controlColor(msg.sender, kBkColor);
        note("skin frame: colour " + colour.name(QColor::HexArgb).toStdString());
        // A colour is only broadcast; the settings file keeps the last stored picture.
        CSkinChangedBroadcaster::Instance().Broadcast({true, colour.rgba(), QString()});
    } else if (named(name, "skin_color")) {
        SelectItem(FindControl(QStringLiteral("skin_tab")), 1);
    } else if (named(name, "skin_image")) {
        SelectItem(FindControl(QStringLiteral("skin_tab")), 0);
    } else if (named(name, "skin_reset")) {
        const QString image = QString::fromLatin1(kDefaultBackground);
        broadcastImage(image);
        storeBackground(0, image);
    } else if (named(name, "skin_Custom")) {
        chooseOwnPicture();
    }
}

void CSkinFrame::chooseOwnPicture() {
    // The dialog belongs to the main window: the frame goes before it comes up, as it
    // would once the dialog takes the focus.
    const QPointer<QWidget> owner = mainWindow_;
    // Closing schedules the frame's deletion, so everything after this uses locals, statics and
    // free functions, no members. The owner was copied for that reason, and its QPointer turns
    // null if the main window goes while the dialog is open.
    close();
    const QString path = ChooseFileToOpen(owner, QString::fromLatin1(kCustomFilter));
    if (path.isEmpty()) {
        return;
    }
    // Checked before the broadcast, so listeners are not sent a file that cannot be read as a
    // picture.
    if (!readBackgroundPicture(path)) {
        note("skin frame: not a picture: " + path.toStdString());
        ShowMessageId(owner, QStringLiteral("skin_custom_refused_text"), MessageButtons::Ok);
        return;
    }
    // A picture of the user's own lasts for this run only.
    broadcastImage(path);
}

void CSkinFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace halvex::ui
