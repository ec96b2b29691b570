/*
 * Drives one device entry through two child buttons that are looked up by object name on each
 * call, so selection and synchronisation state live in those buttons and not in the item.
 * SetPictures turns a type and role into a name prefix and keeps it; updateSelectedImage later
 * combines that prefix with the synchronisation state to choose images. SetPictures therefore has
 * to run before SetSynchro can change a picture. A button that is not found reads as unselected.
 */
#include "ui/controls/device_option.h"

#include <QAbstractButton>

#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::ui {

namespace {

QString icon(const QString& set, const char* suffix) {
    return QStringLiteral("common/device_ico/") + set + QLatin1String(suffix);
}

}  // namespace

CDeviceOptionUI::CDeviceOptionUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // Items stay out of the list until their device is connected.
    QWidget::setVisible(false);
}

// Only type 3 looks at the role. For example, type 3 with role 1 gives "soft_mp", which icon()
// turns into "common/device_ico/soft_mp_device_normal.png"; type 3 with role 2 gives an empty
// string, which makes the picture methods return early.
QString CDeviceOptionUI::PictureSet(int type, int role) {
    switch (type) {
        case 1:
            return QStringLiteral("kb");
        case 2:
            return QStringLiteral("ms");
        case 3:
            return role == 0   ? QStringLiteral("hard_mp")
                   : role == 1 ? QStringLiteral("soft_mp")
                               : QString();
        case 4:
        case 7:
            return QStringLiteral("hd");
        case 5:
            return QStringLiteral("hub");
        default:
            return QStringLiteral("unknow");
    }
}

QAbstractButton* CDeviceOptionUI::selectOption() const {
    return findChild<QAbstractButton*>(QString::fromLatin1(kSelectName));
}

QAbstractButton* CDeviceOptionUI::synchroOption() const {
    return findChild<QAbstractButton*>(QString::fromLatin1(kSynchroName));
}

void CDeviceOptionUI::SetPictures(int type, int role) {
    pictures_ = PictureSet(type, role);
    QAbstractButton* option = selectOption();
    // The prefix is stored before this test, so an empty one also stops later SetSynchro calls
    // from touching the images.
    if (pictures_.isEmpty() || !option) {
        return;
    }
    setControlImage(option, kNormalImage, icon(pictures_, "_device_normal.png"));
    setControlImage(option, kDisabledImage, icon(pictures_, "_device_normal.png"));
    updateSelectedImage();
    ui::SetToolTipId(option, pictures_ + QStringLiteral("_device_name_text"));
}

void CDeviceOptionUI::updateSelectedImage() {
    QAbstractButton* option = selectOption();
    if (pictures_.isEmpty() || !option) {
        return;
    }
    setControlImage(
        option, kSelectedImage,
        icon(pictures_, IsSynchro() ? "_device_synchro_selected.png" : "_device_selected.png"));
    setControlImage(
        option, kNormalImage,
        icon(pictures_, IsSynchro() ? "_device_synchro_normal.png" : "_device_normal.png"));
}

// The flag is kept apart from visibility because QWidget::isVisible() is also false while a parent
// is hidden; IsConnected() stays right in a list that is not on screen.
void CDeviceOptionUI::SetConnected(bool connected) {
    connected_ = connected;
    setVisible(connected);
}

bool CDeviceOptionUI::IsConnected() const {
    return connected_;
}

void CDeviceOptionUI::SetSelected(bool selected, bool notify) {
    if (QAbstractButton* option = selectOption()) {
        ui::SetSelected(option, selected, notify);
    }
}

bool CDeviceOptionUI::IsSelected() const {
    const QAbstractButton* option = selectOption();
    return option && ui::IsSelected(option);
}

void CDeviceOptionUI::SetSynchro(bool on, bool notify) {
    if (QAbstractButton* option = synchroOption()) {
        ui::SetSelected(option, on, notify);
    }
    // Must follow the change above: updateSelectedImage asks the button for its state through
    // IsSynchro(), so calling it earlier would choose the pictures of the old state.
    updateSelectedImage();
}

bool CDeviceOptionUI::IsSynchro() const {
    const QAbstractButton* option = synchroOption();
    return option && ui::IsSelected(option);
}

void CDeviceOptionUI::ShowSynchroOption(bool show) {
    if (QAbstractButton* option = synchroOption()) {
        option->setVisible(show);
    }
}

}  // namespace halvex::ui
