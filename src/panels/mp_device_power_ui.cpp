/*
 * Turns a device's status record into the indicator's text, bar, pictures and wireless logo.
 * SetDeviceInfo has to run before ShowPowerStatus, which reads the device kind to choose whether
 * the logo and the phone picture apply; changing the kind later redraws nothing by itself. Each
 * record is stored first and drawn afterwards, and a left click inside is reported to the paint
 * manager as a selection change.
 */
#include "panels/mp_device_power_ui.h"

#include <QMouseEvent>
#include <QProgressBar>
#include <algorithm>

#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"

namespace halvex::panels {

namespace {

constexpr char kValue[] = "device_power_value";
constexpr char kWireless[] = "device_wuxian_logo";
constexpr char kProgress[] = "device_Power_progress";
constexpr char kCharge[] = "device_power_status";
constexpr char kPhone[] = "device_phone_type";
constexpr char kLayout[] = "device_power_Layout";

constexpr int kKeyboard = 1;
constexpr int kMouse = 2;
constexpr int kMousePad = 3;

struct Phone {
    const char* tip;  // language key
    const char* image;
};

Phone phoneOf(uint8_t type) {
    switch (type) {
        case 1:
            return {"Phone_type_iphone", "power/Phone_type_iphone.svg"};
        case 2:
            return {"Phone_type_samsung", "power/Phone_type_samsung.svg"};
        case 3:
            return {"Phone_type_other", "power/Phone_type_other.svg"};
        // 0 and codes above 3 show as no device.
        default:
            return {"Phone_type_no_device", "power/Phone_type_no_device.svg"};
    }
}

}  // namespace

CMpDevicePowerUI::CMpDevicePowerUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    setAttribute(Qt::WA_StyledBackground, true);
}

QWidget* CMpDevicePowerUI::control(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

void CMpDevicePowerUI::SetDeviceInfo(int type, int value) {
    kind_ = type;
    value_ = value;
}

void CMpDevicePowerUI::ShowPower(bool on) {
    if (QWidget* layout = control(kLayout)) {
        layout->setVisible(on);
    }
}

void CMpDevicePowerUI::ShowPowerStatus(const uint8_t* block, size_t length) {
    // Cleared first, so bytes a shorter record lacks read as 0 and not as the last record's: 4
    // bytes given leave byte 5 at 0, no phone.
    block_.fill(0);
    if (block) {
        std::copy_n(block, std::min(length, kBlockSize), block_.begin());
    }
    QWidget* value = control(kValue);
    QWidget* wireless = control(kWireless);
    auto* progress = qobject_cast<QProgressBar*>(control(kProgress));
    QWidget* charge = control(kCharge);
    QWidget* phone = control(kPhone);
    // The record is already stored here, so Status() returns it even when nothing is drawn.
    if (!value || !wireless || !progress || !charge || !phone) {
        return;
    }
    const int level = block_[0];
    // The bar takes the remainder to 100: level 30 sets 70, while the text reads 30%.
    progress->setValue(100 - level);
    ui::SetText(value, QStringLiteral("%1%2").arg(level).arg(QStringLiteral("%")));

    bool viaReceiver = false;
    // For other kinds the logo keeps its visibility and viaReceiver stays false, so their bar
    // shows while charging.
    if (kind_ == kKeyboard || kind_ == kMouse) {
        viaReceiver = block_[3] == 1;
        wireless->setVisible(viaReceiver);
    }
    switch (block_[1]) {
        case 0:
            progress->setVisible(true);
            ui::setControlImage(charge, ui::kForeImage, QString::fromLatin1(kPoweredImage));
            break;
        case 1:
            // Charging through the receiver: the bar would only show the level falling
            // behind; the picture says it all.
            progress->setVisible(!viaReceiver);
            ui::setControlImage(charge, ui::kForeImage, QString::fromLatin1(kPoweringImage));
            break;
        case 2:
            progress->setVisible(true);
            ui::setControlImage(charge, ui::kForeImage, QString::fromLatin1(kPowerImage));
            break;
        // An unknown state leaves the bar and the picture from the record before.
        default:
            break;
    }
    // Only a pad has a phone lying on it.
    phone->setVisible(kind_ == kMousePad);
    if (kind_ == kMousePad) {
        const Phone p = phoneOf(block_[5]);
        ui::SetToolTipId(phone, QString::fromLatin1(p.tip));
        ui::setControlImage(phone, ui::kForeImage, QString::fromLatin1(p.image));
    }
}

void CMpDevicePowerUI::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A release outside the widget does not count, so a press can be cancelled by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (ui::CPaintManagerUI* manager = ui::CPaintManagerUI::FromControl(this)) {
            manager->SendNotify(this, QString::fromLatin1(ui::notify::kSelectChanged));
        }
    }
}

}  // namespace halvex::panels
