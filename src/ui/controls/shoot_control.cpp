#include "ui/controls/shoot_control.h"

#include <QFileDialog>
#include <algorithm>

#include "ui/skin/controls.h"

namespace halvex::macro {

namespace {

QString nameOf(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

constexpr char kFilter[] = "Shoot Files(*.shoot)";

}  // namespace

CShootControlUI::CShootControlUI(QWidget* parent)
    : QWidget(parent), files_(std::in_place, std::filesystem::path(), std::filesystem::path()) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
}

void CShootControlUI::setFolders(const std::filesystem::path& userFolder,
                                 const std::filesystem::path& defaultFolder) {
    files_.emplace(userFolder, defaultFolder);
}

QWidget* CShootControlUI::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

void CShootControlUI::initialise() {
    xCheck_ = control(QStringLiteral("bullet_x_check"));
    yCheck_ = control(QStringLiteral("bullet_y_check"));
    xEdit_ = control(QStringLiteral("bullet_x_eidt"));
    yEdit_ = control(QStringLiteral("bullet_y_eidt"));
    pauseEdit_ = control(QStringLiteral("bullet_delay_eidt"));
    bulletLabel_ = control(QStringLiteral("bullet_select_index"));
    gunPages_ = control(QStringLiteral("shoot_image_display_switch"));
    files_->Prepare();
}

void CShootControlUI::selectGun(int gun) {
    for (int g = 0; g < kRecoilGuns; ++g) {
        if (QWidget* option = control(nameOf("shoot_gun_op_", g))) {
            ui::SetSelected(option, false, false);
        }
    }
    gun_ = std::clamp(gun, 0, kRecoilGuns - 1);
    if (QWidget* option = control(nameOf("shoot_gun_op_", gun_))) {
        ui::SetSelected(option, true, false);
    }
    if (gunPages_) {
        ui::SelectItem(gunPages_, gun_, false);
    }
}

void CShootControlUI::selectBullet(int bullet) {
    for (int b = 0; b < kRecoilBullets; ++b) {
        if (QWidget* option = control(nameOf("bullet_op_", b))) {
            ui::SetSelected(option, false, false);
        }
    }
    bullet_ = std::clamp(bullet, 0, kRecoilBullets - 1);
    if (QWidget* option = control(nameOf("bullet_op_", bullet_))) {
        ui::SetSelected(option, true, false);
    }
    if (bulletLabel_) {
        ui::SetText(bulletLabel_, QString::number(bullet_ + 1));
    }
    loadBullet();
}

void CShootControlUI::updateCaption(QWidget* check) {
    if (!check) {
        return;
    }
    const bool on = ui::IsSelected(check);
    if (check == xCheck_) {
        ui::SetTextId(check, on ? QStringLiteral("mouse_move_to_left_text")
                                : QStringLiteral("mouse_move_to_right_text"));
    } else if (check == yCheck_) {
        ui::SetTextId(check, on ? QStringLiteral("mouse_move_to_up_text")
                                : QStringLiteral("mouse_move_to_down_text"));
    }
}

void CShootControlUI::loadBullet() {
    const Bullet b = files_->LoadBullet(gun_, bullet_);
    for (auto [check, on] : {std::pair{xCheck_.data(), b.left}, {yCheck_.data(), b.up}}) {
        if (check) {
            ui::SetSelected(check, on, false);
            updateCaption(check);
        }
    }
    for (auto [edit, value] :
         {std::pair{xEdit_.data(), b.x}, {yEdit_.data(), b.y}, {pauseEdit_.data(), b.pause}}) {
        if (edit) {
            ui::SetText(edit, QString::number(value));
        }
    }
}

void CShootControlUI::saveBullet() {
    const auto number = [](const QWidget* edit) {
        return edit ? ParseEditNumber(ui::GetText(edit).toStdString()) : 0;
    };
    Bullet b;
    b.left = xCheck_ && ui::IsSelected(xCheck_);
    b.up = yCheck_ && ui::IsSelected(yCheck_);
    b.x = number(xEdit_);
    b.y = number(yEdit_);
    b.pause = number(pauseEdit_);
    files_->SaveBullet(gun_, bullet_, b);
}

void CShootControlUI::resetGun(int gun) {
    files_->Reset(gun);
    selectBullet(bullet_);
}

void CShootControlUI::importGun(const std::filesystem::path& source) {
    if (!source.empty()) {
        files_->Import(gun_, source);
    }
    selectBullet(bullet_);
}

void CShootControlUI::exportGun(const std::filesystem::path& target) {
    if (!target.empty()) {
        files_->Export(gun_, target);
    }
}

QString CShootControlUI::askImportPath(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromLatin1(kFilter));
}

QString CShootControlUI::askExportPath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QString::fromLatin1(kFilter));
}

}  // namespace halvex::macro
